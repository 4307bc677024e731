#include "forms/Form.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "automation/Console.h"
#include "engine/actions/Actions.h"
#include "engine/events/NotificationCenter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Panel.h"
#include "forms/UIManager.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "tests/game/FormFixture.h"
#include "util/NotificationNames.h"

using forms_test::FormFixture;
using forms_test::TestForm;

namespace {

constexpr const char* kKeyLogPrefix = "Form::onKeyReleased";

// The whole line is compared, so the three spaces before _ID count: keyLog(34) is
// "Form::onKeyReleased   _ID=34".
std::string keyLog(int id) {
    return "Form::onKeyReleased   _ID=" + std::to_string(id);
}

UIManager& registry() {
    return *UIManager::getInstance();
}

// A dialog-shaped tree: a backdrop and a content panel with a button inside, as the dialog
// layouts have them.
struct DialogTree {
    // Holds the tree; the two raw pointers below stay good only while this, or a parent the root
    // was added to, keeps the root alive.
    std::shared_ptr<perch::Widget> root;
    perch::Widget* background = nullptr;
    // Null when the tree is built without its content panel.
    perch::Widget* content = nullptr;
};

// Passing false leaves out Panel_Center, which stands for a damaged layout in the closing tests.
DialogTree makeDialogTree(bool withContent = true) {
    DialogTree t;
    t.root = perch::Widget::create();
    t.root->setContentSize({640, 960});
    auto bg = perch::Panel::create();
    bg->setName("Panel_Game");
    bg->setContentSize({640, 960});
    t.background = bg.get();
    t.root->addChild(bg);
    if (withContent) {
        auto content = perch::Panel::create();
        content->setName("Panel_Center");
        content->setAnchorPoint({0.5f, 0.5f});
        content->setContentSize({400, 300});
        // With the anchor at its middle, the panel sits at the centre of the 640 by 960 root and
        // scales about its own centre.
        content->setPosition(320, 480);
        t.content = content.get();
        bg->addChild(content);
    }
    return t;
}

class FormTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // The observer's callback captures this fixture, so TearDown has to take it off before the
        // fixture goes.
        perch::NotificationCenter::instance().addObserver(this, ENotify_Exit_Game,
                                                          [this](perch::Object*) { ++exitPosts; });
    }
    void TearDown() override {
        perch::NotificationCenter::instance().removeAllObservers(this);
        FormFixture::TearDown();
    }
    int exitPosts = 0;
};

// --- construction, registry ------------------------------------------------------------------

class FailingForm : public Form {
public:
    // Takes the shop id so that the test can look in that slot for anything left behind.
    FailingForm() : Form(WINDOW_ID_SHOP) {}
    static std::shared_ptr<FailingForm> create() {
        return initialised(std::make_shared<FailingForm>());
    }
    // The base init runs in full before the result is turned to false, so the failure comes after
    // the base has done its setting up.
    bool init() override { return Form::init() && false; }
};

TEST_F(FormTest, CreatorGivesAnInitialisedFormOrNull) {
    auto form = Form::create(WINDOW_ID_PLAY);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getWindowID(), WINDOW_ID_PLAY);
    EXPECT_EQ(form->getWinSize(), stage().getWinSize());
    EXPECT_TRUE(form->isKeyboardEnabled());
    // The keyboard is enabled from the start, yet there is no listener until the form enters a
    // running scene.
    EXPECT_EQ(form->getKeyboardListener(), nullptr);
    EXPECT_TRUE(form->getVideoKey().empty());
    EXPECT_FALSE(form->getSubWindowCallback());
    EXPECT_EQ(registry().findForm(WINDOW_ID_PLAY), form.get());

    // The failed form is released at once and leaves no registration behind.
    EXPECT_EQ(FailingForm::create(), nullptr);
    EXPECT_EQ(registry().findForm(WINDOW_ID_SHOP), nullptr);
}

TEST_F(FormTest, TwoFormsWithOneIdTheLaterHoldsTheSlotUntilItGoes) {
    // Both orders of destruction are tried, because releasing a form must clear the slot only if
    // the slot still points at that very form.
    for (bool destroyEarlierFirst : {true, false}) {
        SCOPED_TRACE(destroyEarlierFirst ? "earlier destroyed" : "later destroyed");
        auto earlier = Form::create(WINDOW_ID_SETTING);
        EXPECT_EQ(registry().findForm(WINDOW_ID_SETTING), earlier.get());
        auto later = Form::create(WINDOW_ID_SETTING);
        EXPECT_EQ(registry().findForm(WINDOW_ID_SETTING), later.get());

        // Taken before either pointer is reset; it serves only as an address to compare with.
        Form* live = later.get();
        (destroyEarlierFirst ? earlier : later).reset();
        // The earlier form going (an old scene released after the new one is built) leaves
        // the live form registered; the later one going empties the slot.
        EXPECT_EQ(registry().findForm(WINDOW_ID_SETTING), destroyEarlierFirst ? live : nullptr);
        earlier.reset();
        later.reset();
        EXPECT_EQ(registry().findForm(WINDOW_ID_SETTING), nullptr);
    }
}

TEST_F(FormTest, AFormThatLeavesItsSceneLeavesNoPointerInTheRegistry) {
    std::weak_ptr<Form> weak;
    {
        // The inner scope drops the local pointer, so the scene is left as the form's only owner
        // and removeFromParent destroys it.
        auto form = addForm(WINDOW_ID_GAME_OVER);
        weak = form;
    }
    EXPECT_EQ(registry().findForm(WINDOW_ID_GAME_OVER), weak.lock().get());
    weak.lock()->removeFromParent();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(registry().findForm(WINDOW_ID_GAME_OVER), nullptr);

    // A whole scene replaced takes its forms with it.
    addForm(WINDOW_ID_HOME);
    EXPECT_NE(registry().findForm(WINDOW_ID_HOME), nullptr);
    // The fixture holds the old scene too, so both the stage and the fixture must let go before
    // its forms are destroyed; the frame then lets the stage finish the change.
    stage().replaceScene(perch::Scene::create());
    scene.reset();
    frames(1);
    EXPECT_EQ(registry().findForm(WINDOW_ID_HOME), nullptr);
}

TEST_F(FormTest, RegistryIgnoresNoneAndRefusesIdsOutsideIt) {
    // Built directly rather than through create, so init never runs and the test alone decides
    // which ids it is offered under.
    Form outsider(WINDOW_ID_NONE);
    registry().createForm(WINDOW_ID_NONE, &outsider);
    EXPECT_EQ(registry().findForm(WINDOW_ID_NONE), nullptr);
    registry().releaseForm(WINDOW_ID_NONE);
    EXPECT_TRUE(logs.empty());

    // An id below the range, and two above it; each round makes three calls, register, find and
    // release, and expects three log lines, where WINDOW_ID_NONE is passed over in silence.
    for (int id : {-2, 40, 1000}) {
        SCOPED_TRACE(id);
        logs.clear();
        const auto wid = static_cast<WINDOW_ID>(id);
        registry().createForm(wid, &outsider);
        EXPECT_EQ(registry().findForm(wid), nullptr);
        registry().releaseForm(wid);
        EXPECT_EQ(logs.size(), 3u);
    }
    // Every real id has a slot.
    for (int id = 0; id < WINDOW_ID_COUNT; ++id) {
        // A lookup outside the table would log and also give null, so this loop shows that the
        // slots are empty after the refused calls.
        EXPECT_EQ(registry().findForm(static_cast<WINDOW_ID>(id)), nullptr) << id;
    }
}

// --- back key --------------------------------------------------------------------------------

TEST_F(FormTest, ListenerIsInstalledWhileInTheRunningScene) {
    auto form = Form::create(WINDOW_ID_HOME);
    EXPECT_EQ(form->getKeyboardListener(), nullptr);
    scene->addChild(form);
    EXPECT_NE(form->getKeyboardListener(), nullptr);
    form->removeFromParent();
    EXPECT_EQ(form->getKeyboardListener(), nullptr);

    auto menu = Form::create(WINDOW_ID_NAV_MENU);
    // Switched off before the form is added, since entering the scene is what installs the
    // listener.
    menu->setKeyboardEnabled(false);
    scene->addChild(menu);
    EXPECT_EQ(menu->getKeyboardListener(), nullptr);
    pressKey(perch::KEY_BACK);
    EXPECT_TRUE(logsStartingWith(kKeyLogPrefix).empty());
}

TEST_F(FormTest, BackKeyActsOnTheTopmostFormOnly) {
    struct Case {
        const char* name;
        std::vector<WINDOW_ID> stack;  // each form a child of the one before; menus skip keys
        int key;
        int exitPosts;
        std::vector<std::string> logged;
    };
    // The back key stops at the topmost listening form, so one line is logged, and an exit is
    // posted only when that form is home. The menu key is not swallowed: the settings form (34)
    // logs it first, then home (1). The navigation menu never appears because its keyboard is off.
    const std::vector<Case> cases = {
        {"bare home screen", {WINDOW_ID_HOME, WINDOW_ID_NAV_MENU}, perch::KEY_BACK, 1, {keyLog(1)}},
        {"dialog over home",
         {WINDOW_ID_HOME, WINDOW_ID_NAV_MENU, WINDOW_ID_SETTING},
         perch::KEY_BACK,
         0,
         {keyLog(34)}},
        {"alert over a dialog",
         {WINDOW_ID_HOME, WINDOW_ID_NAV_MENU, WINDOW_ID_SHOP, WINDOW_ID_ALERT},
         perch::KEY_BACK,
         0,
         {keyLog(2)}},
        {"play screen over home",
         {WINDOW_ID_HOME, WINDOW_ID_PLAY},
         perch::KEY_BACK,
         0,
         {keyLog(4)}},
        {"logo screen", {WINDOW_ID_LOADING}, perch::KEY_BACK, 0, {keyLog(0)}},
        {"another key goes down the stack",
         {WINDOW_ID_HOME, WINDOW_ID_NAV_MENU, WINDOW_ID_SETTING},
         perch::KEY_MENU,
         0,
         {keyLog(34), keyLog(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        logs.clear();
        exitPosts = 0;
        perch::Node* parent = scene.get();
        // Nesting each form in the one before makes the last id in the stack the topmost form.
        for (WINDOW_ID id : c.stack) {
            auto form = TestForm::create(id);
            // This too must come before addChild, or the menu would enter the scene with a
            // listener.
            form->setKeyboardEnabled(id != WINDOW_ID_NAV_MENU);
            parent->addChild(form, 1);
            parent = form.get();
        }
        pressKey(c.key);
        EXPECT_EQ(exitPosts, c.exitPosts);
        EXPECT_EQ(logsStartingWith(kKeyLogPrefix), c.logged);
    }
}

TEST_F(FormTest, BackKeyReachesHomeAgainOnceTheDialogHasClosed) {
    auto home = addForm(WINDOW_ID_HOME);
    auto dialog = addForm(WINDOW_ID_SETTING, home.get(), 3);
    // Through the frame loop, as the window delivers it.
    stage().events().queueKey(true, perch::KEY_BACK);
    // Queued keys wait for the next frame, whereas pressKey dispatches them at once.
    stage().events().queueKey(false, perch::KEY_BACK);
    frames(1);
    EXPECT_EQ(exitPosts, 0);

    dialog->removeFromParent();
    stage().events().queueKey(true, perch::KEY_BACK);
    stage().events().queueKey(false, perch::KEY_BACK);
    frames(1);
    EXPECT_EQ(exitPosts, 1);
    // Presses alone are not logged.
    EXPECT_EQ(logsStartingWith(kKeyLogPrefix), (std::vector<std::string>{keyLog(34), keyLog(1)}));
}

// --- press effects ---------------------------------------------------------------------------

TEST_F(FormTest, SecondPressWithinTheEffectRestartsItAndRunsOnlyItsOwnOperation) {
    // A second press replaces the running effect together with its operation, so quick double taps
    // cannot run both.
    auto form = addForm(WINDOW_ID_HOME);
    auto button = perch::Node::create();
    form->addChild(button);
    int firstRuns = 0;

    form->ButtonAction(button.get(), [&firstRuns] { ++firstRuns; });
    frames(6);  // 0.1 s: fully squashed
    EXPECT_NEAR(button->getScaleX(), 1.3f, 1e-4);
    EXPECT_NEAR(button->getScaleY(), 0.7f, 1e-4);

    form->ButtonAction(button.get(), &TestForm::onPressed);
    // Only 0.05 s into an effect that needs 0.1 s to squash fully from rest, so a scale still at
    // 1.3 by 0.7 shows that it began from the old state.
    frames(3);
    // The new effect starts from where the old one was, not from rest.
    EXPECT_NEAR(button->getScaleX(), 1.3f, 1e-4);
    EXPECT_NEAR(button->getScaleY(), 0.7f, 1e-4);
    // The second press has now run 3 + 14 = 17 frames, and the first would be at 6 + 17 = 23
    // frames, or 0.383 s, had it not been replaced.
    frames(14);  // 0.283 s after the second press; the first press's 0.3 s are long past
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(form->pressed, 0);
    frames(1);  // 0.3 s after the second press
    EXPECT_EQ(form->pressed, 1);
    EXPECT_NEAR(button->getScaleX(), 1.0f, 1e-4);
    EXPECT_NEAR(button->getScaleY(), 1.0f, 1e-4);
    advance(1.0);
    EXPECT_EQ(firstRuns, 0);
    EXPECT_EQ(form->pressed, 1);
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);

    // Without a node there is nothing to run the effect on, and the operation is dropped rather
    // than run at once.
    form->ButtonAction(nullptr, [&firstRuns] { ++firstRuns; });
    advance(0.5);
    EXPECT_EQ(firstRuns, 0);
}

TEST_F(FormTest, PressOperationIsDroppedWhenItsFormIsGone) {
    // The effect runs on a node of the scene, the operation belongs to a form that leaves.
    auto button = perch::Node::create();
    scene->addChild(button);
    auto form = addForm(WINDOW_ID_SHOP);
    bool ran = false;
    // The member function form and the lambda form are both queued on the same button, the second
    // replacing the first.
    form->ButtonAction(button.get(), &TestForm::onPressed);
    form->ButtonAction(button.get(), [&ran] { ran = true; });
    form->removeFromParent();
    // The last owner goes here while the effect is still running on the button, so the operation
    // must check that its form is alive before it runs.
    form.reset();
    advance(0.5);
    EXPECT_FALSE(ran);
    // The effect itself still plays to its end and leaves the button at its normal size.
    EXPECT_NEAR(button->getScaleX(), 1.0f, 1e-4);
}

TEST_F(FormTest, RepeatingAndBreathingEffectsRunForever) {
    auto form = addForm(WINDOW_ID_HOME);
    auto start = perch::Node::create();
    auto breath = perch::Node::create();
    form->addChild(start);
    form->addChild(breath);
    // Both replace whatever the node was doing.
    start->runAction(perch::MoveBy::create(10.0f, {100, 0}));
    breath->runAction(perch::MoveBy::create(10.0f, {100, 0}));
    form->RepeatButtonAction(start.get());
    form->ButtonBreathAction(breath.get());

    frames(6);
    EXPECT_NEAR(start->getScaleX(), 1.3f, 1e-4);
    // One cycle lasts 1.3 s and 0.1 s of it has passed, so 1.2 s more reaches the start of the
    // second squash; six frames on, it is at its widest again.
    advance(1.3 - 0.1);  // one squash (0.3 s) and its pause (1.0 s): the second begins
    frames(6);
    EXPECT_NEAR(start->getScaleX(), 1.3f, 1e-4);
    EXPECT_NEAR(start->getScaleY(), 0.7f, 1e-4);

    // The breath: 1.1 at each odd second, 1.0 at each even one, whatever the time.
    scene->removeAllChildren();
    // A new form and node start the breath at time zero, so the seconds below can be counted from
    // here.
    form = addForm(WINDOW_ID_HOME);
    breath = perch::Node::create();
    form->addChild(breath);
    form->ButtonBreathAction(breath.get());
    advance(1.0);
    EXPECT_NEAR(breath->getScale(), 1.1f, 1e-4);
    advance(1.0);
    EXPECT_NEAR(breath->getScale(), 1.0f, 1e-4);
    // 1 + 1 + 7 = 9 seconds in all, an odd second, so the breath is at its 1.1 peak; drift over
    // many cycles would show here.
    advance(7.0);
    EXPECT_NEAR(breath->getScale(), 1.1f, 1e-4);
    EXPECT_EQ(breath->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(breath->getPositionX(), 0.0f);
}

// --- delays ----------------------------------------------------------------------------------

TEST_F(FormTest, DelayExecuteBlocksAWidgetsTouchesUntilItsCallback) {
    auto form = addForm(WINDOW_ID_HOME);
    auto button = perch::Widget::create();
    button->setContentSize({100, 60});
    button->setPosition(200, 300);
    button->setTouchEnabled(true);
    int clicks = 0;
    button->addClickEventListener([&clicks](perch::Widget*) { ++clicks; });
    form->addChild(button);
    // Its other actions go on.
    button->runAction(perch::RepeatForever::create(perch::Sequence::create(
        {perch::FadeTo::create(0.5f, 200), perch::FadeTo::create(0.5f, 255)})));

    int calls = 0;
    bool touchableInCallback = false;
    // The callback notes whether touch is already back on, because a callback that opens or reuses
    // the button relies on that order.
    form->delayExecute(button.get(), 0.5f, [&] {
        ++calls;
        touchableInCallback = button->isTouchEnabled();
    });
    EXPECT_FALSE(button->isTouchEnabled());
    // The fade loop and the delay: the delay is added beside running actions, unlike the press
    // effects, which replace them.
    EXPECT_EQ(button->getNumberOfRunningActions(), 2u);
    tap(button.get());
    // 29 frames are 0.483 s, so the second tap still falls on a blocked button; the next frame
    // completes 0.5 s.
    frames(29);
    tap(button.get());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(touchableInCallback);
    tap(button.get());
    EXPECT_EQ(clicks, 1);
    // The delay has finished and the fade loop is still going.
    EXPECT_EQ(button->getNumberOfRunningActions(), 1u);
}

TEST_F(FormTest, DelayExecuteOnPlainNodesAndDelayEnableWidget) {
    auto form = addForm(WINDOW_ID_HOME);
    perch::Node* seen = nullptr;
    int plain = 0;
    form->delayExecute(form.get(), 1.0f, [&plain] { ++plain; });
    form->delayExecuteWithNode(form.get(), 0.25f, [&seen](perch::Node* n) { seen = n; });
    // A null node drops the call: had it run at 0.1 s, the count would already be 1 at the 0.25 s
    // check.
    form->delayExecute(nullptr, 0.1f, [&plain] { ++plain; });
    advance(0.25);
    EXPECT_EQ(seen, form.get());
    EXPECT_EQ(plain, 0);
    advance(0.75);
    EXPECT_EQ(plain, 1);

    auto widget = perch::Widget::create();
    form->addChild(widget);
    widget->setTouchEnabled(true);
    // Touch goes off at once and returns by itself on the 30th frame, with no callback needed.
    form->delayEnableWidget(widget.get(), 0.5f);
    EXPECT_FALSE(widget->isTouchEnabled());
    frames(29);
    EXPECT_FALSE(widget->isTouchEnabled());
    frames(1);
    EXPECT_TRUE(widget->isTouchEnabled());
}

TEST_F(FormTest, PendingDelayDiesWithItsNode) {
    auto form = addForm(WINDOW_ID_HOME);
    auto child = perch::Node::create();
    form->addChild(child);
    int calls = 0;
    form->delayExecute(child.get(), 0.5f, [&calls] { ++calls; });
    form->delayExecute(form.get(), 0.5f, [&calls] { ++calls; });
    advance(0.2);
    // The local pointer still holds the form, so it is leaving the scene, not being destroyed,
    // that stops both delays.
    form->removeFromParent();
    advance(1.0);
    EXPECT_EQ(calls, 0);
}

// --- opening and closing ---------------------------------------------------------------------

TEST_F(FormTest, PopInAndPopOutEndWithTheDialogRemoved) {
    auto host = addForm(WINDOW_ID_NAV_MENU);
    std::weak_ptr<TestForm> weak;
    DialogTree tree = makeDialogTree();
    {
        // Once this scope ends the host is the dialog's only owner, so the weak pointer expires
        // when the closing effect removes it.
        auto dialog = addForm(WINDOW_ID_HELP, host.get(), 15);
        dialog->addChild(tree.root);
        weak = dialog;
    }
    auto dialog = weak.lock().get();

    // The content grows from 0 to 1.05 in 0.1 s and settles to 1.0 in another 0.1 s; the backdrop
    // neither scales nor fades.
    dialog->showFormAction(tree.root.get(), "Panel_Game", "Panel_Center");
    EXPECT_EQ(tree.content->getScale(), 0.0f);
    frames(6);
    EXPECT_NEAR(tree.content->getScale(), 1.05f, 1e-4);
    frames(6);
    EXPECT_NEAR(tree.content->getScale(), 1.0f, 1e-4);
    EXPECT_EQ(tree.background->getScale(), 1.0f);
    EXPECT_EQ(tree.background->getOpacity(), 255);

    perch::Node* closedContent = nullptr;
    bool attachedInCallback = false;
    dialog->closeFormAction(
        tree.root.get(), "Panel_Game", "Panel_Center", [&](perch::Node* content) {
            closedContent = content;
            // The callback must run while the dialog is still in the tree, since callers may still
            // use the form in it.
            attachedInCallback = !weak.expired() && dialog->getParent() != nullptr;
        });
    // Closing jumps to 0.8 at once, swells to 1.05 by 0.1 s, then shrinks to nothing over 0.2 s;
    // halfway through that, at 0.2 s, it is 1.05 / 2 = 0.525.
    EXPECT_NEAR(tree.content->getScale(), 0.8f, 1e-4);
    frames(6);
    EXPECT_NEAR(tree.content->getScale(), 1.05f, 1e-4);
    frames(6);
    EXPECT_NEAR(tree.content->getScale(), 0.525f, 1e-3);
    // 17 frames after the close began, or 0.283 s, the dialog must still be in place.
    frames(5);
    EXPECT_EQ(closedContent, nullptr);
    EXPECT_EQ(tree.background->getScale(), 1.0f);
    EXPECT_EQ(dialog->getParent(), host.get());
    frames(1);  // 0.3 s
    // The local tree still owns the root, so the panel can be compared after the dialog itself has
    // been destroyed.
    EXPECT_EQ(closedContent, tree.content);
    EXPECT_TRUE(attachedInCallback);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(host->getChildrenCount(), 0u);
    EXPECT_EQ(registry().findForm(WINDOW_ID_HELP), nullptr);
}

TEST_F(FormTest, FadeInAndFadeOutEndWithTheDialogRemoved) {
    auto host = addForm(WINDOW_ID_NAV_MENU);
    std::weak_ptr<TestForm> weak;
    DialogTree tree = makeDialogTree();
    {
        auto dialog = addForm(WINDOW_ID_GIFT_REWARD, host.get(), 3);
        dialog->addChild(tree.root);
        weak = dialog;
    }
    auto* dialog = weak.lock().get();

    // Both panels go from 0 to 255 in 0.2 s, so six frames give about 127.5; the tolerance of 1
    // allows for rounding to a whole opacity.
    dialog->showFormAction2(tree.root.get(), "Panel_Game", "Panel_Center");
    EXPECT_EQ(tree.content->getOpacity(), 0);
    EXPECT_EQ(tree.background->getOpacity(), 0);
    frames(6);
    EXPECT_NEAR(tree.content->getOpacity(), 128, 1);
    EXPECT_NEAR(tree.background->getOpacity(), 128, 1);
    frames(6);
    EXPECT_EQ(tree.content->getOpacity(), 255);
    EXPECT_EQ(tree.background->getOpacity(), 255);
    EXPECT_EQ(tree.content->getScale(), 1.0f);

    int calls = 0;
    dialog->closeFormAction2(tree.root.get(), "Panel_Game", "Panel_Center",
                             [&calls](perch::Node*) { ++calls; });
    frames(6);
    EXPECT_NEAR(tree.content->getOpacity(), 128, 1);
    EXPECT_NEAR(tree.background->getOpacity(), 128, 1);
    // 11 frames, 0.183 s, are not yet enough; the twelfth ends the fade, runs the callback and
    // removes the dialog.
    frames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(weak.expired());
    frames(1);  // 0.2 s
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(host->getChildrenCount(), 0u);
}

TEST_F(FormTest, WithoutItsContentPanelAFormShowsAsItIsAndStillCloses) {
    // With no Panel_Center, both ways of showing must leave the backdrop fully visible instead of
    // starting a fade that nothing finishes.
    DialogTree tree = makeDialogTree(false);
    auto form = addForm(WINDOW_ID_HELP);
    form->addChild(tree.root);
    form->showFormAction(tree.root.get(), "Panel_Game", "Panel_Center");
    form->showFormAction2(tree.root.get(), "Panel_Game", "Panel_Center");
    advance(0.5);
    EXPECT_EQ(tree.background->getOpacity(), 255);
    EXPECT_EQ(tree.background->getScale(), 1.0f);

    // A damaged layout must not leave a dialog that no button, key or tap can close: each way
    // of closing runs its callback and takes the form away at the next frame.
    using Close =
        void (Form::*)(perch::Node*, const std::string&, const std::string&, Form::CloseCallback);
    // The casts give both closing methods one pointer type, so the same checks cover each of them,
    // with a root and with none.
    for (Close close : {static_cast<Close>(&Form::closeFormAction),
                        static_cast<Close>(&Form::closeFormAction2)}) {
        for (bool withRoot : {true, false}) {
            auto f = addForm(WINDOW_ID_HELP);
            DialogTree t = makeDialogTree(false);
            f->addChild(t.root);
            int calls = 0;
            ((*f).*close)(withRoot ? t.root.get() : nullptr, "Panel_Game", "Panel_Center",
                          [&calls](perch::Node*) { ++calls; });
            // Just over one frame of 0.0167 s, far less than the usual 0.3 s or 0.2 s effect: with
            // nothing to animate, closing does not wait.
            advance(0.02);
            EXPECT_EQ(calls, 1) << withRoot;
            // The local pointer keeps the form alive, so its missing parent can still be read
            // after the removal.
            EXPECT_EQ(f->getParent(), nullptr) << withRoot;
        }
    }

    // Without a backdrop the content still fades, and the form still goes.
    auto bare = addForm(WINDOW_ID_SIGN_REWARD);
    auto content = perch::Panel::create();
    content->setName("Panel_Center");
    bare->addChild(content);
    // The form itself is passed as the root here, as the content is its direct child.
    bare->showFormAction2(bare.get(), "Panel_Game", "Panel_Center");
    advance(0.2);
    EXPECT_EQ(content->getOpacity(), 255);
    std::weak_ptr<TestForm> weak = bare;
    // The test gives up its own hold so that expiry below proves the form was removed.
    bare.reset();
    // No callback is given: closing must work without one.
    weak.lock()->closeFormAction2(weak.lock().get(), "Panel_Game", "Panel_Center");
    advance(0.2);
    EXPECT_TRUE(weak.expired());
}

// --- particles and visibility ----------------------------------------------------------------

TEST_F(FormTest, ParticlesSitOnTheWidgetCentreAndRemoveThemselves) {
    auto form = addForm(WINDOW_ID_PLAY);
    auto widget = perch::Widget::create();
    widget->setContentSize({100, 60});
    // An uneven scale shows that the scale enters the position: 100 * 2 / 2 = 100 across, 60 / 2 =
    // 30 up.
    widget->setScaleX(2.0f);
    form->addChild(widget);

    perch::ParticleSystem* onWidget =
        form->addParticleOnWidget("particles/gravity.plist", widget.get());
    ASSERT_NE(onWidget, nullptr);
    EXPECT_EQ(onWidget->getParent(), widget.get());
    EXPECT_EQ(onWidget->getLocalZOrder(), 10);
    EXPECT_EQ(onWidget->getPosition(), perch::Vec2(100, 30));
    EXPECT_TRUE(onWidget->isAutoRemoveOnFinish());

    perch::ParticleSystem* onNode =
        form->addParticleOnNode("particles/gravity.plist", form.get(), {12, 34}, 7);
    ASSERT_NE(onNode, nullptr);
    EXPECT_EQ(onNode->getParent(), form.get());
    EXPECT_EQ(onNode->getLocalZOrder(), 7);
    EXPECT_EQ(onNode->getPosition(), perch::Vec2(12, 34));

    // A missing effect file, a null widget and a null node each give null, so callers have to
    // check the result before using it.
    EXPECT_EQ(form->addParticleOnWidget("particles/none.plist", widget.get()), nullptr);
    EXPECT_EQ(form->addParticleOnWidget("particles/gravity.plist", nullptr), nullptr);
    EXPECT_EQ(form->addParticleOnNode("particles/gravity.plist", nullptr, {0, 0}, 0), nullptr);

    advance(2.0);  // 0.25 s of emission, particles live up to 0.6 s
    // Emission and the longest particle life add up to 0.85 s, well inside the 2 s, so both
    // systems have removed themselves.
    EXPECT_EQ(widget->getChildrenCount(), 0u);
    EXPECT_EQ(form->getChildrenCount(), 1u);  // only the widget
}

TEST_F(FormTest, HideChildrenAndShowOrHideByName) {
    auto form = addForm(WINDOW_ID_HOME);
    auto panel = perch::Panel::create();
    panel->setName("Panel_Gift");
    form->addChild(panel);
    auto on = perch::Widget::create();
    on->setName("Img_Gift_On");
    auto deep = perch::Widget::create();
    deep->setName("Img_Pot");
    on->addChild(deep);
    auto off = perch::Widget::create();
    off->setName("Img_Gift_Off");
    panel->addChild(on);
    panel->addChild(off);

    // Only direct children are hidden: the nested image keeps its own flag, and so does the panel
    // itself.
    form->hideWidgetItem(panel.get());
    EXPECT_FALSE(on->isVisible());
    EXPECT_FALSE(off->isVisible());
    EXPECT_TRUE(deep->isVisible());
    EXPECT_TRUE(panel->isVisible());

    // The search starts at the form and reaches names at any of the depths used here, while
    // hideWidgetItem stops at the first level.
    form->showSubWidgetByName(form.get(), "Img_Gift_On");
    EXPECT_TRUE(on->isVisible());
    form->hideSubWidgetByName(form.get(), "Img_Pot");
    EXPECT_FALSE(deep->isVisible());
    // An unknown name or a null parent changes nothing, so callers need not check the layout
    // first.
    form->showSubWidgetByName(form.get(), "Img_Missing");
    form->hideSubWidgetByName(nullptr, "Img_Pot");
    form->hideWidgetItem(nullptr);
    EXPECT_FALSE(off->isVisible());

    bool told = false;
    form->setSubWindowCallback([&told](bool v) { told = v; });
    form->getSubWindowCallback()(true);
    EXPECT_TRUE(told);
}

// --- rewarded videos -------------------------------------------------------------------------

TEST_F(FormTest, EachVideoRequestIsRewardedAtMostOnce) {
    // Each report reaches every registered form: all of them refresh, but only one that holds a
    // video key is rewarded, and the key is then cleared.
    auto menu = addForm(WINDOW_ID_NAV_MENU);
    menu->addVideoListener();
    menu->addVideoListener();  // a second registration does not deliver twice
    auto gameOver = addForm(WINDOW_ID_GAME_OVER, menu.get(), 3);
    gameOver->addVideoListener();
    auto deaf = addForm(WINDOW_ID_SHOP, menu.get(), 3);

    // Through the desktop stand-in: the video plays for a while, then reports itself watched.
    menu->showRewardVideo("Video_Gift_Key");
    EXPECT_EQ(menu->getVideoKey(), "Video_Gift_Key");
    ASSERT_NE(SupSDK::getInstance()->desktop().getPlayingVideo(), nullptr);
    advance(1.0);
    EXPECT_TRUE(menu->rewarded.empty());
    advance(1.5);
    EXPECT_EQ(menu->rewarded, std::vector<std::string>{"Video_Gift_Key"});
    // Clearing the key is what keeps the next report from paying the same reward again.
    EXPECT_TRUE(menu->getVideoKey().empty());
    EXPECT_EQ(menu->refreshes, 1);
    EXPECT_EQ(menu->refreshSenders, std::vector<perch::Object*>{nullptr});
    EXPECT_EQ(gameOver->refreshes, 1);
    EXPECT_TRUE(gameOver->rewarded.empty());

    // Another form's video: the menu only refreshes.
    gameOver->showRewardVideo("Video_ContinueGame_Key");
    advance(2.5);
    EXPECT_EQ(gameOver->rewarded, std::vector<std::string>{"Video_ContinueGame_Key"});
    EXPECT_EQ(menu->rewarded, std::vector<std::string>{"Video_Gift_Key"});
    EXPECT_EQ(menu->refreshes, 2);

    // A form that never registered hears nothing, whatever it asked for.
    deaf->showRewardVideo("Video_Gift_Key");
    advance(2.5);
    // A report with no video behind it: the registered forms refresh, but with empty keys nobody
    // is rewarded.
    SupSDK::onAdRewarded();
    EXPECT_TRUE(deaf->rewarded.empty());
    EXPECT_EQ(deaf->refreshes, 0);
    // The key stays set, since clearing it is part of hearing a report and this form has no
    // listener.
    EXPECT_EQ(deaf->getVideoKey(), "Video_Gift_Key");
    EXPECT_EQ(menu->rewarded.size(), 1u);
    EXPECT_EQ(gameOver->rewarded.size(), 1u);
    EXPECT_EQ(menu->refreshes, 4);
    // Four reports so far, two played through by registered forms, one by the deaf form and one
    // sent directly, each heard by two forms: 4 * 2 = 8.
    EXPECT_EQ(logCount(" Form::watchVideoSuccess"), 8);

    menu->removeVideoListener();
    SupSDK::onAdRewarded();
    // The menu stays at 4 once it stops listening, while the game over form goes on to its fifth
    // refresh.
    EXPECT_EQ(menu->refreshes, 4);
    EXPECT_EQ(gameOver->refreshes, 5);
}

TEST_F(FormTest, ADestroyedFormHearsNoMoreVideos) {
    auto& centre = perch::NotificationCenter::instance();
    // Counts are taken relative to this, so observers registered elsewhere do not matter.
    const size_t before = centre.observerCount(ENotify_Finish_WatchVideo);
    {
        // Never added to a scene, so it must be the destructor that takes the listener off, not
        // leaving the stage.
        auto form = TestForm::create(WINDOW_ID_PLAY);
        form->addVideoListener();
        EXPECT_EQ(centre.observerCount(ENotify_Finish_WatchVideo), before + 1);
    }
    EXPECT_EQ(centre.observerCount(ENotify_Finish_WatchVideo), before);
    SupSDK::onAdRewarded();  // nothing left to call; under the sanitizer a stale one would show
}

// --- what the automation console reports -----------------------------------------------------

class NoHost : public ConsoleHost {
public:
    void frame() override { perch::Stage::current().tick(1.0f / 60.0f); }
    bool capture(const std::string&, std::string& why) override {
        why = "no picture here";
        return false;
    }
};

TEST_F(FormTest, ConsoleReportsTheDrawnFormsTopmostFirst) {
    auto home = addForm(WINDOW_ID_HOME, nullptr, 0);
    auto menu = addForm(WINDOW_ID_NAV_MENU, home.get(), 2);
    addForm(WINDOW_ID_SETTING, menu.get(), 3);
    addForm(WINDOW_ID_ALERT, menu.get(), 15);
    auto below = addForm(WINDOW_ID_PLAY, home.get(), -1);  // drawn before its parent
    auto hidden = addForm(WINDOW_ID_HELP, menu.get(), 20);
    hidden->setVisible(false);
    // Not a form: left out.
    scene->addChild(perch::Node::create(), 100);

    // This is the draw order reversed. Drawn first to last: play (4) at z -1 below its parent,
    // home (1), menu (3), settings (34), alert (2). The help form has the highest z but is hidden,
    // so it is left out.
    EXPECT_EQ(UIManager::formsInRunningScene(), (std::vector<int>{2, 34, 3, 1, 4}));

    NoHost host;
    std::ostringstream out;
    Console console(host, out);
    EXPECT_NE(console.stateJson().find("\"forms\":[2,34,3,1,4]"), std::string::npos)
        << console.stateJson();

    // No frame runs after the change, so the report must follow the new scene at once and not list
    // forms of the old one.
    stage().replaceScene(perch::Scene::create());
    scene.reset();
    EXPECT_NE(console.stateJson().find("\"forms\":[]"), std::string::npos);
}

}  // namespace
