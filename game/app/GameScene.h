#pragma once

#include <memory>

#include "engine/core/Scene.h"
#include "forms/WindowId.h"

class Form;
class NavMenuForm;
class RaisedCopy;

// The game scene: the play screen under the navigation menu in its game mode, with the game
// music. A fresh one is built for every game started from the home screen or the shop.
class GameScene : public perch::Scene {
public:
    // Named "game"; null when the scene cannot initialise.
    static std::shared_ptr<GameScene> scene();

    bool init() override;
    void visit(perch::Renderer& renderer, const perch::DrawState& parent) override;

    // The menu the play screen opens the game-over dialog and the diamond display through.
    virtual NavMenuForm* getNavForm() const { return navForm.get(); }
    // Shows the form of that id in place of the current one.
    virtual void showWinForm(WINDOW_ID id);
    virtual void finishLoading();
    virtual WINDOW_ID getCurrentForm() const { return currentForm; }
    virtual void setCurrentForm(WINDOW_ID id) { currentForm = id; }

    // The window took another shape: the game in progress is laid out for it at once, and goes
    // on as it was.
    void relayout();

    // The form being shown (the play screen), or null.
    Form* getCurrentFormNode() const { return currentFormNode.get(); }

    static constexpr int kMenuZ = 10;
    // The bird's second drawing, over the menu (but it steps aside for the menu's dialogs).
    static constexpr int kRaisedBirdZ = kMenuZ + 1;

private:
    void dropCurrentFormNode();
    void dropRaisedBird();
    void addMenu();
    void raiseBird();
    void placeCounter();

    WINDOW_ID currentForm = WINDOW_ID_NONE;
    std::shared_ptr<Form> currentFormNode;
    std::shared_ptr<NavMenuForm> navForm;
    std::shared_ptr<RaisedCopy> raisedBird;
    perch::Node* backdrop_ = nullptr;
};
