#pragma once

class DecoItem;
class ItemList;

// Whether the player may use a bird, and unlocking one. The unlock flags live in the settings
// store, each under its bird's unlock key; this object keeps nothing of its own.
class Permission {
public:
    // What getDecoItemPermission answers. Callers treat everything but USABLE as locked.
    enum Code : int {
        PERMISSION_USABLE = 0,
        // Lock type 1, not unlocked, and a rewarded video could be shown now.
        PERMISSION_LOCKED_VIDEO = 1,
        // No such item, no unlock key, or a lock type 1 or 2 bird not unlocked.
        PERMISSION_LOCKED = 2,
        // A lock type outside 0..3, not unlocked.
        PERMISSION_LOCKED_OTHER = 3,
    };

    static Permission* getInstance();

    // A checker over the given catalogue; the game's own when null.
    explicit Permission(const ItemList* items = nullptr) : items_(items) {}
    virtual ~Permission() = default;

    virtual int getDecoItemPermission(int id) const;
    // Marks the bird unlocked for good; an id with no bird changes nothing.
    virtual void unlockDecoItemPermission(int id);

private:
    const ItemList& items() const;

    const ItemList* items_;
};
