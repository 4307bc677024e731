/*
 * Runs the bird shop from the real home screen and menu, and checks what it lists, offers, sells
 * and starts. The fixture opens the shop by a tap; its helpers read the detail panel back as an
 * Offer and the selection frame as a list of row ids. Tests write the balance, unlock flags and
 * chosen bird to the saved settings, and the shop shows them after a selection or a refresh. Fades
 * and delayed scene changes need time moved on explicitly. Further tests close the shop during a
 * console command, measure its layout on three screen shapes and save pictures on request.
 */
#include "dialogs/ShopForm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/HomeForm.h"
#include "automation/AutomationState.h"
#include "automation/Console.h"
#include "automation/ShopAutomation.h"
#include "config/DecoItem.h"
#include "config/ItemList.h"
#include "dialogs/BuySuccessForm.h"
#include "dialogs/UnlockItemForm.h"
#include "engine/core/Scene.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "forms/UIManager.h"
#include "platform/DesktopBridge.h"
#include "platform/SupSDK.h"
#include "play/PlayForm.h"
#include "support/ScreenPreview.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::NavFixture;

namespace {

// Birds of the shipped catalogue, by how they are obtained.
constexpr int kFree = 1;      // lock type 0, first in the list
constexpr int kOwned = 5;     // lock type 3
constexpr int kBought = 2;    // lock type 2
constexpr int kVideoTie = 7;  // lock type 1

// What the detail panel offers: Btn_Buy, Btn_Play, Img_Flag, Img_Pricebg.
struct Offer {
    // The order matters: the constants below and the result of offer() fill the fields by
    // position.
    bool buy, play, flag, price;
    bool operator==(const Offer&) const = default;
};
// Google Test finds this by name and uses it in failure messages; the flags print as 1 or 0.
void PrintTo(const Offer& o, std::ostream* os) {
    *os << "{buy " << o.buy << ", play " << o.play << ", flag " << o.flag << ", price " << o.price
        << "}";
}
// kNothing is what the chosen bird shows, kPlay a bird the player may use, and kBuy a locked one
// with its price.
constexpr Offer kNothing{false, false, false, false};
constexpr Offer kPlay{false, true, true, false};
constexpr Offer kBuy{true, false, false, true};

// The shop opened from the real home screen, as a player opens it.
class ShopFormTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        // No first-visit help over the home screen.
        save().setBoolSave(SAVE_ID_BOOL_FIRST_ENTER_GAME, false);
        save().setIntSave(SAVE_ID_INT_DIAMOND, 0);
    }
    void TearDown() override {
        // A screen shape tried here is not left to the tests that follow.
        stage().setFrameSize({640, 960});
        stage().setDesignResolution({640, 960});
        NavFixture::TearDown();
    }

    static DecoItem& item(int id) { return *ItemList::getInstance()->getDecoItemById(id); }
    // Writes the flag straight into the store and posts nothing. A shop that is already open keeps
    // its old picture until a row is selected or ENotify_Refresh arrives.
    static void setUnlocked(int id, bool unlocked) {
        perch::SettingsStore::instance().setBool(item(id).getFUnlockKey(), unlocked);
    }
    static bool isUnlocked(int id) {
        return perch::SettingsStore::instance().getBool(item(id).getFUnlockKey(), false);
    }
    static int chosen() { return save().getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0); }

    // The home screen, then a tap on its shop button; the shop once it has faded in.
    ShopForm& openShop() {
        // The order is fixed: the new scene gets a frame before its home form is looked up, the
        // form supplies the menu, and the menu's shop panel opens the dialog. homeForm, menu and
        // the returned shop belong to the running scene, so references kept from an earlier call
        // must not be used after a second one.
        auto home = HomeForm::scene();
        EXPECT_NE(home, nullptr);
        stage().replaceScene(home);
        frames(1);
        homeForm = dynamic_cast<HomeForm*>(UIManager::getInstance()->findForm(WINDOW_ID_HOME));
        EXPECT_NE(homeForm, nullptr);
        menu = homeForm->getNavForm();
        tap(widget(menu->getContentPanel(), "Panel_Shop"));
        advance(0.2);
        auto* shop = dynamic_cast<ShopForm*>(menu->getCurrentDialog());
        EXPECT_NE(shop, nullptr);
        return *shop;
    }

    static Offer offer(const ShopForm& shop) {
        auto shown = [&shop](const char* name) {
            // A widget that cannot be found counts as hidden, so the result is four plain
            // yes-or-no answers.
            perch::Widget* w = shop.getDetailWidget(name);
            return w != nullptr && w->isVisible();
        };
        return {shown("Btn_Buy"), shown("Btn_Play"), shown("Img_Flag"), shown("Img_Pricebg")};
    }
    // Looks at every row instead of the selected one, so comparing with a one-id list also proves
    // that no other row kept its frame.
    static std::vector<int> framed(const ShopForm& shop) {
        std::vector<int> ids;
        for (int id : shop.getRowIds()) {
            if (widget(shop.getRow(id), "Img_SelBox")->isVisible()) {
                ids.push_back(id);
            }
        }
        return ids;
    }
    // Calls the row's handler directly, without a touch, so no row has to be scrolled into view
    // first. Tests about real taps use tap() on the row.
    static void select(ShopForm& shop, int id) { shop.onClickedItemCallBack(shop.getRow(id)); }
    void press(ShopForm& shop, const char* button) { tap(shop.getDetailWidget(button)); }

    template <typename T>
    static T* form(WINDOW_ID id) {
        // Null when no such form is found or when it is of another type, so a comparison with
        // nullptr serves as the check that a dialog is absent.
        return dynamic_cast<T*>(UIManager::getInstance()->findForm(id));
    }

    HomeForm* homeForm = nullptr;
    NavMenuForm* menu = nullptr;
};

TEST_F(ShopFormTest, ListsEveryBirdInFileOrderWithTheFirstSelected) {
    ShopForm& shop = openShop();
    EXPECT_EQ(shop.getParent(), menu);
    EXPECT_EQ(shop.getLocalZOrder(), NavMenuForm::kMainDialogZ);
    EXPECT_EQ(menu->getMode(), NavMenuForm::Mode::Dialog);
    EXPECT_EQ(shownPanels(*menu), std::vector<std::string>{"Panel_Back"});

    std::vector<int> catalogue;
    // The expected order is read from the catalogue itself, and the count of eight guards against
    // an empty list making the loop pass with nothing checked.
    for (const DecoItem* d : ItemList::getInstance()->getDecoItemList()) {
        catalogue.push_back(d->getID());
    }
    ASSERT_EQ(catalogue.size(), 8u);
    EXPECT_EQ(shop.getRowIds(), catalogue);
    EXPECT_EQ(shop.getSelectedItemID(), catalogue.front());
    EXPECT_FALSE(shop.getItemListView()->isScrollBarEnabled());
    for (int id : catalogue) {
        SCOPED_TRACE(id);
        perch::Widget* row = shop.getRow(id);
        EXPECT_TRUE(row->isTouchEnabled());
        EXPECT_TRUE(row->isVisible());
        auto* icon = dynamic_cast<perch::ImageView*>(widget(row, "Img_Icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getTexturePath(), item(id).getFIcon());
        EXPECT_NE(icon->getTexture(), nullptr);
        EXPECT_TRUE(icon->isIgnoreContentAdaptWithSize());
        EXPECT_FALSE(widget(row, "Img_New")->isVisible());
        // Locked birds carry the lock in the list as well.
        EXPECT_EQ(widget(row, "Img_Lock")->isVisible(), id != kFree && id != kOwned);
    }
    // The template stays where the layout keeps it, out of the list.
    perch::Widget* holder = widget(shop.getRootWidget(), "Panel_Template");
    ASSERT_NE(widget(holder, "Panel_Item"), nullptr);
    EXPECT_FALSE(holder->isVisible());
    EXPECT_EQ(shop.getItemListView()->getItems().size(), catalogue.size());

    // Faded in over 0.2 s.
    perch::Widget* center = widget(shop.getRootWidget(), "Panel_Center");
    EXPECT_EQ(center->getOpacity(), 255);
    EXPECT_EQ(center->getContentSize(), shop.getWinSize());
}

TEST_F(ShopFormTest, TheChosenBirdFirstInTheListOffersNothing) {
    // The home screen makes the first free bird the choice.
    ShopForm& shop = openShop();
    ASSERT_EQ(chosen(), kFree);
    EXPECT_EQ(shop.getSelectedItemID(), kFree);
    EXPECT_EQ(framed(shop), std::vector<int>{kFree});
    EXPECT_EQ(offer(shop), kNothing);
    EXPECT_EQ(text(shop.getItemPage(), "Txt_Name"), "Pip");
    EXPECT_EQ(text(shop.getItemPage(), "Txt_Desc"), item(kFree).getFDesc());
    EXPECT_EQ(
        dynamic_cast<perch::ImageView*>(shop.getDetailWidget("Img_ItemIcon"))->getTexturePath(),
        item(kFree).getFIcon());
    EXPECT_FALSE(shop.getDetailWidget("Img_Hot")->isVisible());
    EXPECT_TRUE(shop.getDetailWidget("Img_Chosen")->isVisible());
}

TEST_F(ShopFormTest, WhatEachBirdOffers) {
    // One row of the table: the bird, its unlock flag, whether a video is ready, and the expected
    // offer. The two locked video-tied rows differ in video alone and both expect kBuy, so a ready
    // video must not change what is offered.
    struct Case {
        const char* name;
        int id;
        bool unlocked;
        bool video;
        Offer offer;
    };
    const Case cases[] = {
        {"owned from the start", kOwned, false, true, kPlay},
        {"bought with diamonds, locked", kBought, false, true, kBuy},
        {"bought with diamonds, unlocked", kBought, true, true, kPlay},
        {"video-tied, locked, a video ready", kVideoTie, false, true, kBuy},
        {"video-tied, locked, no video", kVideoTie, false, false, kBuy},
        {"video-tied, unlocked", kVideoTie, true, false, kPlay},
        {"the chosen bird", kFree, false, true, kNothing},
    };
    ShopForm& shop = openShop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the video state are set first because nothing redraws the shop until
        // select() does. The same shop serves all the cases, so this also shows each redraw
        // leaving nothing of the bird before.
        setUnlocked(c.id, c.unlocked);
        SupSDK::getInstance()->desktop().setVideoReady(c.video);
        select(shop, c.id);
        EXPECT_EQ(shop.getSelectedItemID(), c.id);
        EXPECT_EQ(framed(shop), std::vector<int>{c.id});
        EXPECT_EQ(offer(shop), c.offer);
        EXPECT_EQ(text(shop.getItemPage(), "Txt_Name"), item(c.id).getFName());
        EXPECT_EQ(text(shop.getItemPage(), "Txt_Price"), std::to_string(item(c.id).getFNumber()));
        EXPECT_EQ(shop.getDetailWidget("Img_Chosen")->isVisible(), c.id == kFree);
    }

    // A free bird that is not the chosen one: play and the flag.
    save().setIntSave(SAVE_ID_INT_FIGHT_BIRD, kOwned);
    select(shop, kFree);
    EXPECT_EQ(offer(shop), kPlay);
    select(shop, kOwned);
    EXPECT_EQ(offer(shop), kNothing);
}

TEST_F(ShopFormTest, ATappedRowIsSelected) {
    ShopForm& shop = openShop();
    takeEffects();
    tap(shop.getRow(kOwned));
    EXPECT_EQ(shop.getSelectedItemID(), kOwned);
    EXPECT_EQ(framed(shop), std::vector<int>{kOwned});
    EXPECT_EQ(takeEffects(), std::vector<int>{RES_SOUND_ID_CLICK});
}

TEST_F(ShopFormTest, BuyingWithJustEnoughDiamonds) {
    ShopForm& shop = openShop();
    const int price = item(kBought).getFNumber();
    // The balance equals the price exactly, the smallest amount that buys, and leaves 0. Together
    // with the next test, which holds one diamond less, this pins the edge of the comparison.
    save().setIntSave(SAVE_ID_INT_DIAMOND, price);
    select(shop, kBought);
    ASSERT_EQ(offer(shop), kBuy);
    press(shop, "Btn_Buy");
    auto* unlock = form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM);
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->getParent(), menu);
    EXPECT_EQ(unlock->getItemID(), kBought);
    advance(0.2);
    tap(widget(unlock->getRootWidget(), "Btn_Yes"));
    advance(0.3);

    EXPECT_EQ(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM), nullptr);
    EXPECT_EQ(balance(), 0);
    EXPECT_TRUE(isUnlocked(kBought));
    auto* popup = form<BuySuccessForm>(WINDOW_ID_BUY_SUCCESS);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getIcon(), item(kBought).getFIcon());
    EXPECT_EQ(popup->getCountText(), nullptr);
    // The shop has redrawn under the celebration without being opened again.
    EXPECT_EQ(menu->getCurrentDialog(), &shop);
    EXPECT_EQ(offer(shop), kPlay);
    EXPECT_FALSE(widget(shop.getRow(kBought), "Img_Lock")->isVisible());
    tapAt({320, 480});
    advance(0.2);
    EXPECT_EQ(form<BuySuccessForm>(WINDOW_ID_BUY_SUCCESS), nullptr);
    EXPECT_EQ(menu->getCurrentDialog(), &shop);
}

TEST_F(ShopFormTest, OneDiamondShortChangesNothing) {
    ShopForm& shop = openShop();
    const int price = item(kBought).getFNumber();
    save().setIntSave(SAVE_ID_INT_DIAMOND, price - 1);
    select(shop, kBought);
    press(shop, "Btn_Buy");
    advance(0.2);
    // The dialog still opens when the balance is short: the refusal comes after Yes is tapped, and
    // it arrives as an alert in OK mode.
    tap(widget(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM)->getRootWidget(), "Btn_Yes"));
    advance(0.3);
    auto* alert = form<AlertDialog>(WINDOW_ID_ALERT);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMsgID(), UnlockItemForm::kMsgTooFewDiamonds);
    EXPECT_TRUE(alert->getIsOkMode());
    EXPECT_EQ(balance(), price - 1);
    EXPECT_FALSE(isUnlocked(kBought));
    EXPECT_EQ(offer(shop), kBuy);
    EXPECT_EQ(form<BuySuccessForm>(WINDOW_ID_BUY_SUCCESS), nullptr);
}

TEST_F(ShopFormTest, NoLeavesEverythingAndTheShopRedraws) {
    ShopForm& shop = openShop();
    save().setIntSave(SAVE_ID_INT_DIAMOND, 1000);
    select(shop, kBought);
    press(shop, "Btn_Buy");
    advance(0.2);
    // The choice changes behind the shop's back while the dialog is up: only a redraw shows it.
    save().setIntSave(SAVE_ID_INT_FIGHT_BIRD, kBought);
    // The save already names kBought as the choice, yet the shop still shows the buy offer from
    // its last drawing. After No the offer is kNothing, what a chosen bird shows, so the dialog's
    // closing must have made the shop redraw.
    EXPECT_EQ(offer(shop), kBuy);
    tap(widget(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM)->getRootWidget(), "Btn_No"));
    advance(0.3);
    EXPECT_EQ(balance(), 1000);
    EXPECT_FALSE(isUnlocked(kBought));
    EXPECT_EQ(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM), nullptr);
    EXPECT_EQ(form<AlertDialog>(WINDOW_ID_ALERT), nullptr);
    EXPECT_EQ(form<BuySuccessForm>(WINDOW_ID_BUY_SUCCESS), nullptr);
    EXPECT_EQ(offer(shop), kNothing);
}

TEST_F(ShopFormTest, BuyOnABirdThatBecameUsableSaysSo) {
    ShopForm& shop = openShop();
    select(shop, kBought);
    ASSERT_EQ(offer(shop), kBuy);
    // The unlock goes in after the shop has drawn Btn_Buy, so the button is still there to press.
    // The press has to look at the bird's state afresh and answer with an alert instead of the
    // unlock dialog.
    setUnlocked(kBought, true);
    press(shop, "Btn_Buy");
    EXPECT_EQ(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM), nullptr);
    auto* alert = form<AlertDialog>(WINDOW_ID_ALERT);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getMsgID(), ShopForm::kMsgAlreadyOwned);
    EXPECT_TRUE(alert->getIsOkMode());
    EXPECT_EQ(alert->getParent(), menu);
}

TEST_F(ShopFormTest, RefreshNotificationRedrawsTheOpenShop) {
    ShopForm& shop = openShop();
    select(shop, kBought);
    setUnlocked(kBought, true);
    EXPECT_EQ(offer(shop), kBuy);
    perch::NotificationCenter::instance().postNotification(ENotify_Refresh);
    EXPECT_EQ(offer(shop), kPlay);
}

TEST_F(ShopFormTest, PlayStoresTheBirdAndStartsAGameWithItsFigure) {
    struct Case {
        const char* name;
        // Must differ from id: the bird already chosen offers nothing, and there would be no play
        // button to press.
        int chosenBefore;
        int id;
    };
    for (const Case& c :
         {Case{"a free bird", kOwned, kFree}, Case{"an owned bird", kFree, kOwned}}) {
        SCOPED_TRACE(c.name);
        save().setIntSave(SAVE_ID_INT_FIGHT_BIRD, c.chosenBefore);
        ShopForm& shop = openShop();
        select(shop, c.id);
        ASSERT_EQ(offer(shop), kPlay);
        // Kept for its address. After the game starts the home scene may be gone, and the pointer
        // is compared but not followed.
        perch::Scene* home = stage().getRunningScene();
        press(shop, "Btn_Play");
        EXPECT_EQ(chosen(), c.id) << "stored at once";
        // At 0.15 s after the press the home scene still runs; 0.05 s more brings the total to 0.2
        // s and the game is up. The choice, by contrast, is in the save before any time passes.
        advance(0.15);
        EXPECT_EQ(stage().getRunningScene(), home);
        advance(0.05);
        ASSERT_NE(stage().getRunningScene(), home);
        EXPECT_EQ(stage().getRunningScene()->getName(), "game");
        auto* play = form<PlayForm>(WINDOW_ID_PLAY);
        ASSERT_NE(play, nullptr);
        auto* body = dynamic_cast<perch::ImageView*>(widget(play->getRootWidget(), "Img_Role"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getTexturePath(), item(c.id).getFGameBody());
        EXPECT_EQ(chosen(), c.id);
    }
}

// A video-tied bird bought with diamonds is the player's: it plays, and stays the choice
// through every new game and back on the home screen.
TEST_F(ShopFormTest, ABoughtVideoTiedBirdPlaysAndStaysChosen) {
    ShopForm& shop = openShop();
    save().setIntSave(SAVE_ID_INT_DIAMOND, item(kVideoTie).getFNumber());
    select(shop, kVideoTie);
    press(shop, "Btn_Buy");
    advance(0.2);
    tap(widget(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM)->getRootWidget(), "Btn_Yes"));
    advance(0.3);
    tapAt({320, 480});  // the celebration
    advance(0.2);
    ASSERT_EQ(offer(shop), kPlay);
    press(shop, "Btn_Play");
    advance(0.2);
    auto* play = form<PlayForm>(WINDOW_ID_PLAY);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(chosen(), kVideoTie);
    EXPECT_EQ(dynamic_cast<perch::ImageView*>(widget(play->getRootWidget(), "Img_Role"))
                  ->getTexturePath(),
              item(kVideoTie).getFGameBody());

    // Home again, and a relaunch of the settings: the unlock and the choice remain.
    stage().replaceScene(HomeForm::scene());
    frames(1);
    EXPECT_EQ(chosen(), kVideoTie);
    // The path is read before the store is closed, then the same path is opened again, so the last
    // two checks rest on what was written out and not on values in memory.
    const std::string path = perch::SettingsStore::instance().path();
    perch::SettingsStore::instance().close();
    perch::SettingsStore::instance().open(path);
    EXPECT_TRUE(isUnlocked(kVideoTie));
    EXPECT_EQ(chosen(), kVideoTie);
}

TEST_F(ShopFormTest, TheMenusBackButtonClosesTheShop) {
    ShopForm& shop = openShop();
    std::weak_ptr<ShopForm> weak = shop.selfAs<ShopForm>();
    auto& centre = perch::NotificationCenter::instance();
    const size_t observers = centre.observerCount(ENotify_Refresh);
    tap(widget(menu->getContentPanel(), "Btn_Back"));
    // The menu lets go of the shop at once, but the shop itself lives on for the 0.2 s fade: still
    // there at 0.1 s, gone at 0.2 s.
    EXPECT_EQ(menu->getCurrentDialog(), nullptr);
    EXPECT_EQ(menu->getMode(), NavMenuForm::Mode::Home);
    advance(0.1);
    EXPECT_FALSE(weak.expired()) << "fading out";
    advance(0.1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(centre.observerCount(ENotify_Refresh), observers - 1) << "the shop's is gone";
}

TEST_F(ShopFormTest, AClosingShopTakesNoMoreTaps) {
    save().setIntSave(SAVE_ID_INT_FIGHT_BIRD, kOwned);
    ShopForm& shop = openShop();
    std::weak_ptr<ShopForm> weak = shop.selfAs<ShopForm>();
    select(shop, kFree);
    ASSERT_EQ(offer(shop), kPlay);
    perch::Scene* home = stage().getRunningScene();
    tap(widget(menu->getContentPanel(), "Btn_Back"));
    advance(0.05);
    ASSERT_FALSE(weak.expired()) << "fading out";
    // The shop is 0.05 s into its fade and both widgets still exist, so the taps have something to
    // aim at. Neither may take effect: the selection stays on kFree and the saved choice on
    // kOwned.
    press(shop, "Btn_Play");
    tap(shop.getRow(kOwned));
    EXPECT_EQ(shop.getSelectedItemID(), kFree);
    // Longer than the rest of the fade and the 0.2 s wait before a game starts, so a start set off
    // by the press would have shown.
    advance(0.5);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(chosen(), kOwned) << "no bird chosen for a game that never starts";
    EXPECT_EQ(stage().getRunningScene(), home);
    EXPECT_EQ(menu->getCurrentDialog(), nullptr);
}

// The console's frames, with something done to the game after one of them.
class InterferingHost : public ConsoleHost {
public:
    // Moves the game on by a sixtieth of a second, then counts the frame and runs the interference
    // once the count reaches when. The first frame counts as 1, so when = 0, the default, leaves
    // the game alone, as does an empty then.
    void frame() override {
        perch::Stage::current().tick(1.0f / 60.0f);
        if (++frames == when && then) {
            then();
        }
    }
    bool capture(const std::string&, std::string& why) override {
        why = "no picture here";
        return false;
    }
    int frames = 0;
    int when = 0;
    std::function<void()> then;
};

// `tap item:ID` drags the list over many frames. Whatever closes the shop meanwhile ends the
// command with an error, and nothing it was working on is used after it went.
struct ClosingCase {
    const char* name;
    int when;  // frames into the command
    bool replaceScene;
};

class TapItemWhileTheShopCloses : public ShopFormTest,
                                  public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(TapItemWhileTheShopCloses, EndsWithAnErrorAndNoFrameMore) {
    const ClosingCase& c = GetParam();
    ShopForm& shop = openShop();
    const std::string last = std::to_string(shop.getRowIds().back());
    InterferingHost host;
    std::ostringstream out;
    Console console(host, out);
    registerShopAutomation(console);
    ShopForm* closing = &shop;
    host.when = c.when;
    // Runs from host.frame() inside console.execute(), so the locals it captures by reference are
    // still in scope. One branch replaces the whole scene, the other takes out just the shop.
    host.then = [&] {
        if (c.replaceScene) {
            stage().replaceScene(perch::Scene::create());
        } else {
            closing->removeFromParent();
        }
    };
    EXPECT_FALSE(console.execute("tap item:" + last));
    EXPECT_EQ(out.str(),
              "error: the shop closed while item " + last + " was being brought into view\n");
    // The host goes on counting after the shop has gone, so any further frame would make the count
    // larger than c.when.
    EXPECT_EQ(host.frames, c.when) << "no frame after the shop went";
}

// The frame numbers are spread over the command, from its first frame to the fortieth. The case
// names become part of the test names, so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Closings, TapItemWhileTheShopCloses,
    ::testing::Values(ClosingCase{"SceneReplacedOnTheFingersFirstFrame", 1, true},
                      ClosingCase{"SceneReplacedAfterFiveFrames", 5, true},
                      ClosingCase{"SceneReplacedAfterFourteenFrames", 14, true},
                      ClosingCase{"SceneReplacedAfterFortyFrames", 40, true},
                      ClosingCase{"ShopRemovedAfterFourFrames", 4, false}),
    [](const ::testing::TestParamInfo<ClosingCase>& info) { return info.param.name; });

// Untouched, the same command reaches the last row, which takes a real drag; a row longer than
// the list can never be wholly inside it and is refused without dragging back and forth.
TEST_F(ShopFormTest, TapItemDragsToTheLastRowButNotToARowLongerThanTheList) {
    ShopForm& shop = openShop();
    const int lastId = shop.getRowIds().back();
    const std::string last = std::to_string(lastId);
    InterferingHost host;
    std::ostringstream out;
    Console console(host, out);
    registerShopAutomation(console);
    EXPECT_TRUE(console.execute("tap item:" + last)) << out.str();
    EXPECT_GT(host.frames, 14) << "the last row needed the list dragged";
    EXPECT_EQ(shop.getSelectedItemID(), lastId);

    perch::ListView* list = shop.getItemListView();
    const perch::Size rowSize = shop.getRow(kFree)->getContentSize();
    // Cuts the list to half a row along the way it scrolls and leaves the other side alone: a row
    // 100 wide would get a list 50 wide, so no scrolling can show it whole. The layout is redone
    // before the command measures anything.
    list->setContentSize(list->getDirection() == perch::ListView::Direction::Horizontal
                             ? perch::Size(rowSize.width / 2, list->getContentSize().height)
                             : perch::Size(list->getContentSize().width, rowSize.height / 2));
    list->doLayout();
    host.frames = 0;
    out.str("");
    EXPECT_FALSE(console.execute("tap item:" + std::to_string(kFree)));
    EXPECT_EQ(out.str(),
              "error: the shop's list cannot bring item " + std::to_string(kFree) + " into view\n");
    EXPECT_EQ(host.frames, 0);
}

}  // namespace

namespace {

// Rectangles in design points; `inside` allows a point of rounding.
bool inside(const perch::Rect& inner, const perch::Rect& outer) {
    // Each side may stick out by up to one point: an inner left edge at -0.5 passes against an
    // outer one at 0, and one at -2 fails.
    return inner.minX() >= outer.minX() - 1 && inner.maxX() <= outer.maxX() + 1 &&
           inner.minY() >= outer.minY() - 1 && inner.maxY() <= outer.maxY() + 1;
}
bool overlap(const perch::Rect& a, const perch::Rect& b) {
    // The comparisons are strict, so rectangles that share just an edge do not overlap: one ending
    // at x = 100 and one starting at 100 are apart.
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

TEST_F(ShopFormTest, FitsEveryShapeOfScreenUnderTheMenusTopRow) {
    const std::pair<int, int> shapes[] = {{640, 960}, {480, 960}, {768, 1024}};
    for (auto [w, h] : shapes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // The size is set before the shop opens, so that the shop is built for it. The bounds come
        // from the returned design size, because the rectangles are in design points and not in
        // screen pixels.
        const perch::Size design = testing_support::useScreenSize(w, h);
        ShopForm& shop = openShop();
        select(shop, kBought);
        const perch::Rect screen(0, 0, design.width, design.height);
        const perch::Rect list = testing_support::worldRect(*shop.getItemListView());
        std::vector<std::pair<const char*, perch::Rect>> parts = {{"list", list}};
        for (const char* name : {"Img_DetailBg", "Btn_Buy", "Img_Pricebg", "Txt_Name"}) {
            parts.emplace_back(name, testing_support::worldRect(*shop.getDetailWidget(name)));
        }
        parts.emplace_back("title",
                           testing_support::worldRect(*widget(shop.getRootWidget(), "Img_Title")));
        for (const auto& [name, r] : parts) {
            EXPECT_TRUE(inside(r, screen)) << name;
            for (const char* top : {"Panel_Diamond", "Panel_Back"}) {
                EXPECT_FALSE(
                    overlap(r, testing_support::worldRect(*widget(menu->getContentPanel(), top))))
                    << name << " under " << top;
            }
        }
        // Every row lies across the list's height, and the first ones are in view.
        for (int id : shop.getRowIds()) {
            const perch::Rect row = testing_support::worldRect(*shop.getRow(id));
            // Only the vertical range is checked for each row, since rows further along may lie
            // outside the list sideways until it is dragged. The first row must be wholly inside.
            EXPECT_GE(row.minY(), list.minY() - 1) << id;
            EXPECT_LE(row.maxY(), list.maxY() + 1) << id;
        }
        EXPECT_TRUE(inside(testing_support::worldRect(*shop.getRow(kFree)), list));
    }
}

}  // namespace

namespace {

// Pictures of the shop and its dialogs for a person to look at: set BRAMBLE_SCREEN_SHOTS to a
// folder and run build/debug/tests/game_tests --gtest_filter='ShopFormTest.Pictures*'.
// Without the variable the test only walks the screens.
TEST_F(ShopFormTest, PicturesOfTheShopAndItsDialogs) {
    const char* dir = std::getenv("BRAMBLE_SCREEN_SHOTS");
    auto shot = [dir](const std::string& name, int w, int h) {
        // Without a folder each shot returns at once but the walk goes on, so the taps and the
        // ASSERT below still run in an ordinary test run.
        if (dir == nullptr) {
            return;
        }
        std::filesystem::create_directories(dir);
        // With the folder named out, shop_chosen at 480 by 960 goes to
        // out/shop_chosen_480x960.png, so the three shapes do not overwrite each other.
        const std::string path = std::string(dir) + "/" + name + "_" + std::to_string(w) + "x" +
                                 std::to_string(h) + ".png";
        EXPECT_TRUE(testing_support::writeScreenPng(w, h, path)) << path;
    };
    const std::pair<int, int> shapes[] = {{640, 960}, {480, 960}, {768, 1024}};
    for (auto [w, h] : shapes) {
        testing_support::useScreenSize(w, h);
        // The pass for the previous shape bought this bird, so the balance is refilled and the
        // bird locked again. The 100 diamonds have to cover its price, or the ASSERT on the
        // success popup ends the test.
        save().setIntSave(SAVE_ID_INT_DIAMOND, 100);
        setUnlocked(kBought, false);
        ShopForm& shop = openShop();
        shot("shop_chosen", w, h);
        select(shop, kBought);
        shot("shop_locked", w, h);
        press(shop, "Btn_Buy");
        advance(0.3);
        shot("shop_unlock", w, h);
        tap(widget(form<UnlockItemForm>(WINDOW_ID_UNLOCK_ITEM)->getRootWidget(), "Btn_Yes"));
        advance(1.2);
        ASSERT_NE(form<BuySuccessForm>(WINDOW_ID_BUY_SUCCESS), nullptr);
        shot("shop_bought", w, h);
        tapAt({static_cast<float>(w) / 2, 100});
        advance(0.3);
        shot("shop_owned", w, h);
    }
}

}  // namespace
