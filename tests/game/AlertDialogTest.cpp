/*
 * Opens the alert dialog inside a live form tree, presses its buttons by simulated taps and checks
 * what it reports, when, and whether it is really released. The parameterized tests run against
 * two layouts, while the last two use layouts that are damaged or absent. A test builds the
 * dialog, adds it to the menu, then steps frames, since the pop-in and the close animation advance
 * only with them. The menu's child reference is normally the last strong one, so an expired weak
 * pointer proves that the dialog closed and leaked nothing. The callback and the exit observer
 * write into fixture fields, which the tests read afterwards.
 */
#include "forms/AlertDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/MessageList.h"
#include "engine/events/NotificationCenter.h"
#include "engine/ui/Text.h"
#include "forms/UIManager.h"
#include "sound/SoundManage.h"
#include "tests/game/FormFixture.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

using forms_test::FormFixture;
using forms_test::TestForm;

namespace {

// The button and language tests compare this message's text word for word, so editing it in the
// message list means editing them too.
constexpr int kExitQuestion = 18;

// The dialog under a home screen's menu at z-order 15, as the game opens it. Each test runs on
// the fixture layout and on the shipped "ui/UI_TipDialog.csb".
class AlertDialogTest : public FormFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        if (std::string(GetParam()) == "shipped") {
            ASSERT_TRUE(std::filesystem::exists(forms_test::kRes + "/" + AlertDialog::kLayout))
                << "the game ships " << AlertDialog::kLayout;
            // Only the shipped resources are searched here, so the dialog cannot fall back to a
            // fixture layout.
            useSearchPaths({forms_test::kRes});
        }
        // The sound switch may have been saved off by an earlier test in this process.
        SoundManage::getInstance()->setSoundOn(true);
        // The tests compare the whole list of played effects, so it has to start empty.
        AutomationState::get().effects.clear();
        // The observer is registered under this fixture and its callback captures it, so TearDown
        // has to remove it.
        perch::NotificationCenter::instance().addObserver(this, ENotify_Exit_Game,
                                                          [this](perch::Object*) { ++exitPosts; });
        home = addForm(WINDOW_ID_HOME);
        // The menu never takes the back key itself.
        menu = TestForm::create(WINDOW_ID_NAV_MENU);
        menu->setKeyboardEnabled(false);
        home->addChild(menu, 2);
    }
    // The observer goes first, because its callback points into this fixture. Both forms are
    // released before the base class takes the stage down.
    void TearDown() override {
        perch::NotificationCenter::instance().removeAllObservers(this);
        menu.reset();
        home.reset();
        FormFixture::TearDown();
    }

    // Opens the dialog and lets it pop in; the test keeps only a weak reference.
    AlertDialog* open(int msg, bool okMode, bool withCallback = true) {
        // Left as it is, this callback is empty, and that is what the dialog gets when
        // withCallback is false.
        AlertDialog::Callback cb;
        if (withCallback) {
            cb = [this](EButtonType pressed) {
                reported.push_back(pressed);
                // Records whether the dialog is still a child of the menu while it reports, which
                // fixes the order: first the answer, then the removal.
                attachedWhenReported = dialog.lock() && dialog.lock()->getParent() == menu.get();
            };
        }
        auto made = AlertDialog::createDialog(msg, okMode, cb);
        EXPECT_NE(made, nullptr);
        menu->addChild(made, 15);
        dialog = made;
        // The pop-in takes 12 frames, 0.2 s at 60 frames a second, so the panel is at full scale
        // when the caller gets the dialog.
        advance(0.2);
        // The local strong reference ends here, so the raw pointer is good only while the menu
        // still holds the dialog.
        return made.get();
    }

    // Looks the widget up afresh on each call and gives null once the dialog has gone, so no test
    // reads a stale widget through it.
    perch::Widget* widget(const std::string& name) const {
        auto d = dialog.lock();
        return d ? GTools::getInstance()->getWidget(d->getRootWidget(), name) : nullptr;
    }
    // A missing widget, or one that is no text, yields a marker with its name, so a comparison
    // fails readably instead of crashing.
    std::string text(const std::string& name) const {
        auto* t = dynamic_cast<perch::Text*>(widget(name));
        return t != nullptr ? t->getString() : "<no text " + name + ">";
    }
    static std::string message(int id) {
        return MessageList::getInstance()->getMessageTextByID(id);
    }

    // The dialog is gone: out of the menu, released, its registry slot empty.
    void expectGone() const {
        // This holds only if nobody else keeps a strong reference; a test that still has its own
        // pointer cannot use this check.
        EXPECT_TRUE(dialog.expired());
        EXPECT_EQ(menu->getChildrenCount(), 0u);
        EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_ALERT), nullptr);
    }

    std::shared_ptr<TestForm> home;
    std::shared_ptr<TestForm> menu;
    // Weak on purpose: a strong reference here would keep the dialog alive after the menu drops
    // it, and expectGone could not pass.
    std::weak_ptr<AlertDialog> dialog;
    std::vector<EButtonType> reported;
    bool attachedWhenReported = false;
    int exitPosts = 0;
};

// The parameter itself becomes the last part of the test name, so a failure shows at once which
// layout it concerns.
INSTANTIATE_TEST_SUITE_P(Layouts, AlertDialogTest, ::testing::Values("fixture", "shipped"),
                         [](const auto& info) { return std::string(info.param); });

TEST_P(AlertDialogTest, EachModeShowsItsButtonsAndReportsThePressedOneAfterTheCloseAnimation) {
    struct Case {
        const char* name;
        bool okMode;
        const char* press;
        EButtonType expected;
    };
    const Case cases[] = {
        {"ok", true, "Btn_Ok", EButtonType::Ok},
        {"yes", false, "Btn_Yes", EButtonType::Yes},
        {"no", false, "Btn_No", EButtonType::No},
    };
    // The three dialogs open one after another in the same menu, so each pass also relies on the
    // previous one having left the menu and the registry empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        AutomationState::get().effects.clear();
        AlertDialog* d = open(kExitQuestion, c.okMode);
        EXPECT_EQ(d->getWindowID(), WINDOW_ID_ALERT);
        EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_ALERT), d);
        EXPECT_EQ(d->getMsgID(), kExitQuestion);
        EXPECT_EQ(d->getIsOkMode(), c.okMode ? 1 : 0);

        // The hidden buttons must exist as well: the mode only switches visibility, and the tags
        // below stay the same in both modes.
        ASSERT_NE(widget("Btn_Ok"), nullptr);
        ASSERT_NE(widget("Btn_Yes"), nullptr);
        ASSERT_NE(widget("Btn_No"), nullptr);
        EXPECT_EQ(widget("Btn_Ok")->isVisible(), c.okMode);
        EXPECT_EQ(widget("Btn_Yes")->isVisible(), !c.okMode);
        EXPECT_EQ(widget("Btn_No")->isVisible(), !c.okMode);
        EXPECT_EQ(widget("Btn_No")->getTag(), 0);
        EXPECT_EQ(widget("Btn_Yes")->getTag(), 1);
        EXPECT_EQ(widget("Btn_Ok")->getTag(), 2);
        EXPECT_EQ(text("Txt_Content"), "Leave the game? Your birds will wait for you.");
        EXPECT_EQ(text("Txt_Ok"), "OK");
        EXPECT_EQ(text("Txt_Yes"), "Yes");
        EXPECT_EQ(text("Txt_No"), "No");

        tap(widget(c.press));
        // The click sounds at once, while the answer waits for the animation to end.
        EXPECT_EQ(AutomationState::get().effects, std::vector<int>{RES_SOUND_ID_CLICK});
        // At 60 frames a second 0.3 s is 18 frames: after 17 nothing may be reported and the
        // dialog must live, and the next frame brings both the answer and the removal.
        frames(17);
        EXPECT_TRUE(reported.empty());
        EXPECT_FALSE(dialog.expired());
        frames(1);  // 0.3 s after the click
        EXPECT_EQ(reported, std::vector<EButtonType>{c.expected});
        EXPECT_TRUE(attachedWhenReported);
        expectGone();
        // Another second shows that no leftover action reports again.
        advance(1.0);
        EXPECT_EQ(reported.size(), 1u);
    }
}

TEST_P(AlertDialogTest, HiddenButtonsCannotBePressed) {
    open(kExitQuestion, true);
    // A hidden button keeps its place in the layout, so the taps go to the exact points where Yes
    // and No would be.
    const perch::Vec2 yes = worldCentre(widget("Btn_Yes"));
    const perch::Vec2 no = worldCentre(widget("Btn_No"));
    tapAt(yes);
    tapAt(no);
    // Longer than the 0.3 s a close takes, so a press that had counted would show up here as a
    // report or a released dialog.
    advance(0.5);
    EXPECT_TRUE(reported.empty());
    EXPECT_FALSE(dialog.expired());
    EXPECT_TRUE(AutomationState::get().effects.empty());
    // Its backdrop keeps the taps from the screen below.
    tap(widget("Btn_Ok"));
    advance(0.3);
    EXPECT_EQ(reported, std::vector<EButtonType>{EButtonType::Ok});
}

TEST_P(AlertDialogTest, ContentFillsTheWindowAndPopsIn) {
    auto made = AlertDialog::createDialog(7, true, nullptr);
    ASSERT_NE(made, nullptr);
    // Nothing is built before the dialog enters the running scene.
    EXPECT_EQ(made->getRootWidget(), nullptr);
    menu->addChild(made, 15);
    dialog = made;
    // From here the menu alone owns the dialog. No frame has run yet, which is why the panel is
    // still at scale 0 below.
    made.reset();
    perch::Widget* center = widget("Panel_Center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->getContentSize(), stage().getWinSize());
    EXPECT_EQ(center->getPosition(),
              perch::Vec2(stage().getWinSize().width / 2, stage().getWinSize().height / 2));
    EXPECT_EQ(center->getScale(), 0.0f);
    // The panel overshoots: 0 at the start, 1.05 after 6 frames (0.1 s), and back to 1 after 12
    // (0.2 s).
    frames(6);
    EXPECT_NEAR(center->getScale(), 1.05f, 1e-4);
    frames(6);
    EXPECT_NEAR(center->getScale(), 1.0f, 1e-4);
    EXPECT_EQ(text("Txt_Content"), message(7));
}

TEST_P(AlertDialogTest, ASecondClickDuringTheAnimationIsNotReported) {
    for (bool sameButton : {true, false}) {
        SCOPED_TRACE(sameButton ? "Yes twice" : "Yes then No");
        reported.clear();
        AutomationState::get().effects.clear();
        open(kExitQuestion, false);
        tap(widget("Btn_Yes"));
        // The second tap comes at frame 6, and the 12 frames after it reach frame 18, where the
        // first close ends. The second close would end at frame 24, but the dialog is gone by
        // then, so only the first answer counts.
        frames(6);
        // The buttons stay enabled: the click starts a second close animation.
        tap(widget(sameButton ? "Btn_Yes" : "Btn_No"));
        EXPECT_EQ(AutomationState::get().effects.size(), 2u);
        frames(12);
        EXPECT_EQ(reported, std::vector<EButtonType>{EButtonType::Yes});
        expectGone();
        advance(1.0);
        EXPECT_EQ(reported.size(), 1u);
    }
}

TEST_P(AlertDialogTest, WithoutACallbackTheDialogStillCloses) {
    open(kExitQuestion, false, false);
    tap(widget("Btn_No"));
    advance(0.3);
    expectGone();
}

TEST_P(AlertDialogTest, CloseFormClosesWithoutTellingTheCallback) {
    AlertDialog* d = open(kExitQuestion, true);
    d->closeForm(nullptr);
    // Read before any frame runs: closing sets the panel to 0.8 at once, and the removal follows
    // within 0.3 s.
    EXPECT_NEAR(widget("Panel_Center")->getScale(), 0.8f, 1e-4);
    advance(0.3);
    expectGone();
    advance(1.0);
    EXPECT_TRUE(reported.empty());
}

TEST_P(AlertDialogTest, BackKeyIsSwallowedWhileTheDialogIsOpen) {
    open(kExitQuestion, false);
    pressKey(perch::KEY_BACK);
    advance(0.5);
    EXPECT_EQ(exitPosts, 0);
    EXPECT_FALSE(dialog.expired());
    // Exactly one line means that just one form handled the key, so it did not travel on to the
    // screens below.
    EXPECT_EQ(logsStartingWith("Form::onKeyReleased"),
              std::vector<std::string>{"Form::onKeyReleased   _ID=2"});
    tap(widget("Btn_No"));
    advance(0.3);
    EXPECT_TRUE(dialog.expired());
    // With the dialog gone the same key reaches a form that posts the exit, which proves that the
    // silence before was the dialog's doing.
    pressKey(perch::KEY_BACK);
    EXPECT_EQ(exitPosts, 1);
}

TEST_P(AlertDialogTest, TextsFollowTheLanguage) {
    // Set before the dialog opens, because its texts are filled in while it is being built.
    perch::setLanguageOverride(perch::LanguageType::Chinese);
    open(kExitQuestion, false);
    EXPECT_EQ(text("Txt_Content"), "要退出游戏吗？小鸟们会等你回来哦。");
    EXPECT_EQ(text("Txt_Ok"), "确定");
    EXPECT_EQ(text("Txt_Yes"), "是");
    EXPECT_EQ(text("Txt_No"), "否");
}

TEST_P(AlertDialogTest, SettersAndGetters) {
    int calls = 0;
    // This dialog never enters a scene: its message id, mode and callback can be read and changed
    // without a layout.
    auto made = AlertDialog::createDialog(5, false, [&calls](EButtonType) { ++calls; });
    ASSERT_NE(made, nullptr);
    made->setMsgID(9);
    made->setIsOkMode(true);
    EXPECT_EQ(made->getMsgID(), 9);
    EXPECT_EQ(made->getIsOkMode(), 1);
    made->getCallback()(EButtonType::Ok);
    made->setCallback(nullptr);
    EXPECT_FALSE(made->getCallback());
    EXPECT_EQ(calls, 1);
}

// Layout faults, on the fixture layouts only.
using AlertDialogLayoutTest = FormFixture;

// A damaged layout: nothing to animate, but the answer is still given once and the dialog goes.
TEST_F(AlertDialogLayoutTest, WithoutItsContentPanelTheDialogStillAnswersAndCloses) {
    // The damaged layout is found first, and the game's resources supply whatever that folder
    // lacks.
    useSearchPaths({forms_test::kFormData + "/no_center", forms_test::kRes});
    auto menu = addForm(WINDOW_ID_NAV_MENU);
    int calls = 0;
    std::weak_ptr<AlertDialog> weak;
    {
        auto made = AlertDialog::createDialog(6, true, [&calls](EButtonType) { ++calls; });
        menu->addChild(made, 15);
        // Only the weak reference outlives this block, so the menu decides how long the dialog
        // lives.
        weak = made;
    }
    perch::Widget* ok = GTools::getInstance()->getWidget(weak.lock()->getRootWidget(), "Btn_Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getScale(), 1.0f);
    tap(ok);
    // The tap may have removed the dialog already or only begun to close it. If it is still there,
    // a second close is asked for, and the count below must stay at one either way.
    if (auto still = weak.lock()) {
        still->closeForm(nullptr);
    }
    advance(1.0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(AlertDialogLayoutTest, AMissingLayoutLeavesAnEmptyDialog) {
    useSearchPaths({forms_test::kTestData + "/nowhere"});
    auto menu = addForm(WINDOW_ID_NAV_MENU);
    auto made = AlertDialog::createDialog(6, true, nullptr);
    ASSERT_NE(made, nullptr);
    menu->addChild(made, 15);
    EXPECT_EQ(made->getRootWidget(), nullptr);
    EXPECT_EQ(made->getChildrenCount(), 0u);
    EXPECT_FALSE(logs.empty());
    made->closeForm(nullptr);
    advance(1.0);
    // The test still holds a strong reference here, so closing shows as a lost parent, not as an
    // expired pointer.
    EXPECT_EQ(made->getParent(), nullptr) << "it closes, though it has nothing to show";
    // Leaving and entering again builds again, without stacking.
    made->removeFromParent(false);
    useSearchPaths({forms_test::kFormData, forms_test::kRes});
    menu->addChild(made, 15);
    menu->removeChild(made.get(), false);
    menu->addChild(made, 15);
    EXPECT_NE(made->getRootWidget(), nullptr);
    EXPECT_EQ(made->getChildrenCount(), 1u);
}

}  // namespace
