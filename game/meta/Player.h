#pragma once

#include "engine/core/Object.h"

class ItemList;

// The per-game state of the player, reset at the start of every game and on the home screen.
class Player : public perch::Object {
public:
    static Player* getInstance();

    // A player over the given catalogue; the game's own when null.
    explicit Player(const ItemList* items = nullptr) : items_(items) {}

    // Clears the per-game state and makes sure the chosen bird is one the player may use: with
    // none chosen, or a lock type 1 bird chosen that is not unlocked, the first free bird of the
    // catalogue becomes the choice.
    virtual void reset();

    virtual bool getHasContinued() const { return hasContinued; }
    virtual void setHasContinued(bool continued) { hasContinued = continued; }

    // The current game has already been continued once after a video.
    bool hasContinued = false;

private:
    const ItemList& items() const;

    const ItemList* items_;
};
