#pragma once

#include <memory>
#include <string>

class JsonRecord;

// One cross-promoted game (MoreGameItem.json).
class MoreGameItem {
public:
    MoreGameItem() = default;
    virtual ~MoreGameItem() = default;

    static std::unique_ptr<MoreGameItem> fromJson(JsonRecord& record);

    // Positive: the menu uses 0 for "no game shown".
    virtual int getID() const { return ID; }
    virtual void setID(int id) { ID = id; }
    virtual const std::string& getFName() const { return FName; }
    virtual void setFName(const std::string& name) { FName = name; }
    // The promoted game's package name, opened in the store.
    virtual const std::string& getFPackID() const { return FPackID; }
    virtual void setFPackID(const std::string& packId) { FPackID = packId; }
    virtual const std::string& getFUnlockkey() const { return FUnlockkey; }
    virtual void setFUnlockkey(const std::string& key) { FUnlockkey = key; }
    virtual const std::string& getFIcon() const { return FIcon; }
    virtual void setFIcon(const std::string& icon) { FIcon = icon; }

private:
    int ID = 0;
    std::string FName;
    std::string FPackID;
    std::string FUnlockkey;
    std::string FIcon;
};
