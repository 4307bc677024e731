/*
 * Checks that the game's saved values travel through SaveManage into the settings database under
 * the names of their ids, and come back unchanged after the store is closed and reopened. The
 * kSaved table drives several tests: read() and write() turn a row into a Bool or Int accessor
 * call, so one loop can treat the rows alike as plain ints. The fixture opens the store before
 * each test body. Where a test must prove that a value reached the disk, it closes the store and
 * opens the same path again before reading.
 */
#include "save/SaveManage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "engine/platform/SettingsStore.h"
#include "support/SettingsFixture.h"

using perch::SettingsStore;

namespace {

SettingsStore& store() {
    return SettingsStore::instance();
}
SaveManage& saves() {
    return *SaveManage::getInstance();
}

enum class Kind { Bool, Int };

// The saved values as the game knows them: id, its name, kind, the default callers pass, and a
// value other than the default.
struct SavedValue {
    SAVE_ID id;
    const char* name;
    Kind kind;
    int def;
    // Has to differ from def: read() falls back to def for a missing key, so an equal value would
    // let a lost write pass.
    int other;
};

// #id takes the enumerator's spelling as the expected key, so a row's name cannot drift from its
// id.
#define SAVED(id, kind, def, other) \
    { id, #id, kind, def, other }
// Row order matters, because IdsAreConsecutiveInTheirOrder compares each row's index with its id.
// The nine rows here also require PS_SAVE_ID_MAX to be 9, so a new id needs a row at the matching
// place.
const SavedValue kSaved[] = {
    SAVED(SAVE_ID_BOOL_IS_SOUND_ON, Kind::Bool, 1, 0),
    SAVED(SAVE_ID_BOOL_IS_FIRST_INSTALL, Kind::Bool, 0, 1),
    SAVED(SAVE_ID_INT_DIAMOND, Kind::Int, 0, 250),
    SAVED(SAVE_ID_INT_MOST_SCORE, Kind::Int, 0, 9876),
    SAVED(SAVE_ID_INT_LAST_GET_GIFT, Kind::Int, 0, 1700000000),
    SAVED(SAVE_ID_INT_FIGHT_BIRD, Kind::Int, 0, 3),
    SAVED(SAVE_ID_BOOL_HAD_SHARE, Kind::Bool, 0, 1),
    SAVED(SAVE_ID_BOOL_HAD_RATE, Kind::Bool, 0, 1),
    SAVED(SAVE_ID_BOOL_FIRST_ENTER_GAME, Kind::Bool, 0, 1),
};
#undef SAVED

// Bools come back as 0 or 1, so def and other in a Bool row must be 0 or 1 for the comparisons to
// hold.
int read(const SavedValue& v) {
    return v.kind == Kind::Bool ? (saves().getBoolSave(v.id, v.def != 0) ? 1 : 0)
                                : saves().getIntSave(v.id, v.def);
}

void write(const SavedValue& v, int value) {
    if (v.kind == Kind::Bool) {
        saves().setBoolSave(v.id, value != 0);
    } else {
        saves().setIntSave(v.id, value);
    }
}

class SaveManageTest : public testing_support::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a store that
        // did not open.
        ASSERT_TRUE(store().open(dbPath()));
    }
};

TEST_F(SaveManageTest, IdsAreConsecutiveInTheirOrder) {
    for (size_t i = 0; i < std::size(kSaved); ++i) {
        EXPECT_EQ(static_cast<int>(kSaved[i].id), static_cast<int>(i)) << kSaved[i].name;
    }
    EXPECT_EQ(static_cast<int>(PS_SAVE_ID_MAX), static_cast<int>(std::size(kSaved)));
}

TEST_F(SaveManageTest, EveryKeyIsTheIdsOwnName) {
    for (const auto& v : kSaved) {
        EXPECT_EQ(SaveMapping::getSaveKey(v.id), v.name);
        // The table holds C strings, so STREQ is needed to compare characters instead of pointers.
        EXPECT_STREQ(em_save_mapping[v.id], v.name);
    }
    // The end marker has an entry of its own in the table, which makes PS_SAVE_ID_MAX the last
    // valid index here, not the first bad one.
    EXPECT_EQ(SaveMapping::getSaveKey(PS_SAVE_ID_MAX), "PS_SAVE_ID_MAX");
    EXPECT_STREQ(em_save_mapping[PS_SAVE_ID_MAX], "PS_SAVE_ID_MAX");
}

// A stray id must not read past the table.
TEST_F(SaveManageTest, IdsOutsideTheTableHaveNoKey) {
    for (int bad : {-1, PS_SAVE_ID_MAX + 1, 1000}) {
        EXPECT_EQ(SaveMapping::getSaveKey(static_cast<SAVE_ID>(bad)), "") << bad;
    }
}

TEST_F(SaveManageTest, FreshInstallReadsTheDefaults) {
    for (const auto& v : kSaved) {
        EXPECT_EQ(read(v), v.def) << v.name;
        // Reading with a default must not store that default as a side effect.
        EXPECT_FALSE(store().hasKey(v.name)) << v.name;
    }
    EXPECT_TRUE(saves().getBoolSave(SAVE_ID_BOOL_IS_SOUND_ON, true));
    EXPECT_EQ(saves().getIntSave(SAVE_ID_INT_DIAMOND, 0), 0);
    EXPECT_EQ(saves().getIntSave(SAVE_ID_INT_MOST_SCORE, 0), 0);
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SaveManageTest, WrittenValuesReadBackAndPersistUnderTheirNames) {
    for (const auto& v : kSaved) {
        write(v, v.other);
        EXPECT_EQ(read(v), v.other) << v.name;
    }
    // Reopening makes the second round of reads depend on the file, not on anything held since the
    // writes.
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    for (const auto& v : kSaved) {
        EXPECT_EQ(read(v), v.other) << v.name;
        // Reads past SaveManage with the literal key and the matching type. The fallback is def,
        // so a value stored under another name shows up as a mismatch.
        const int stored = v.kind == Kind::Bool ? (store().getBool(v.name, v.def != 0) ? 1 : 0)
                                                : store().getInt(v.name, v.def);
        EXPECT_EQ(stored, v.other) << v.name;
    }
}

TEST_F(SaveManageTest, FloatPairRoundTrips) {
    // The accessor decides the type, not the INT in the id's name. 2.5 and 1.25 are exact in
    // binary, and the second id was never written, so it gives its default.
    saves().setFloatSave(SAVE_ID_INT_DIAMOND, 2.5f);
    EXPECT_FLOAT_EQ(saves().getFloatSave(SAVE_ID_INT_DIAMOND, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(saves().getFloatSave(SAVE_ID_INT_MOST_SCORE, 1.25f), 1.25f);
}

// Times are kept in full past January 2038, and what a 32-bit build stored after the wrap (a
// negative int) reads as the time it meant.
TEST_F(SaveManageTest, TimesReadTheSameBeforeAndAfter2038) {
    // 2^31 is 2147483648, one more than a signed 32-bit int can hold.
    const int64_t wrap = int64_t{1} << 31;
    struct Case {
        int64_t stored;
        int64_t meant;
    };
    // A negative value is read by adding 2^32: -wrap + 100 is -2147483548, which becomes
    // 2147483748, or wrap + 100. The last row has only zeros in its low 32 bits, so any cut to 32
    // bits would turn it into 0.
    const Case cases[] = {
        {0, 0},
        {1'700'000'000, 1'700'000'000},
        {wrap - 1, wrap - 1},
        {wrap + 100, wrap + 100},   // written in full by this build
        {-wrap, wrap},              // the 32-bit wrap itself
        {-wrap + 100, wrap + 100},  // a 32-bit build, 100 s after the wrap
        {int64_t{5} << 32, int64_t{5} << 32},
    };
    for (const auto& c : cases) {
        // Goes straight to the store because the negative rows stand for data that setTimeSave of
        // this build did not write.
        store().setInt64("SAVE_ID_INT_LAST_GET_GIFT", c.stored);
        EXPECT_EQ(saves().getTimeSave(SAVE_ID_INT_LAST_GET_GIFT), c.meant) << c.stored;
    }
    saves().setTimeSave(SAVE_ID_INT_LAST_GET_GIFT, wrap + 7);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    // The raw value is checked as well, since the getter would repair a wrapped negative number
    // and hide that the setter had cut it.
    EXPECT_EQ(store().getInt64("SAVE_ID_INT_LAST_GET_GIFT", 0), wrap + 7) << "stored in full";
    EXPECT_EQ(saves().getTimeSave(SAVE_ID_INT_LAST_GET_GIFT), wrap + 7);
    EXPECT_EQ(saves().getTimeSave(PS_SAVE_ID_MAX), 0);
}

// The end marker and stray ids read as the default and store nothing.
TEST_F(SaveManageTest, EndMarkerAndStrayIdsStoreNothing) {
    const SAVE_ID bad[] = {PS_SAVE_ID_MAX, static_cast<SAVE_ID>(-1),
                           static_cast<SAVE_ID>(PS_SAVE_ID_MAX + 1)};
    for (SAVE_ID id : bad) {
        saves().setIntSave(id, 5);
        saves().setBoolSave(id, true);
        saves().setFloatSave(id, 1.0f);
        // The default 7 differs from the 5 just written, so a write that got through would be
        // seen.
        EXPECT_EQ(saves().getIntSave(id, 7), 7);
        EXPECT_FALSE(saves().getBoolSave(id, false));
        EXPECT_FLOAT_EQ(saves().getFloatSave(id, 3.0f), 3.0f);
    }
    // The marker does have a key in the table, so a setter that only looked for a missing key
    // would store a row here.
    EXPECT_FALSE(store().hasKey("PS_SAVE_ID_MAX"));
    EXPECT_FALSE(store().hasKey(""));
}

// Rewriting the stored value still writes it: a value changed on disk behind the game's back
// (here by a second connection) is replaced, so nothing sits in a cache deciding to skip it.
TEST_F(SaveManageTest, EqualValueIsRewritten) {
    saves().setIntSave(SAVE_ID_INT_DIAMOND, 40);
    saves().setBoolSave(SAVE_ID_BOOL_HAD_RATE, true);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    // The second connection changes rows only if the setters have already committed them. A
    // transaction left open by the store would make this fail as busy.
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE settings SET value = 0 WHERE key IN "
                           "('SAVE_ID_INT_DIAMOND', 'SAVE_ID_BOOL_HAD_RATE')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The default -1 is neither 0 nor 40, so this tells a fresh read from both a missing row and a
    // remembered value.
    EXPECT_EQ(saves().getIntSave(SAVE_ID_INT_DIAMOND, -1), 0);
    saves().setIntSave(SAVE_ID_INT_DIAMOND, 40);
    saves().setBoolSave(SAVE_ID_BOOL_HAD_RATE, true);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(saves().getIntSave(SAVE_ID_INT_DIAMOND, -1), 40);
    EXPECT_TRUE(saves().getBoolSave(SAVE_ID_BOOL_HAD_RATE, false));
}

// A purchase credited just before the app is killed stays credited.
TEST_F(SaveManageTest, ValueSurvivesKillRightAfterTheSetter) {
    // Each round begins with the store closed in this process, here for the first and at the end
    // of the loop body for the next.
    store().close();
    for (int round = 0; round < 50; ++round) {
        testing_support::killRightAfterWrite(dbPath(), [round] {
            saves().setIntSave(SAVE_ID_INT_DIAMOND, 100 + round);
            saves().setBoolSave(SAVE_ID_BOOL_HAD_SHARE, round % 2 == 0);
        });
        // An ASSERT inside a helper only leaves the helper, so the test has to ask whether one
        // failed before it goes on.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(store().open(dbPath()));
        // The number changes with each round, so a leftover cannot pass: round 1 expects 101 while
        // round 0 left 100. The bool below gets the opposite of the expected value as its default,
        // so a missing row fails too.
        ASSERT_EQ(saves().getIntSave(SAVE_ID_INT_DIAMOND, -1), 100 + round) << round;
        ASSERT_EQ(saves().getBoolSave(SAVE_ID_BOOL_HAD_SHARE, round % 2 != 0), round % 2 == 0);
        store().close();
    }
}

}  // namespace
