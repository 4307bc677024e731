// The console's view of the saved keys: `state.saved` shows the times the game reads, and
// `save` refuses times the game could only misread.
#include "automation/SavedKeys.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/ItemList.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "save/SaveManage.h"
#include "support/SettingsFixture.h"

namespace {

// Both keys hold times in seconds. They are spelled out as stored, and the game reads them through
// different classes, as gameTime() shows.
constexpr const char* kGift = "SAVE_ID_INT_LAST_GET_GIFT";
constexpr const char* kSignIn = "Enum_SaveID_LoginDateTime";

class SavedKeysTest : public testing_support::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // The search paths belong to a shared instance, so they are kept for TearDown. They are
        // taken before the ASSERT because gtest runs TearDown even after a fatal failure in SetUp,
        // and an empty list would then be put back.
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        perch::FileUtils::instance().setSearchPaths({std::string(BRAMBLE_SOURCE_DIR) + "/res"});
        ASSERT_TRUE(perch::SettingsStore::instance().open(dbPath()));
    }
    void TearDown() override {
        perch::SettingsStore::instance().close();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        SettingsFixture::TearDown();
    }

    static rapidjson::Document saved() {
        rapidjson::StringBuffer buf;
        JsonWriter w(buf);
        writeSavedState(w);
        rapidjson::Document d;
        // Parse copies the strings into the document, so the result stays valid after the buffer
        // is gone.
        d.Parse(buf.GetString());
        return d;
    }

    // What the game itself makes of each time.
    static int64_t gameTime(const std::string& key) {
        // Any key other than kGift is answered with the sign-in time, so pass only the two time
        // keys.
        return key == kGift ? SaveManage::getInstance()->getTimeSave(SAVE_ID_INT_LAST_GET_GIFT)
                            : ItemList::getInstance()->getLastLoginTime();
    }

private:
    std::vector<std::string> savedPaths_;
};

TEST_F(SavedKeysTest, StateShowsTheTimesTheGameReads) {
    // This is 2^32, the amount added to a negative time, so a stored -1 is shown as 4294967295.
    constexpr int64_t kWrap = int64_t{1} << 32;
    const struct {
        int64_t stored;
        int64_t shown;
    } cases[] = {
        {0, 0},
        {1'900'000'000, 1'900'000'000},
        {(int64_t{1} << 31) + 5, (int64_t{1} << 31) + 5},       // written in full past 2038
        {-(int64_t{1} << 31) + 100, (int64_t{1} << 31) + 100},  // a 32-bit build after the wrap
        {-1, kWrap - 1},
    };
    for (const char* key : {kGift, kSignIn}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(key) + " stored as " + std::to_string(c.stored));
            // Written through the store itself, because writeSavedValue would refuse the negative
            // rows.
            perch::SettingsStore::instance().setInt64(key, c.stored);
            const auto d = saved();
            ASSERT_TRUE(d.IsObject());
            // Must stop the test here, since looking up a missing member with d[key] is an
            // assertion failure in rapidjson.
            ASSERT_TRUE(d.HasMember(key));
            EXPECT_EQ(d[key].GetInt64(), c.shown);
            EXPECT_EQ(d[key].GetInt64(), gameTime(key)) << "state and the game agree";
        }
    }
    // Other numbers are shown as stored, negative ones too.
    perch::SettingsStore::instance().setInt("SAVE_ID_INT_DIAMOND", -3);
    // The correction applies to time keys only: with it, -3 would be shown as 4294967293.
    EXPECT_EQ(saved()["SAVE_ID_INT_DIAMOND"].GetInt64(), -3);
}

TEST_F(SavedKeysTest, SaveRefusesANegativeTime) {
    for (const char* key : {kGift, kSignIn}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(writeSavedValue(key, "1900000000"), "");
        // The last one is the smallest 64-bit integer, so it still parses as a number and is
        // refused for its sign, not for its size.
        for (const char* bad : {"-1", "-100", "-9223372036854775808"}) {
            EXPECT_EQ(writeSavedValue(key, bad), std::string(key) +
                                                     " takes seconds since the epoch (0 or "
                                                     "more), not '" +
                                                     bad + "'");
        }
        EXPECT_EQ(saved()[key].GetInt64(), 1'900'000'000) << "left as it was";
        // "-0" is accepted because the value counts, not the minus sign. The order matters too:
        // the last entry is what the two checks after the loop expect to find, and cut to 32 bits
        // it would read as 0.
        for (const char* good : {"0", "-0", "4294967296"}) {
            EXPECT_EQ(writeSavedValue(key, good), "") << good;
        }
        EXPECT_EQ(saved()[key].GetInt64(), int64_t{1} << 32);
        EXPECT_EQ(gameTime(key), int64_t{1} << 32);
    }
    // Other numbers may still be negative, to test what the game does with them.
    EXPECT_EQ(writeSavedValue("SAVE_ID_INT_DIAMOND", "-3"), "");
}

}  // namespace
