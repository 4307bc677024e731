/*
 * Builds and runs the reward popup. create makes the form and calls init, which stores the
 * arguments and then lets buildInterface load the layout and stack a dim panel, halo, particles
 * and picture on it. The dim panel feeds touches to onTouch, which tells the callback and then
 * starts the fade through closeForm. The rising count hangs on the form itself and removes itself,
 * so it is tracked by a weak pointer.
 */
#include "dialogs/BuySuccessForm.h"

#include <cstdio>

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "util/GTools.h"

BuySuccessForm::BuySuccessForm() : Form(WINDOW_ID_BUY_SUCCESS) {}

std::shared_ptr<BuySuccessForm> BuySuccessForm::create(const std::string& icon, float scale,
                                                       Callback callback, int number) {
    auto dialog = std::make_shared<BuySuccessForm>();
    if (!dialog->init(icon, scale, std::move(callback), number)) {
        return nullptr;
    }
    return dialog;
}

bool BuySuccessForm::init(const std::string& iconPath, float iconScale, Callback onClosed,
                          int count) {
    if (!Form::init()) {
        return false;
    }
    // The members are set before buildInterface because it reads icon, scale and number from them.
    icon = iconPath;
    callback = std::move(onClosed);
    scale = iconScale;
    number = count;
    buildInterface();
    return true;
}

// A missing layout or content node is logged and ends the build early, leaving the panel, halo and
// picture pointers null; init still returns true.
void BuySuccessForm::buildInterface() {
    rootWidget = perch::LayoutReader::load(kLayout);
    if (!rootWidget) {
        perch::log("confirmation: %s could not be loaded", kLayout);
        return;
    }
    addChild(rootWidget);

    perch::Widget* center = tools().getWidget(rootWidget.get(), kContent);
    if (center == nullptr) {
        perch::log("confirmation: %s has no %s", kLayout, kContent);
        return;
    }
    center->setContentSize(winSize);
    tools().autoLayoutNode(center, 5, 0);

    // The panel gets the window's size too, so this is its centre in its own coordinates: a 1280
    // by 720 window gives (640, 360). Halo and picture share the point, so the halo turns around
    // the picture.
    const perch::Vec2 middle(winSize.width * 0.5f, winSize.height * 0.5f);

    auto panel = perch::Panel::create();
    panel->setContentSize(winSize);
    panel->setBackgroundColorType(perch::Panel::BackgroundType::Solid);
    panel->setBackgroundColor({0, 0, 0});
    panel->setBackgroundColorOpacity(kDimOpacity);
    panel->setTouchEnabled(true);
    panel->addTouchEventListener(
        [this](perch::Widget*, perch::TouchEventType type) { onTouch(type); });
    center->addChild(panel);
    // The plain pointers to panel, halo and picture do not own anything; the node tree keeps these
    // widgets alive.
    dimPanel = panel.get();

    auto haloImage = perch::ImageView::create();
    haloImage->loadTexture(kHalo);
    haloImage->setPosition(middle);
    // One full turn every 2 seconds. The turn is relative and ends where it began, so the repeat
    // shows no jump.
    haloImage->runAction(
        perch::RepeatForever::create(perch::RotateBy::create(kHaloTurnTime, 360.0f)));
    panel->addChild(haloImage);
    halo = haloImage.get();

    addParticleOnWidget(kParticle, panel.get());

    auto item = perch::ImageView::create();
    // A path that names no image leaves the picture empty; the rest still celebrates.
    item->loadTexture(icon);
    item->setPosition(middle);
    item->setScale(scale);
    panel->addChild(item, 1);
    iconImage = item.get();

    // Zero or a negative number shows no count.
    if (number >= 1) {
        // The longest text, "+2147483647", takes 12 bytes with its terminator.
        char text[16];
        std::snprintf(text, sizeof text, "+%d", number);
        auto count = perch::Text::create(text, kFont, kCountFontSize);
        count->setPosition(perch::Vec2(middle.x, middle.y - item->getContentSize().height * 0.5f));
        count->enableOutline({0, 0, 0, 255}, 1);
        count->setTextColor({255, 221, 51, 255});
        addChild(count, 99);
        // Rises 200 units in 1.5 seconds and then leaves the tree, independently of the dialog
        // closing.
        count->runAction(perch::Sequence::create(
            {perch::MoveBy::create(kCountRiseTime, perch::Vec2(0, kCountRise)),
             perch::RemoveSelf::create()}));
        countText = count;
    }
}

void BuySuccessForm::onTouch(perch::TouchEventType type) {
    // Only the end of a touch on the dim panel closes: not its start, a move or a cancel.
    if (type != perch::TouchEventType::Ended || dismissed) {
        return;
    }
    // Set before the callback runs, so a touch handled from inside it cannot tell it twice.
    dismissed = true;
    // Held meanwhile: the callback may close and release the dialog.
    auto self = selfAs<BuySuccessForm>();
    if (callback) {
        // The copy keeps the function alive while it runs, even if the member is replaced
        // meanwhile.
        Callback cb = callback;
        cb(this);
    }
    closeForm(nullptr);
}

void BuySuccessForm::closeForm(perch::Object* sender) {
    Form::closeForm(sender);
    closeFormAction2(rootWidget.get(), kBackground, kContent);
}

// A count that has been removed may still be held elsewhere for a moment, so the parent is checked
// as well as the weak pointer.
perch::Text* BuySuccessForm::getCountText() const {
    auto count = countText.lock();
    return count && count->getParent() != nullptr ? count.get() : nullptr;
}
