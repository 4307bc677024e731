#pragma once

#include <memory>
#include <set>
#include <string>

class JsonRecord;
class MessageList;

// One bird of the shop (DecoItem.json).
class DecoItem {
public:
    DecoItem() = default;
    virtual ~DecoItem() = default;

    // "Name" and "Desc" are message ids, turned into text in the language of this moment. Null,
    // with a note on the record, for a bird that cannot be sold safely: a price that is not a
    // whole number of diamonds from 0 up, or an unlock key that is empty or one of `takenKeys`
    // (the store's other keys).
    static std::unique_ptr<DecoItem> fromJson(JsonRecord& record, const MessageList& messages,
                                              const std::set<std::string>& takenKeys);

    // Positive; the value saved as the chosen bird.
    virtual int getID() const { return ID; }
    virtual void setID(int id) { ID = id; }
    virtual const std::string& getFName() const { return FName; }
    virtual void setFName(const std::string& name) { FName = name; }
    virtual const std::string& getFDesc() const { return FDesc; }
    virtual void setFDesc(const std::string& desc) { FDesc = desc; }
    virtual int getFType() const { return FType; }
    virtual void setFType(int type) { FType = type; }
    // 0 free, 1 and 2 bought with diamonds (1 also tied to rewarded videos), 3 owned.
    virtual int getFLockType() const { return FLockType; }
    virtual void setFLockType(int lockType) { FLockType = lockType; }
    // Key of the saved flag that records the bird as unlocked.
    virtual const std::string& getFUnlockKey() const { return FUnlockKey; }
    virtual void setFUnlockKey(const std::string& key) { FUnlockKey = key; }
    virtual const std::string& getFIcon() const { return FIcon; }
    virtual void setFIcon(const std::string& icon) { FIcon = icon; }
    // The bird's figure on the board.
    virtual const std::string& getFGameBody() const { return FGameBody; }
    virtual void setFGameBody(const std::string& body) { FGameBody = body; }
    // Price in diamonds.
    virtual int getFNumber() const { return FNumber; }
    virtual void setFNumber(int number) { FNumber = number; }

private:
    int ID = 0;
    std::string FName;
    std::string FDesc;
    int FType = 0;
    int FLockType = 0;
    std::string FUnlockKey;
    std::string FIcon;
    std::string FGameBody;
    int FNumber = 0;
};
