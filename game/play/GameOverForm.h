#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/Form.h"

namespace perch {
class Widget;
}

// The end of a game, over the play screen: the score and whether it is a new best, and three
// ways on. Continue (once per game, with a rewarded video asked for afterwards) goes on with the
// same game; restart plays a fresh one on the same board; the main menu goes home. The best
// score is saved as soon as the dialog is told the score.
class GameOverForm : public Form {
public:
    using Callback = std::function<void()>;

    static constexpr const char* kLayout = "ui/UI_GameOverDialog.csb";
    static constexpr const char* kContinueVideoKey = "Video_ContinueGame_Key";
    static constexpr float kButtonRest = 0.5f;
    // The captions of continue (with a video), restart and home.
    static constexpr int kMsgContinue = 406;
    static constexpr int kMsgRestart = 404;
    static constexpr int kMsgHome = 405;

    GameOverForm();

    // Null when the dialog cannot be set up.
    static std::shared_ptr<GameOverForm> create();
    // Set up, given both answers and told the score: ready to be added to the menu.
    static std::shared_ptr<GameOverForm> createDialog(int score, Callback again, Callback resume);

    // The form base, then the layout, its handlers and the fade-in.
    bool init() override;
    // Fades out and leaves; neither restart nor continue follows.
    void closeForm(perch::Object* sender) override;

    // Shows the score; a score above the saved best becomes the best and shows the mark.
    virtual void updateScore(int score);

    virtual void onClickedContinueCallBack(perch::Widget* sender);
    virtual void onClickedRestartCallBack(perch::Widget* sender);
    virtual void onClickedMainMenuCallBack(perch::Widget* sender);

    virtual const Callback& getAgainCallback() const { return againCallback; }
    virtual void setAgainCallback(Callback callback) { againCallback = std::move(callback); }
    virtual const Callback& getContinueCallback() const { return continueCallback; }
    virtual void setContinueCallback(Callback callback) { continueCallback = std::move(callback); }

    // --- what the dialog shows -------------------------------------------------------------
    int getScore() const { return score_; }
    perch::Widget* getRootWidget() const { return rootWidget.get(); }
    bool isNewBestShown() const;
    bool isContinueShown() const;
    bool isVideoIconShown() const;

private:
    void buildInterface();
    perch::Widget* widget(const std::string& name) const;
    // Blocks the widget briefly, then fades the dialog out and runs `closed` before it leaves.
    void closeWith(perch::Widget* sender, std::function<void()> closed);

    std::shared_ptr<perch::Widget> rootWidget;
    Callback againCallback;
    Callback continueCallback;
    int score_ = 0;
};
