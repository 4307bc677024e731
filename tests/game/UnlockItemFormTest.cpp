/*
 * Follows the dialog that sells a bird for diamonds, from opening to its effect on the balance,
 * the unlock flag and the popups that come after. The fixture puts a menu on a home form, opens
 * the dialog through that menu and finds dialog, alert and confirmation again by window id. A test
 * sets the balance, opens the dialog, taps a button and then moves time forward by hand, because
 * an answer takes effect only once the pop-out has run. The dialog's callback is counted, so a
 * missing or a doubled report shows as a wrong number.
 */
#include "dialogs/UnlockItemForm.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "dialogs/BuySuccessForm.h"
#include "engine/platform/Language.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Panel.h"
#include "forms/UIManager.h"
#include "meta/Permission.h"
#include "tests/game/NavMenuFixture.h"

using nav_test::NavFixture;

namespace {

// A bird of the shipped catalogue bought with diamonds (lock type 2).
constexpr int kBird = 2;

class UnlockItemFormTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        home = addForm(WINDOW_ID_HOME);
        menu = NavMenuForm::create();
        ASSERT_NE(menu, nullptr);
        home->addChild(menu, 2);
        menu->showHomeMenu();
    }
    // The fixture's own references go before the base class tears down, so that they do not keep
    // the menu and the form alive beyond it.
    void TearDown() override {
        menu.reset();
        home.reset();
        NavFixture::TearDown();
    }

    // Gives the catalogue's own record, not a copy, so a test can compare its address with the
    // dialog's getItem(). The result is dereferenced unchecked: kBird must be an id the catalogue
    // knows.
    static const DecoItem& item() { return *ItemList::getInstance()->getDecoItemById(kBird); }
    // Each test has a settings file of its own; a case that needs the bird locked again says so.
    static void relock() {
        perch::SettingsStore::instance().setBool(item().getFUnlockKey(), false);
    }
    // A key that was never written reads as locked, because the default is false.
    static bool unlocked() {
        return perch::SettingsStore::instance().getBool(item().getFUnlockKey(), false);
    }
    // Null stands for "not open" in the tests; a form of another type under this id would give
    // null too.
    static UnlockItemForm* dialog() {
        return dynamic_cast<UnlockItemForm*>(
            UIManager::getInstance()->findForm(WINDOW_ID_UNLOCK_ITEM));
    }
    static AlertDialog* alert() {
        return dynamic_cast<AlertDialog*>(UIManager::getInstance()->findForm(WINDOW_ID_ALERT));
    }
    static BuySuccessForm* confirmation() {
        return dynamic_cast<BuySuccessForm*>(
            UIManager::getInstance()->findForm(WINDOW_ID_BUY_SUCCESS));
    }

    // Opens the dialog for the bird through the menu, counting the calls of its callback.
    UnlockItemForm& open(int id = kBird) {
        // A counter rather than a flag, so a second call shows as 2. Opening does not reset it: a
        // test that reopens the dialog and expects an exact count sets funcCalls to 0 first.
        menu->showUnlockDialog(id, [this] { ++funcCalls; });
        UnlockItemForm* d = dialog();
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // The reference must still point to an open dialog. About 0.3 s after an answer the form is
    // gone, so further presses have to come before that.
    void press(UnlockItemForm& d, const char* button) { tap(widget(d.getRootWidget(), button)); }

    std::shared_ptr<forms_test::TestForm> home;
    std::shared_ptr<NavMenuForm> menu;
    int funcCalls = 0;
};

TEST_F(UnlockItemFormTest, PopsInOverTheMenuWithThePriceAndCaptions) {
    struct Case {
        perch::LanguageType language;
        const char* yes;
        const char* no;
    };
    for (const Case& c : {Case{perch::LanguageType::English, "Yes", "No"},
                          Case{perch::LanguageType::Chinese, "是", "否"}}) {
        // Set before opening, so each pass checks a newly built dialog in its language.
        perch::setLanguageOverride(c.language);
        UnlockItemForm& d = open();
        EXPECT_EQ(d.getParent(), menu.get());
        EXPECT_EQ(d.getLocalZOrder(), NavMenuForm::kPopupZ);
        EXPECT_EQ(d.getItemID(), kBird);
        EXPECT_EQ(d.getItem(), &item());
        EXPECT_EQ(text(d.getRootWidget(), "Txt_Number"), std::to_string(item().getFNumber()));
        EXPECT_EQ(text(d.getRootWidget(), "Txt_Yes"), c.yes);
        EXPECT_EQ(text(d.getRootWidget(), "Txt_No"), c.no);
        EXPECT_TRUE(widget(d.getRootWidget(), "Btn_Yes")->isTouchEnabled());
        EXPECT_TRUE(widget(d.getRootWidget(), "Btn_No")->isTouchEnabled());
        perch::Widget* center = widget(d.getRootWidget(), "Panel_Center");
        EXPECT_EQ(center->getContentSize(), d.getWinSize());
        EXPECT_FLOAT_EQ(center->getScale(), 0.0f) << "pops in from nothing";
        advance(0.2);
        EXPECT_FLOAT_EQ(center->getScale(), 1.0f);
        EXPECT_EQ(shownPanels(*menu).size(), 5u) << "a popup leaves the home buttons";
        // Closing directly, without either button, is the path that must leave the callback
        // uncalled; the count is checked after both passes.
        d.closeForm(nullptr);
        advance(0.3);
        EXPECT_EQ(dialog(), nullptr);
    }
    EXPECT_EQ(funcCalls, 0) << "closing without an answer tells nobody";
}

// The price itself is enough: a balance equal to it ends at 0 and one more ends at 1. One short
// keeps price - 1 and brings up the alert instead of the confirmation.
TEST_F(UnlockItemFormTest, YesPaysWhenTheDiamondsCoverThePrice) {
    struct Case {
        const char* name;
        int balance;  // relative to the price
        bool bought;
    };
    const int price = item().getFNumber();
    for (const Case& c : {Case{"exactly the price", 0, true}, Case{"one more", 1, true},
                          Case{"one short", -1, false}}) {
        SCOPED_TRACE(c.name);
        // The case before may have bought the bird, and an owned bird is not charged, so each case
        // starts with it locked.
        relock();
        save().setIntSave(SAVE_ID_INT_DIAMOND, price + c.balance);
        funcCalls = 0;
        UnlockItemForm& d = open();
        advance(0.2);
        press(d, "Btn_Yes");
        // Stops just short of the end of the pop-out. The next 0.05 s cross it, so the commits
        // counted there are those of the answer alone.
        advance(0.25);
        EXPECT_EQ(funcCalls, 0) << "not before the pop-out has run";
        EXPECT_EQ(balance(), price + c.balance);
        // Payment and bird reach the disk in one commit: a kill cannot take one without the
        // other.
        EXPECT_EQ(testing_support::commitsDuring([&] { advance(0.05); }), c.bought ? 1 : 0);
        EXPECT_EQ(funcCalls, 1);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(unlocked(), c.bought);
        // Permission 0 means the bird may be used, so it has to agree with the stored flag in both
        // outcomes.
        EXPECT_EQ(Permission::getInstance()->getDecoItemPermission(kBird) == 0, c.bought);
        if (c.bought) {
            EXPECT_EQ(balance(), c.balance);
            EXPECT_EQ(menu->getDiamondText(), c.balance < 1 ? "0" : std::to_string(c.balance));
            EXPECT_EQ(alert(), nullptr);
            BuySuccessForm* popup = confirmation();
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->getParent(), menu.get());
            EXPECT_EQ(popup->getIcon(), item().getFIcon());
            EXPECT_FLOAT_EQ(popup->getIconScale(), 1.0f);
            EXPECT_EQ(popup->getNumber(), 0);
            EXPECT_EQ(popup->getCountText(), nullptr);
            // A tap on the dimmed background dismisses the confirmation. It must be gone before
            // the next case, which expects to find only its own popups.
            tap(popup->getDimPanel());
            advance(0.2);
        } else {
            EXPECT_EQ(balance(), price - 1);
            EXPECT_EQ(confirmation(), nullptr);
            AlertDialog* a = alert();
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->getParent(), menu.get());
            EXPECT_EQ(a->getMsgID(), UnlockItemForm::kMsgTooFewDiamonds);
            EXPECT_TRUE(a->getIsOkMode());
            a->closeForm(nullptr);
            advance(0.3);
        }
        EXPECT_EQ(confirmation(), nullptr);
        EXPECT_EQ(alert(), nullptr);
    }
}

TEST_F(UnlockItemFormTest, NoChangesNothingAndStillReports) {
    // Enough to buy the bird, so the unchanged balance comes from the answer and not from a lack
    // of diamonds.
    save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
    UnlockItemForm& d = open();
    advance(0.2);
    press(d, "Btn_No");
    advance(0.3);
    EXPECT_EQ(funcCalls, 1);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(balance(), 1000);
    EXPECT_FALSE(unlocked());
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(UnlockItemFormTest, TheFirstAnswerIsTheOnlyOne) {
    save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
    UnlockItemForm& d = open();
    advance(0.2);
    press(d, "Btn_Yes");
    // Only part of the pop-out has run, so the buttons still exist and the next two taps reach a
    // dialog that has already been answered.
    advance(0.1);
    press(d, "Btn_Yes");
    press(d, "Btn_No");
    // Much longer than one pop-out, so a second payment or a late second callback would have
    // happened by now.
    advance(1);
    EXPECT_EQ(funcCalls, 1);
    EXPECT_EQ(balance(), 1000 - item().getFNumber()) << "paid once";
    EXPECT_TRUE(unlocked());

    // No first: a Yes during the pop-out buys nothing.
    relock();
    funcCalls = 0;
    UnlockItemForm& again = open();
    advance(0.2);
    press(again, "Btn_No");
    press(again, "Btn_Yes");
    advance(1);
    EXPECT_EQ(funcCalls, 1);
    EXPECT_FALSE(unlocked());
}

// The bird is unlocked after the dialog has opened, so ownership has to be looked up when the
// answer is carried out. The callback still runs, but no diamonds leave and no confirmation
// appears.
TEST_F(UnlockItemFormTest, ABirdAlreadyOwnedIsNotPaidForAgain) {
    save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
    relock();
    UnlockItemForm& d = open();
    advance(0.2);
    // Bought meanwhile through another dialog on the same bird.
    Permission::getInstance()->unlockDecoItemPermission(kBird);
    press(d, "Btn_Yes");
    advance(0.3);
    EXPECT_EQ(funcCalls, 1);
    EXPECT_EQ(balance(), 1000);
    EXPECT_EQ(confirmation(), nullptr);
}

// An id without a record still gives a working dialog. Yes reports once and closes it, with
// neither the alert for too few diamonds nor a confirmation.
TEST_F(UnlockItemFormTest, AnUnknownBirdPaysNothing) {
    save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
    UnlockItemForm& d = open(4242);
    EXPECT_EQ(d.getItem(), nullptr);
    EXPECT_EQ(text(d.getRootWidget(), "Txt_Number"), "0") << "the layout's own text";
    advance(0.2);
    press(d, "Btn_Yes");
    advance(0.3);
    EXPECT_EQ(funcCalls, 1);
    EXPECT_EQ(balance(), 1000);
    EXPECT_EQ(confirmation(), nullptr);
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(UnlockItemFormTest, NoDiamondsChangeHandsWithoutTheBird) {
    // Records the catalogue refuses, should one ever reach the dialog.
    DecoItem& bird = *ItemList::getInstance()->getDecoItemById(kBird);
    // Copies, because the setters below change the shared record itself. The cases also point into
    // this string through c_str(), so it has to outlive them.
    const std::string key = bird.getFUnlockKey();
    const int price = bird.getFNumber();
    struct Case {
        const char* unlockKey;
        int price;
    };
    // Paying a negative price would add diamonds: 1000 - (-100) is 1100. With INT_MIN the
    // subtraction would not even fit an int, as 1000 + 2147483648 is above INT_MAX.
    for (const Case& c : {Case{"", price}, Case{key.c_str(), -100}, Case{key.c_str(), INT_MIN}}) {
        SCOPED_TRACE(std::string(c.unlockKey) + " " + std::to_string(c.price));
        relock();
        bird.setFUnlockKey(c.unlockKey);
        bird.setFNumber(c.price);
        save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
        UnlockItemForm& d = open();
        advance(0.2);
        press(d, "Btn_Yes");
        advance(0.3);
        // Put back before the checks, because unlocked() looks up the flag under the record's
        // current key. The relock() of the next pass depends on it as well.
        bird.setFUnlockKey(key);
        bird.setFNumber(price);
        EXPECT_EQ(balance(), 1000);
        EXPECT_FALSE(unlocked());
        EXPECT_FALSE(perch::SettingsStore::instance().hasKey(""));
        EXPECT_EQ(confirmation(), nullptr) << "nothing bought, nothing shown";
    }
}

}  // namespace
