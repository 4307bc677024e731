#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/actions/Action.h"
#include "engine/core/Geometry.h"
#include "engine/core/Scene.h"
#include "engine/events/EventDispatcher.h"
#include "forms/WindowId.h"

namespace perch {
class ParticleSystem;
class Widget;
}  // namespace perch

class GTools;

// Base of every screen and dialog: a layer that carries its window id, answers the back key
// while it is in the running scene, can ask for a rewarded video and hear when it was watched,
// and offers the press, delay, open/close and particle effects all screens share.
class Form : public perch::Layer {
public:
    using SubWindowCallback = std::function<void(bool)>;
    // Told the content node of a closing dialog, just before the dialog is removed.
    using CloseCallback = std::function<void(perch::Node*)>;

    // Registers the form under its id; the destructor empties that slot again.
    explicit Form(WINDOW_ID id = WINDOW_ID_NONE);
    ~Form() override;

    // A plain form with that id, or null when it cannot initialise.
    static std::shared_ptr<Form> create(WINDOW_ID id);

    // The layer's own initialisation, then the window size is noted. Subclasses call it first.
    bool init() override;
    // Installs the back-key listener (when keyboardEnabled) after the node has entered.
    void onEnter() override;
    // Removes the back-key listener after the node has left.
    void onExit() override;
    // Every released key is logged; the back key stops there, and on the home screen asks
    // whether to leave the game. Other keys go on to the forms below.
    virtual void onKeyReleased(int keyCode, perch::Event& event);
    // Enter or Space on the topmost form touches its main button (keyMainButton), held for as
    // long as the key is; other keys go on to the forms below.
    virtual void onKeyPressed(int keyCode, perch::Event& event);
    // The button Enter presses: the first shown one of Yes, OK, Restart, Sign in, Play, Buy,
    // Close, Start in this form's tree, or null.
    virtual perch::Node* keyMainButton();
    // No dialog or screen of another form is drawn above this one (the navigation menu's own
    // buttons do not count: they sit beside the screens, not over them).
    bool isTopmostForm() const;

    // "ENotify_Finish_WatchVideo", for forms that called addVideoListener: delivers the key
    // asked for (at most once per request) to finishVideoWatch, then refreshes.
    virtual void watchVideoSuccess(perch::Object* sender);
    // The reward of a watched video; nothing here.
    virtual void finishVideoWatch(const std::string& key);
    // Redraw from the current state; nothing here.
    virtual void refresh(perch::Object* sender);
    // Dialogs play their close animation; nothing here.
    virtual void closeForm(perch::Object* sender);
    virtual void show();

    WINDOW_ID getWindowID() const { return windowID; }
    const perch::Size& getWinSize() const { return winSize; }
    bool isKeyboardEnabled() const { return keyboardEnabled; }
    // Takes effect at the next scene entry.
    void setKeyboardEnabled(bool enabled) { keyboardEnabled = enabled; }
    perch::KeyListener* getKeyboardListener() const { return keyboardListener.get(); }
    const std::string& getVideoKey() const { return videoKey; }
    void setSubWindowCallback(SubWindowCallback callback) {
        subWindowCallback = std::move(callback);
    }
    const SubWindowCallback& getSubWindowCallback() const { return subWindowCallback; }

    // --- press effects -------------------------------------------------------------------------
    // Squash and stretch in 0.3 s, then the operation. A second press restarts the effect from
    // the current scale and cancels the first press's operation.
    void ButtonAction(perch::Node* node, std::function<void()> operation = {});
    template <typename F>
    void ButtonAction(perch::Node* node, void (F::*operation)()) {
        ButtonAction(node, [this, operation] {
            if (auto* form = dynamic_cast<F*>(this)) {
                (form->*operation)();
            }
        });
    }
    // The same squash and stretch, then a 1 s pause, forever.
    void RepeatButtonAction(perch::Node* node);
    // Up to 1.1 and back in 1 s each, forever.
    void ButtonBreathAction(perch::Node* node);

    // --- delays ----------------------------------------------------------------------------------
    // Runs the callback after the delay on the node's clock, so it dies with the node. A widget
    // takes no touches meanwhile and takes them again just before the callback.
    void delayExecute(perch::Node* node, float delay, std::function<void()> callback);
    void delayExecuteWithNode(perch::Node* node, float delay,
                              std::function<void(perch::Node*)> callback);
    // No touches now; touches again after the delay.
    void delayEnableWidget(perch::Widget* widget, float delay);

    // --- opening and closing dialogs -------------------------------------------------------------
    // Both names are searched under the root; without the content panel nothing happens.
    // Pop-in: the content grows from 0 to 1.05 and settles at 1.0, 0.2 s in all.
    void showFormAction(perch::Node* root, const std::string& background,
                        const std::string& content);
    // Fade-in of content and background together, 0.2 s.
    void showFormAction2(perch::Node* root, const std::string& background,
                         const std::string& content);
    // Pop-out: the content snaps to 0.8, grows to 1.05 and shrinks to nothing in 0.3 s; then the
    // callback and the form leaves its parent.
    void closeFormAction(perch::Node* root, const std::string& background,
                         const std::string& content, CloseCallback callback = {});
    // Fade-out of content and background together in 0.2 s; then the callback and the form
    // leaves its parent. Both close at the next frame, unanimated, when there is no content
    // panel.
    void closeFormAction2(perch::Node* root, const std::string& background,
                          const std::string& content, CloseCallback callback = {});

    // --- particles -------------------------------------------------------------------------------
    // A self-removing effect at the widget's centre, above its content (z-order 10). Null when
    // the widget or the effect is missing.
    perch::ParticleSystem* addParticleOnWidget(const std::string& path, perch::Node* widget);
    perch::ParticleSystem* addParticleOnNode(const std::string& path, perch::Node* node,
                                             const perch::Vec2& position, int z);

    // --- visibility ------------------------------------------------------------------------------
    // Hides every direct child.
    void hideWidgetItem(perch::Node* node);
    // The first descendant of that name, depth first; nothing when there is none.
    void showSubWidgetByName(perch::Node* root, const std::string& name);
    void hideSubWidgetByName(perch::Node* root, const std::string& name);

    // --- rewarded videos -------------------------------------------------------------------------
    // Forms that grant a video reward call these in their constructor and destructor.
    void addVideoListener();
    void removeVideoListener();
    // Remembers the key and asks the platform for a video; nothing waits.
    void showRewardVideo(const std::string& key);

protected:
    // The two panels of a dialog's layout that its open and close effects move: the dimmed
    // backdrop and the content in front of it.
    static constexpr const char* kBackground = "Panel_Game";
    static constexpr const char* kContent = "Panel_Center";
    // The general tools (widget lookup and placement, time, language).
    static GTools& tools();

    // The frame every full-screen dialog shares: the backdrop "Img_Bg" scaled to the window's
    // height, the content panel sized to the window and pinned by layout code 5, and the
    // panel "Panel_Decoration" with its six ornaments placed for the screen. Returns the
    // content panel, or null when the layout lacks it.
    perch::Widget* layOutDialogFrame(perch::Widget* root, const char* contentName) const;

    // Initialises a freshly made form; null when it fails. For the static creators.
    template <typename T>
    static std::shared_ptr<T> initialised(std::shared_ptr<T> form) {
        return form && form->init() ? form : nullptr;
    }

    // Fixed at construction.
    WINDOW_ID windowID;
    perch::Size winSize;
    // Whether entering the running scene installs the back-key listener.
    bool keyboardEnabled = true;
    std::shared_ptr<perch::KeyListener> keyboardListener;
    // The video asked for and not yet rewarded; empty when none.
    std::string videoKey;
    SubWindowCallback subWindowCallback;

private:
    // The form as a weak reference, for steps that run after it may have gone.
    std::weak_ptr<Form> weakSelf();
    void removeSelf();
    // The callback, then the form leaves its parent, at the next frame.
    void closeWithoutAnimation(CloseCallback callback);
    static perch::FiniteActionPtr closingCall(CloseCallback callback);
    perch::FiniteActionPtr removingCall();
    static void setWidgetTouch(perch::Node* node, bool enabled);
    void setSubWidgetVisible(perch::Node* root, const std::string& name, bool visible);
};
