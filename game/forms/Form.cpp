/*
 * Takes a screen or dialog from registration with UIManager to its removal from the scene, and
 * supplies the effects that subclasses run on their nodes. Construction registers the form, init
 * notes the window size that layOutDialogFrame later uses, and entering and leaving the scene
 * install and drop the key listener. Key presses go through KeyTouch, which turns them into a
 * touch on the form's main button. Effects and delays are action sequences run on a node, and a
 * closing sequence ends by calling the caller back and then removing the form through a weak
 * reference. A video request leaves its key in videoKey until the finish notification reaches
 * watchVideoSuccess, which passes it to finishVideoWatch.
 */
#include "forms/Form.h"

#include "engine/actions/Actions.h"
#include "engine/core/Log.h"
#include "engine/core/Stage.h"
#include "engine/events/NotificationCenter.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Widget.h"
#include "forms/KeyTouch.h"
#include "forms/UIManager.h"
#include "platform/SupSDK.h"
#include "util/GTools.h"
#include "util/NotificationNames.h"

using perch::Call;
using perch::Delay;
using perch::FadeIn;
using perch::FadeOut;
using perch::RepeatForever;
using perch::ScaleTo;
using perch::Sequence;
using perch::Spawn;

namespace {

// The press effect's three steps, 0.1 s each (horizontal, vertical scale).
std::vector<perch::FiniteActionPtr> squashAndStretch() {
    // The scales are absolute, so a node ends at 1.0 whatever scale it started from. A new vector
    // is built on each call because the callers append their own steps to it.
    return {ScaleTo::create(0.1f, 1.3f, 0.7f), ScaleTo::create(0.1f, 0.7f, 1.3f),
            ScaleTo::create(0.1f, 1.0f, 1.0f)};
}

}  // namespace

Form::Form(WINDOW_ID id) : windowID(id) {
    // The object is still only a Form while this runs, so a virtual call made on the pointer from
    // here would not reach a subclass's override.
    UIManager::getInstance()->createForm(windowID, this);
}

Form::~Form() {
    UIManager::getInstance()->releaseForm(windowID, this);
    // A subclass that forgot removeVideoListener (or any observer it added under this form)
    // must not be called once it is gone.
    perch::NotificationCenter::instance().removeAllObservers(this);
    // A listener still installed drops out by itself: the dispatcher skips entries whose node
    // is gone.
    subWindowCallback = nullptr;
    videoKey.clear();
}

std::shared_ptr<Form> Form::create(WINDOW_ID id) {
    // Initialising after make_shared means init already runs on a shared object, so weakSelf works
    // there; in the constructor it would give an empty reference.
    return initialised(std::make_shared<Form>(id));
}

bool Form::init() {
    if (!perch::Layer::init()) {
        return false;
    }
    winSize = perch::Stage::current().getWinSize();
    return true;
}

void Form::onEnter() {
    perch::Layer::onEnter();
    // The second test keeps a repeated entry without an exit from installing a second listener,
    // which would handle each key twice.
    if (keyboardEnabled && !keyboardListener) {
        keyboardListener = perch::KeyListener::create();
        keyboardListener->onKeyPressed = [this](int code, perch::Event& event) {
            onKeyPressed(code, event);
        };
        keyboardListener->onKeyReleased = [this](int code, perch::Event& event) {
            onKeyReleased(code, event);
        };
        perch::Stage::current().events().addListener(keyboardListener, this);
    }
}

void Form::onExit() {
    perch::Layer::onExit();
    // Tests the listener and not keyboardEnabled, so one installed earlier is removed even if the
    // flag was cleared meanwhile. The reset lets the next onEnter build a new one.
    if (keyboardListener) {
        perch::Stage::current().events().removeListener(keyboardListener.get());
        keyboardListener.reset();
    }
}

void Form::onKeyPressed(int keyCode, perch::Event& event) {
    // The key is compared first, so the search for the topmost form is made only for Enter and
    // Space.
    if ((keyCode != perch::KEY_ENTER && keyCode != perch::KEY_SPACE) || !isTopmostForm()) {
        return;
    }
    if (perch::Node* button = keyMainButton()) {
        // The result of press is not used: with Enter held and Space pressed as well, the second
        // touch is refused, yet the event still stops here and does not reach the forms below.
        KeyTouch::press(keyCode, button);
        event.stopPropagation();
    }
}

perch::Node* Form::keyMainButton() {
    static constexpr const char* kMainButtons[] = {
        "Btn_Yes",  "Btn_Ok",  "Btn_Restart", "Btn_SignIn",
        "Btn_Play", "Btn_Buy", "Btn_Close",   "Panel_Start",
    };
    // Names form the outer loop, so their order in the table decides and not the draw order: with
    // both Btn_Close and Btn_Yes shown, Btn_Yes is returned even if Btn_Close is drawn first.
    // Among nodes of the same name the first one visited wins, since later matches fail the null
    // test.
    for (const char* name : kMainButtons) {
        perch::Node* found = nullptr;
        walkDrawOrder([&](perch::Node& n) {
            if (found == nullptr && n.getName() == name && n.isVisibleInTree()) {
                found = &n;
            }
        });
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

bool Form::isTopmostForm() const {
    // The first entry that is not the navigation menu settles the answer, so this relies on the
    // list starting with the topmost form. Only ids are compared, and the menu's own id is
    // skipped, so the navigation menu itself gets false, as does any form when the list is empty.
    for (int id : UIManager::formsInRunningScene()) {
        if (id != WINDOW_ID_NAV_MENU) {
            return id == windowID;
        }
    }
    return false;
}

void Form::onKeyReleased(int keyCode, perch::Event& event) {
    perch::log("Form::onKeyReleased   _ID=%d", static_cast<int>(windowID));
    // A key that held a touch lifts it wherever the touch began.
    if (KeyTouch::release(keyCode)) {
        event.stopPropagation();
        return;
    }
    if (keyCode != perch::KEY_BACK) {
        return;
    }
    // The topmost form takes the back key, so the screens below never see it.
    event.stopPropagation();
    if (windowID == WINDOW_ID_HOME) {
        SupSDK::getInstance()->exitAD();
    }
}

void Form::watchVideoSuccess(perch::Object* /*sender*/) {
    perch::log(" Form::watchVideoSuccess");
    if (!videoKey.empty()) {
        // Emptied first, so the reward is granted once even if the handler asks again.
        std::string key = std::move(videoKey);
        // A moved-from string is valid but its content is unspecified, so the clear is what makes
        // the empty test above reliable next time.
        videoKey.clear();
        finishVideoWatch(key);
    }
    // Runs without a pending key too: a listening form that did not ask for the video is refreshed
    // but grants nothing.
    refresh(nullptr);
}

void Form::finishVideoWatch(const std::string& /*key*/) {}

void Form::refresh(perch::Object* /*sender*/) {}

void Form::closeForm(perch::Object* /*sender*/) {}

void Form::show() {}

GTools& Form::tools() {
    return *GTools::getInstance();
}

std::weak_ptr<Form> Form::weakSelf() {
    // lock gives null when no shared_ptr owns the form, as during construction or destruction; the
    // cast keeps the null and the result is an already expired reference.
    return std::static_pointer_cast<Form>(weak_from_this().lock());
}

// The last two steps of a closing animation: tell the caller, then leave. The form may be gone
// by then (its scene replaced), so it is held weakly.
perch::FiniteActionPtr Form::closingCall(CloseCallback callback) {
    // Holds no reference to the form, only the callback, so a callback that needs the form has to
    // guard its own access, as AlertDialog does with a weak pointer.
    return Call::createWithNode([callback = std::move(callback)](perch::Node* target) {
        if (callback) {
            callback(target);
        }
    });
}

perch::FiniteActionPtr Form::removingCall() {
    return Call::create([self = weakSelf()] {
        // The locked pointer keeps the form alive until removeSelf has returned, even if the
        // parent held the last other reference.
        if (auto form = self.lock()) {
            form->removeSelf();
        }
    });
}

void Form::removeSelf() {
    removeFromParent(true);
}

// --- press effects ---------------------------------------------------------------------------

void Form::ButtonAction(perch::Node* node, std::function<void()> operation) {
    if (node == nullptr) {
        return;
    }
    // Stops everything running on the node, including a breathing loop or a pending delayExecute,
    // whose callback is then dropped.
    node->stopAllActions();
    auto steps = squashAndStretch();
    // An empty std::function throws when called, so without an operation no call step is added.
    if (operation) {
        // The effect may run on a node outside this form; the operation belongs to the form and
        // is skipped once the form is gone.
        std::weak_ptr<Form> self = weakSelf();
        // Tells a form that has gone since the press from one that no shared_ptr owned to begin
        // with. Both look expired when the step runs, but only the first should skip the
        // operation.
        const bool owned = !self.expired();
        steps.push_back(Call::create([self, owned, operation = std::move(operation)] {
            if (owned && self.expired()) {
                return;
            }
            operation();
        }));
    }
    node->runAction(Sequence::create(std::move(steps)));
}

void Form::RepeatButtonAction(perch::Node* node) {
    if (node == nullptr) {
        return;
    }
    node->stopAllActions();
    auto steps = squashAndStretch();
    // The pause is part of the repeated sequence, so one round lasts 0.3 + 1.0 = 1.3 s.
    steps.push_back(Delay::create(1.0f));
    node->runAction(RepeatForever::create(Sequence::create(std::move(steps))));
}

void Form::ButtonBreathAction(perch::Node* node) {
    if (node == nullptr) {
        return;
    }
    node->stopAllActions();
    // Each round ends at 1.0, where the next one begins, so the loop has no jump; only the first
    // round starts from whatever scale the node has.
    node->runAction(RepeatForever::create(
        Sequence::create({ScaleTo::create(1.0f, 1.1f), ScaleTo::create(1.0f, 1.0f)})));
}

// --- delays ----------------------------------------------------------------------------------

void Form::setWidgetTouch(perch::Node* node, bool enabled) {
    if (auto* widget = dynamic_cast<perch::Widget*>(node)) {
        widget->setTouchEnabled(enabled);
    }
}

void Form::delayExecute(perch::Node* node, float delay, std::function<void()> callback) {
    if (node == nullptr) {
        return;
    }
    // The wrapper is passed on even when the callback is empty, so the delay still blocks a
    // widget's touches.
    delayExecuteWithNode(node, delay, [callback = std::move(callback)](perch::Node*) {
        if (callback) {
            callback();
        }
    });
}

void Form::delayExecuteWithNode(perch::Node* node, float delay,
                                std::function<void(perch::Node*)> callback) {
    if (node == nullptr) {
        return;
    }
    const bool isWidget = dynamic_cast<perch::Widget*>(node) != nullptr;
    if (isWidget) {
        setWidgetTouch(node, false);
    }
    // Actions already on the node are left running, so delays can overlap: with delays of 1 s and
    // 3 s started together on a widget, touches return after 1 s, when the first one ends.
    node->runAction(Sequence::create(
        {Delay::create(delay),
         Call::createWithNode([isWidget, callback = std::move(callback)](perch::Node* target) {
             // Touches are restored before the callback, so a callback that disables the widget
             // again has the last word. The state before the delay is not remembered: a widget
             // that was already disabled comes out enabled.
             if (isWidget) {
                 setWidgetTouch(target, true);
             }
             if (callback) {
                 callback(target);
             }
         })}));
}

void Form::delayEnableWidget(perch::Widget* widget, float delay) {
    if (widget == nullptr) {
        return;
    }
    widget->setTouchEnabled(false);
    widget->runAction(Sequence::create(
        {Delay::create(delay),
         Call::createWithNode([](perch::Node* target) { setWidgetTouch(target, true); })}));
}

// --- opening and closing dialogs -------------------------------------------------------------

void Form::showFormAction(perch::Node* root, const std::string& /*background*/,
                          const std::string& content) {
    perch::Node* panel = root != nullptr ? root->findByName(content) : nullptr;
    if (panel == nullptr) {
        return;
    }
    // Set before the action is started, so the panel is not drawn at full size before it begins to
    // grow.
    panel->setScale(0.0f);
    panel->runAction(Sequence::create({ScaleTo::create(0.1f, 1.05f), ScaleTo::create(0.1f, 1.0f)}));
}

void Form::showFormAction2(perch::Node* root, const std::string& background,
                           const std::string& content) {
    if (root == nullptr) {
        return;
    }
    perch::Node* panel = root->findByName(content);
    perch::Node* backdrop = root->findByName(background);
    // The content panel is required but the backdrop is optional: without the panel neither fades,
    // and without the backdrop the panel fades in alone.
    if (panel == nullptr) {
        return;
    }
    panel->setOpacity(0);
    panel->runAction(FadeIn::create(0.2f));
    if (backdrop != nullptr) {
        backdrop->setOpacity(0);
        backdrop->runAction(FadeIn::create(0.2f));
    }
}

// The sequence runs on the form itself, so here the callback is given the form and not a content
// panel.
void Form::closeWithoutAnimation(CloseCallback callback) {
    // A layout without its content panel (damaged or missing) has nothing to animate, but the
    // dialog must still go: left, it would swallow the back key and block the screen for good.
    runAction(Sequence::create({closingCall(std::move(callback)), removingCall()}));
}

void Form::closeFormAction(perch::Node* root, const std::string& /*background*/,
                           const std::string& content, CloseCallback callback) {
    perch::Node* panel = root != nullptr ? root->findByName(content) : nullptr;
    if (panel == nullptr) {
        closeWithoutAnimation(std::move(callback));
        return;
    }
    panel->setScale(0.8f);
    // The callback and the removal are steps of the panel's own sequence, so stopping the panel's
    // actions before the 0.3 s are over cancels both and the form stays.
    panel->runAction(Sequence::create({ScaleTo::create(0.1f, 1.05f), ScaleTo::create(0.2f, 0.0f),
                                       closingCall(std::move(callback)), removingCall()}));
}

void Form::closeFormAction2(perch::Node* root, const std::string& background,
                            const std::string& content, CloseCallback callback) {
    perch::Node* panel = root != nullptr ? root->findByName(content) : nullptr;
    if (panel == nullptr) {
        closeWithoutAnimation(std::move(callback));
        return;
    }
    // A panel was found under root, so root cannot be null here.
    perch::Node* backdrop = root->findByName(background);
    panel->runAction(Sequence::create(
        {FadeOut::create(0.2f), closingCall(std::move(callback)), removingCall()}));
    // The backdrop only fades; the panel's sequence, of the same 0.2 s, is the one that reports
    // and removes the form.
    if (backdrop != nullptr) {
        backdrop->runAction(FadeOut::create(0.2f));
    }
}

// --- particles -------------------------------------------------------------------------------

perch::ParticleSystem* Form::addParticleOnWidget(const std::string& path, perch::Node* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    const perch::Size& size = widget->getContentSize();
    return addParticleOnNode(path, widget,
                             perch::Vec2(size.width * 0.5f * widget->getScaleX(),
                                         size.height * 0.5f * widget->getScaleY()),
                             10);
}

perch::ParticleSystem* Form::addParticleOnNode(const std::string& path, perch::Node* node,
                                               const perch::Vec2& position, int z) {
    if (node == nullptr) {
        return nullptr;
    }
    auto particles = perch::ParticleSystem::create(path);
    if (!particles) {
        return nullptr;
    }
    particles->setAutoRemoveOnFinish(true);
    particles->setPosition(position);
    node->addChild(particles, z);
    // A borrowed pointer: the effect removes itself when it finishes, so callers should not keep
    // it beyond that.
    return particles.get();
}

// --- visibility ------------------------------------------------------------------------------

void Form::hideWidgetItem(perch::Node* node) {
    if (node == nullptr) {
        return;
    }
    // Only the children's own flags change. The node stays visible, and deeper nodes keep their
    // flags, so showing a child again brings its subtree back as it was.
    for (const auto& child : node->getChildren()) {
        child->setVisible(false);
    }
}

void Form::setSubWidgetVisible(perch::Node* root, const std::string& name, bool visible) {
    if (perch::Node* found = root != nullptr ? root->findByName(name) : nullptr) {
        found->setVisible(visible);
    }
}

void Form::showSubWidgetByName(perch::Node* root, const std::string& name) {
    setSubWidgetVisible(root, name, true);
}

void Form::hideSubWidgetByName(perch::Node* root, const std::string& name) {
    setSubWidgetVisible(root, name, false);
}

// --- rewarded videos -------------------------------------------------------------------------

void Form::addVideoListener() {
    // Keyed by this form, so a second call does not deliver twice.
    auto& centre = perch::NotificationCenter::instance();
    centre.removeObserver(this, ENotify_Finish_WatchVideo);
    // The handler captures a bare this, which is why the destructor has to remove the form's
    // observers.
    centre.addObserver(this, ENotify_Finish_WatchVideo,
                       [this](perch::Object* sender) { watchVideoSuccess(sender); });
}

void Form::removeVideoListener() {
    perch::NotificationCenter::instance().removeObserver(this, ENotify_Finish_WatchVideo);
}

void Form::showRewardVideo(const std::string& key) {
    // Stored before the video is requested, so the key is in place whenever the finish
    // notification arrives. A second request before then replaces the key, and only the later one
    // is rewarded.
    videoKey = key;
    SupSDK::getInstance()->showVideo();
}

perch::Widget* Form::layOutDialogFrame(perch::Widget* root, const char* contentName) const {
    GTools& tools = *GTools::getInstance();
    if (perch::Widget* bg = tools.getWidget(root, "Img_Bg")) {
        const float h = bg->getContentSize().height;
        // Guards the division for an image without height. Otherwise one factor scales both axes:
        // a 600-high image in a 720-high window gets 1.2, and its width grows by the same 1.2.
        if (h > 0) {
            bg->setScale(winSize.height / h);
        }
    }
    perch::Widget* center = tools.getWidget(root, contentName);
    if (center != nullptr) {
        // Sized before it is laid out, so the layout code is applied to a panel that already has
        // the window's size.
        center->setContentSize(winSize);
        tools.autoLayoutNode(center, 5, 0);
    }
    tools.refreshPositionByScreen(center, "Panel_Decoration", true);
    perch::Widget* decoration = tools.getWidget(center, "Panel_Decoration");
    // The ornaments are named Img_Deco1 to Img_Deco6, hence the count from 1. They are placed
    // relative to their parent, so the decoration panel is positioned first.
    for (int i = 1; i <= 6; ++i) {
        tools.refreshPositionByParent(decoration, "Img_Deco" + std::to_string(i), false);
    }
    return center;
}
