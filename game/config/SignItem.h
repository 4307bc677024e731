#pragma once

#include <memory>
#include <string>

class JsonRecord;

// One day of the seven-day sign-in calendar (SignItem.json).
class SignItem {
public:
    SignItem() = default;
    virtual ~SignItem() = default;

    static std::unique_ptr<SignItem> fromJson(JsonRecord& record);

    // The calendar day, 1 to 7.
    virtual int getID() const { return ID; }
    virtual void setID(int id) { ID = id; }
    virtual const std::string& getFName() const { return FName; }
    virtual void setFName(const std::string& name) { FName = name; }
    // Message id of the day's caption.
    virtual int getFTitle() const { return FTitle; }
    virtual void setFTitle(int title) { FTitle = title; }
    // 0: FNumber diamonds are credited; other kinds credit none.
    virtual int getFType() const { return FType; }
    virtual void setFType(int type) { FType = type; }
    virtual const std::string& getFUnlockKey() const { return FUnlockKey; }
    virtual void setFUnlockKey(const std::string& key) { FUnlockKey = key; }
    virtual const std::string& getFIcon() const { return FIcon; }
    virtual void setFIcon(const std::string& icon) { FIcon = icon; }
    virtual int getFNumber() const { return FNumber; }
    virtual void setFNumber(int number) { FNumber = number; }

private:
    int ID = 0;
    std::string FName;
    int FTitle = 0;
    int FType = 0;
    std::string FUnlockKey;
    std::string FIcon;
    int FNumber = 0;
};
