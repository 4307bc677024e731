/*
 * Checks the purchase confirmation popup from two sides: created directly through the fixture's
 * open(), and raised by the menu in answer to a reward notification. Direct tests read the popup's
 * widgets, advance time to sample its animations, and use the recorded callbacks to tell when a
 * touch closed it. Menu tests post a reward, tap the resulting popup and then look at the balance,
 * the menu and the running scene. Tests that wait for a popup to disappear watch it through a weak
 * pointer, so that the test itself does not keep it alive.
 */
#include "dialogs/BuySuccessForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/events/NotificationCenter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "forms/UIManager.h"
#include "tests/game/NavMenuFixture.h"
#include "util/NotificationNames.h"

using nav_test::NavFixture;

namespace {

// Has to be an image that loads: the count's starting position is derived from its height, which
// must be above zero.
constexpr const char* kIcon = "imgs/birds/bird_4_icon.png";

// Holds the popup under test and a log of its closing callbacks, on top of the scene, save and
// touch helpers inherited from NavFixture.
class BuySuccessFormTest : public NavFixture {
protected:
    // The popup member would otherwise live until the fixture object is destroyed, so its
    // reference is dropped before the base class tears down.
    void TearDown() override {
        popup.reset();
        NavFixture::TearDown();
    }

    // The confirmation added to the scene as the menu adds it; closing taps are counted.
    BuySuccessForm& open(const std::string& icon, int number, float scale = 1.0f) {
        popup = BuySuccessForm::create(
            icon, scale, [this](perch::Object* sender) { told.push_back(sender); }, number);
        EXPECT_NE(popup, nullptr);
        scene->addChild(popup, 15);
        return *popup;
    }
    // Sends one phase of touch 0 on its own, so a test can leave a touch unfinished or cancel it,
    // which a complete tap cannot show.
    void touch(perch::TouchPhase phase, perch::Vec2 p = {320, 200}) {
        stage().events().dispatchTouch(phase, 0, p);
    }
    // False both for a popup that has been destroyed and for one that is still referenced but
    // detached from its parent.
    static bool inScene(const std::weak_ptr<BuySuccessForm>& p) {
        auto d = p.lock();
        return d && d->getParent() != nullptr;
    }

    std::shared_ptr<BuySuccessForm> popup;
    // One entry per callback, in order. The raw pointers own nothing and are only compared, never
    // dereferenced.
    std::vector<perch::Object*> told;
};

TEST_F(BuySuccessFormTest, DimsTheScreenAndShowsTheItemOnATurningHalo) {
    BuySuccessForm& d = open(kIcon, 0, 1.5f);
    const perch::Size win = d.getWinSize();
    const perch::Vec2 middle(win.width / 2, win.height / 2);

    perch::Panel* dim = d.getDimPanel();
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getParent(), widget(d.getRootWidget(), "Panel_Center"));
    EXPECT_EQ(dim->getContentSize(), win);
    EXPECT_EQ(dim->getBackgroundColorType(), perch::Panel::BackgroundType::Solid);
    EXPECT_EQ(dim->getBackgroundColor(), (perch::Color3B{0, 0, 0}));
    EXPECT_EQ(dim->getBackgroundColorOpacity(), 150);
    EXPECT_TRUE(dim->isTouchEnabled());

    perch::ImageView* halo = d.getHalo();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->getTexturePath(), BuySuccessForm::kHalo);
    EXPECT_EQ(halo->getPosition(), middle);
    perch::ImageView* icon = d.getIconImage();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTexturePath(), kIcon);
    EXPECT_EQ(icon->getPosition(), middle);
    EXPECT_FLOAT_EQ(icon->getScale(), 1.5f);
    EXPECT_EQ(icon->getLocalZOrder(), 1) << "above the halo";
    int particles = 0;
    for (const auto& child : dim->getChildren()) {
        // The comparison adds 1 for a particle system and 0 for any other child.
        particles += dynamic_cast<perch::ParticleSystem*>(child.get()) != nullptr;
    }
    EXPECT_EQ(particles, 1);
    EXPECT_EQ(d.getCountText(), nullptr) << "no count below 1";

    advance(1.0);
    EXPECT_NEAR(halo->getRotation(), 180.0f, 1.0f);
    // Six seconds in total make three turns, 1080 degrees, which fmod reduces to 0; a rotation
    // already wrapped at 360 passes as well.
    advance(5.0);
    EXPECT_NEAR(std::fmod(halo->getRotation(), 360.0f), 0.0f, 1.5f) << "a turn every 2 s";
    EXPECT_TRUE(inScene(popup)) << "stays until tapped";
}

TEST_F(BuySuccessFormTest, TheCountRisesTwoHundredPointsAndGoes) {
    BuySuccessForm& d = open(kIcon, 10);
    const perch::Size win = d.getWinSize();
    perch::Text* count = d.getCountText();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getParent(), &d) << "on the dialog itself";
    EXPECT_EQ(count->getLocalZOrder(), 99);
    EXPECT_EQ(count->getString(), "+10");
    EXPECT_EQ(count->getFontName(), BuySuccessForm::kFont);
    EXPECT_FLOAT_EQ(count->getFontSize(), 50.0f);
    EXPECT_EQ(count->getOutlineWidth(), 1);
    EXPECT_EQ(count->getOutlineColor(), (perch::Color4B{0, 0, 0, 255}));
    const perch::Color4B yellow = count->getTextColor();
    // Bounds on the channels accept any strong yellow instead of pinning one exact shade.
    EXPECT_GT(yellow.r, 200);
    EXPECT_GT(yellow.g, 200);
    EXPECT_LT(yellow.b, 100);
    const float iconHeight = d.getIconImage()->getContentSize().height;
    ASSERT_GT(iconHeight, 0);
    // Half the icon's height below the middle of the window. The icon is opened at scale 1 here,
    // so its content height needs no scaling.
    const perch::Vec2 start(win.width / 2, win.height / 2 - iconHeight / 2);
    EXPECT_EQ(count->getPosition(), start);

    // Half of the 1.5 s has passed, so a steady rise has covered 100 of the 200 points.
    advance(0.75);
    EXPECT_NEAR(count->getPositionY(), start.y + 100, 2.0f);
    // The next two steps bracket the end: at 1.45 s the count still exists, at 1.55 s it has been
    // removed.
    advance(0.7);
    ASSERT_NE(d.getCountText(), nullptr);
    advance(0.1);
    EXPECT_EQ(d.getCountText(), nullptr) << "gone after 1.5 s";
    EXPECT_TRUE(inScene(popup)) << "while the dialog stays";
}

TEST_F(BuySuccessFormTest, OnlyTheEndOfATouchCloses) {
    open(kIcon, 3);
    std::weak_ptr<BuySuccessForm> weak = popup;
    // From here the test holds no strong reference, so the popup lives only as long as others keep
    // it.
    popup.reset();

    touch(perch::TouchPhase::Began);
    touch(perch::TouchPhase::Moved, {330, 210});
    advance(0.3);
    EXPECT_TRUE(told.empty());
    touch(perch::TouchPhase::Cancelled, {330, 210});
    advance(0.3);
    EXPECT_TRUE(told.empty()) << "a cancelled touch";
    EXPECT_TRUE(inScene(weak));

    // Far from the middle, where the icon is: the tap need not hit the item to close the popup.
    tapAt({100, 900});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], weak.lock().get()) << "the callback is told the dialog";
    // A second tap during the 0.2 s fade-out tells nobody again.
    advance(0.1);
    EXPECT_TRUE(inScene(weak));
    tapAt({320, 480});
    EXPECT_EQ(told.size(), 1u);
    // Brings the time since the first tap to the full 0.2 s; the second tap has not restarted the
    // fade.
    advance(0.1);
    EXPECT_FALSE(inScene(weak)) << "faded out and gone";
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_BUY_SUCCESS), nullptr);
}

TEST_F(BuySuccessFormTest, AMissingIconStillCelebrates) {
    BuySuccessForm& d = open("imgs/birds/no_such_bird.png", 5);
    ASSERT_NE(d.getIconImage(), nullptr);
    EXPECT_EQ(d.getIconImage()->getTexture(), nullptr);
    ASSERT_NE(d.getCountText(), nullptr);
    // Without a texture the icon has no height, so the usual offset of half the height is zero and
    // the count starts exactly in the middle.
    EXPECT_EQ(d.getCountText()->getPosition(),
              perch::Vec2(d.getWinSize().width / 2, d.getWinSize().height / 2));
    EXPECT_NE(d.getHalo()->getTexture(), nullptr);
    tapAt({320, 480});
    EXPECT_EQ(told.size(), 1u);
}

// The rate and share reward is credited by the menu when the player taps its confirmation away:
// tapping twice must not credit twice.
TEST_F(BuySuccessFormTest, ARewardIsCreditedOnceHoweverOftenThePlayerTaps) {
    auto home = addForm(WINDOW_ID_HOME);
    auto menu = NavMenuForm::create();
    home->addChild(menu, 2);
    menu->showHomeMenu();
    // The settings dialog stores a rate reward's diamonds with its flag, then tells the menu.
    save().setIntSave(SAVE_ID_INT_DIAMOND, 15);
    // Kept in a local because the notification is given only a raw pointer, which must stay valid
    // while it is posted.
    const auto reward = perch::Integer::create(10);
    perch::NotificationCenter::instance().postNotification(ENotify_Player_Reward, reward.get());
    advance(0.1);
    auto* shown = dynamic_cast<BuySuccessForm*>(menu->getSuccessPopup());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getIcon(), NavMenuForm::kDiamondIcon);
    EXPECT_EQ(shown->getNumber(), 10);
    tapAt({320, 480});
    advance(0.05);
    // Only 0.05 s after the first tap, so it lands while the popup is still fading out.
    tapAt({320, 480});
    advance(0.3);
    // The 15 already includes the reward: crediting it again would give 25 after one tap, or 35
    // after two.
    EXPECT_EQ(balance(), 15) << "the popup only celebrates";
    EXPECT_EQ(menu->getDiamondText(), "15");
    EXPECT_EQ(menu->getSuccessPopup(), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_BUY_SUCCESS), nullptr);
}

// Rate and share pressed together bring two rewards a moment apart: the second popup takes the
// first one's place, and one tap dismisses what is left.
TEST_F(BuySuccessFormTest, ASecondRewardReplacesTheFirstPopupInsteadOfStacking) {
    auto home = addForm(WINDOW_ID_HOME);
    auto menu = NavMenuForm::create();
    home->addChild(menu, 2);
    menu->showHomeMenu();
    const auto rate = perch::Integer::create(10);
    const auto share = perch::Integer::create(10);
    perch::NotificationCenter::instance().postNotification(ENotify_Player_Reward, rate.get());
    advance(0.1);
    auto* shown = dynamic_cast<BuySuccessForm*>(menu->getSuccessPopup());
    ASSERT_NE(shown, nullptr);
    // A weak pointer lets the test follow the first popup after the menu has let go of it.
    std::weak_ptr<BuySuccessForm> first =
        std::static_pointer_cast<BuySuccessForm>(shown->shared_from_this());
    perch::NotificationCenter::instance().postNotification(ENotify_Player_Reward, share.get());
    advance(0.5);
    EXPECT_FALSE(inScene(first)) << "the first popup has made way";
    int popups = 0;
    // Counts in the scene itself, since the menu hands out a single popup and would not reveal
    // another one left underneath.
    for (int id : UIManager::formsInRunningScene()) {
        popups += id == WINDOW_ID_BUY_SUCCESS ? 1 : 0;
    }
    EXPECT_EQ(popups, 1);
    tapAt({320, 480});
    advance(0.5);
    EXPECT_EQ(menu->getSuccessPopup(), nullptr);
    EXPECT_EQ(UIManager::getInstance()->findForm(WINDOW_ID_BUY_SUCCESS), nullptr);
}

}  // namespace
