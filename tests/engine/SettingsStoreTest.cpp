#include "engine/platform/SettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "support/FaultVfs.h"
#include "support/SettingsFixture.h"

namespace fs = std::filesystem;
using perch::SettingsStore;
using testing_support::FaultVfs;
using testing_support::filesStartingWith;
using testing_support::readBytes;
using testing_support::TempDir;
using testing_support::writeBytes;

namespace {

// Every call reaches the same instance, so an open() on one path decides what all later calls in a
// test read and write.
SettingsStore& store() {
    return SettingsStore::instance();
}

// What another connection reads from the file right now: the value of the key, or -1.
long long onDisk(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    long long value = -1;
    // A connection of its own sees only what is committed, never what the store still holds in
    // memory or in an open transaction.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                // Bools are stored as integers, so they come back as 0 or 1.
                value = sqlite3_column_int64(stmt, 0);
            }
        }
        // If the prepare failed, the handle is null, which sqlite3_finalize() accepts as nothing
        // to do.
        sqlite3_finalize(stmt);
    }
    // Called even after a failed open, because SQLite usually hands out a handle then too, and it
    // has to be released.
    sqlite3_close(db);
    return value;
}

// Pairs a writer and a checker for the same three values, so a change to what makeSavedFile()
// stores needs the same change in expectSavedValues().
class SettingsStoreTest : public testing_support::SettingsFixture {
protected:
    // A sound file holding a few values, closed again.
    void makeSavedFile() {
        ASSERT_TRUE(store().open(dbPath()));
        store().setInt("diamonds", 120);
        store().setBool("sound", false);
        store().setFloat("volume", 0.25f);
        store().close();
    }

    void expectSavedValues() {
        // Each default differs from the saved value (-1 against 120, true against false, -1.0
        // against 0.25), so a lost key fails here and cannot pass by luck.
        EXPECT_EQ(store().getInt("diamonds", -1), 120);
        EXPECT_FALSE(store().getBool("sound", true));
        EXPECT_FLOAT_EQ(store().getFloat("volume", -1.0f), 0.25f);
    }

    // Counts databases set aside, not files: a set-aside database may have "-wal" and "-shm"
    // companions under the same name, and these are skipped so that one damaged file gives one
    // entry.
    std::vector<std::string> damagedFiles() {
        std::vector<std::string> mains;
        for (const auto& name : filesStartingWith(dir.path(), "settings.db.damaged-")) {
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) {
                mains.push_back(name);
            }
        }
        return mains;
    }
};

TEST_F(SettingsStoreTest, MissingKeysGiveTheDefault) {
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(store().getInt("nothing", 7), 7);
    EXPECT_FLOAT_EQ(store().getFloat("nothing", 1.5f), 1.5f);
    EXPECT_TRUE(store().getBool("nothing", true));
    EXPECT_FALSE(store().hasKey("nothing"));
    // A missing key is an ordinary answer, not an error, so it must not log.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SettingsStoreTest, ValuesSurviveReopening) {
    makeSavedFile();
    // makeSavedFile() closed the store, so the values checked next have to come from the file.
    ASSERT_TRUE(store().open(dbPath()));
    expectSavedValues();
    EXPECT_TRUE(store().hasKey("diamonds"));
    EXPECT_EQ(store().path(), dbPath());
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SettingsStoreTest, ExtremeValuesRoundTrip) {
    ASSERT_TRUE(store().open(dbPath()));
    store().setInt("max", INT_MAX);
    store().setInt("min", INT_MIN);
    store().setFloat("inf", INFINITY);
    store().setFloat("tiny", 1e-30f);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(store().getInt("max", 0), INT_MAX);
    EXPECT_EQ(store().getInt("min", 0), INT_MIN);
    EXPECT_EQ(store().getFloat("inf", 0), INFINITY);
    // Far below 1 but still a normal float. SQLite keeps reals as 8-byte doubles, so the float
    // widens and narrows again without loss.
    EXPECT_FLOAT_EQ(store().getFloat("tiny", 0), 1e-30f);
}

// Times since the epoch pass 2^31 in 2038: the full value is kept, and what an int setter wrote
// reads the same as 64 bits.
TEST_F(SettingsStoreTest, SixtyFourBitIntsRoundTrip) {
    ASSERT_TRUE(store().open(dbPath()));
    // 2^32 has 32 zero low bits, so a read that merely cut it to an int would give 0. The clamp
    // expected below, INT_MAX, tells the two apart.
    const int64_t past2038 = int64_t{1} << 32;
    store().setInt64("later", past2038);
    store().setInt64("lowest", INT64_MIN);
    store().setInt("small", -7);
    store().setFloat("float", 2.5f);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(store().getInt64("later", 0), past2038);
    EXPECT_EQ(store().getInt("later", 0), INT_MAX) << "an int read clamps";
    EXPECT_EQ(store().getInt64("lowest", 0), INT64_MIN);
    EXPECT_EQ(store().getInt64("small", 0), -7);
    // 2.5 is a tie: rounding half away from zero gives 3, while rounding half to even would give
    // 2.
    EXPECT_EQ(store().getInt64("float", 0), 3) << "rounded to nearest, as getInt";
    EXPECT_EQ(store().getInt64("nothing", 42), 42);
}

// Keys come from callers: quotes, SQL and odd bytes must be plain keys, never SQL.
TEST_F(SettingsStoreTest, KeysAreDataNotSql) {
    // The explicit length of 10 on the "nul" key keeps its zero byte and the six letters after it;
    // built from the bare literal, the string would end after three characters.
    const std::vector<std::string> keys = {
        "",
        "it's",
        "a\"b",
        "x'); DROP TABLE settings; --",
        "%s%n",
        "\xe9\xb8\x9f",
        std::string("nul\0inside", 10),
        std::string(2000, 'k'),
    };
    ASSERT_TRUE(store().open(dbPath()));
    for (size_t i = 0; i < keys.size(); ++i) {
        // Each key gets a number of its own, 100 for the first and 107 for the last, so two keys
        // that fell together would show up as one of them holding the other's number.
        store().setInt(keys[i], static_cast<int>(i) + 100);
    }
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store().getInt(keys[i], -1), static_cast<int>(i) + 100) << "key #" << i;
    }
    // Reading "nul" as present would mean the longer key had been cut at its zero byte.
    EXPECT_FALSE(store().hasKey("nul"));
    EXPECT_TRUE(logLines().empty());
}

// One stored value and what each of the three getters must make of it. The description doubles as
// the key, so it has to be unique in the table.
struct CrossKindCase {
    const char* what;
    void (*set)(const char* key);
    int asInt;
    float asFloat;
    bool asBool;
};

TEST_F(SettingsStoreTest, ReadingAnotherKindConverts) {
    // Numbers round to the nearest int (2.6 to 3, -2.4 to -2) and clamp at its limits (1e20 to
    // INT_MAX). A bool is true for anything but zero, so -3 reads as true. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    const CrossKindCase cases[] = {
        {"int 5", [](const char* k) { store().setInt(k, 5); }, 5, 5.0f, true},
        {"int 0", [](const char* k) { store().setInt(k, 0); }, 0, 0.0f, false},
        {"int -3", [](const char* k) { store().setInt(k, -3); }, -3, -3.0f, true},
        {"bool true", [](const char* k) { store().setBool(k, true); }, 1, 1.0f, true},
        {"bool false", [](const char* k) { store().setBool(k, false); }, 0, 0.0f, false},
        {"float 2.6", [](const char* k) { store().setFloat(k, 2.6f); }, 3, 2.6f, true},
        {"float -2.4", [](const char* k) { store().setFloat(k, -2.4f); }, -2, -2.4f, true},
        {"float 0", [](const char* k) { store().setFloat(k, 0.0f); }, 0, 0.0f, false},
        {"float 1e20", [](const char* k) { store().setFloat(k, 1e20f); }, INT_MAX, 1e20f, true},
        {"float -1e20", [](const char* k) { store().setFloat(k, -1e20f); }, INT_MIN, -1e20f, true},
    };
    ASSERT_TRUE(store().open(dbPath()));
    for (const auto& c : cases) {
        c.set(c.what);
    }
    // Once from the file as it was written, once more after reopening.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            EXPECT_EQ(store().getInt(c.what, 77), c.asInt) << c.what;
            EXPECT_FLOAT_EQ(store().getFloat(c.what, 77.0f), c.asFloat) << c.what;
            // The default is the opposite of the expected bool, so falling back to it always
            // fails. For the numbers, 77 is a result no case expects.
            EXPECT_EQ(store().getBool(c.what, !c.asBool), c.asBool) << c.what;
        }
        store().close();
        ASSERT_TRUE(store().open(dbPath()));
    }
}

TEST_F(SettingsStoreTest, NanStaysInMemoryWithOneLogLine) {
    ASSERT_TRUE(store().open(dbPath()));
    // Gives the file a value for "f" before the NaN arrives, to show at the end that the NaN did
    // not replace it.
    store().setFloat("f", 1.0f);
    store().setFloat("f", NAN);
    store().setFloat("g", NAN);
    store().flush();
    EXPECT_TRUE(std::isnan(store().getFloat("f", 0)));
    // NaN has no integer form, so an int read falls back to the caller's default even though the
    // key is held in memory.
    EXPECT_EQ(store().getInt("f", 9), 9);
    // Two keys took a NaN and a flush followed, yet only one line may appear.
    EXPECT_EQ(logLines().size(), 1u);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    // SQLite turns a bound NaN into NULL, so it has no stored form of its own. The last real
    // value, 1.0, stays in the file and comes back.
    EXPECT_FLOAT_EQ(store().getFloat("f", 0), 1.0f);
}

TEST_F(SettingsStoreTest, OpenSwitchesFiles) {
    ASSERT_TRUE(store().open(dir.file("a.db")));
    store().setInt("k", 1);
    // No close() in between: opening another path must finish with the first file by itself. "k"
    // is then 0 in b.db and again 1 in a.db, so neither file sees the other's values.
    ASSERT_TRUE(store().open(dir.file("b.db")));
    EXPECT_EQ(store().getInt("k", 0), 0);
    store().setInt("k", 2);
    ASSERT_TRUE(store().open(dir.file("a.db")));
    EXPECT_EQ(store().getInt("k", 0), 1);
    EXPECT_EQ(store().path(), dir.file("a.db"));
}

TEST_F(SettingsStoreTest, EmptyPathRunsInMemory) {
    // False means there is no file behind the store, not that it is unusable: setters and getters
    // go on working in memory.
    EXPECT_FALSE(store().open(""));
    store().setInt("k", 1);
    EXPECT_EQ(store().getInt("k", 0), 1);
    EXPECT_FALSE(store().isPersistent());
    EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(SettingsStoreTest, FirstUseOpensTheDataFolderFile) {
    perch::FileUtils::instance().setWritablePath(dir.path());
    // Nothing has been opened yet, and asking for the path must not open anything. The setter
    // below is the first use.
    EXPECT_TRUE(store().path().empty());
    store().setInt("k", 4);
    // Cleared after the first use and before the check, which shows that the path was settled when
    // the setter ran. It also keeps this process-wide setting from leaking into later tests.
    perch::FileUtils::instance().setWritablePath("");
    EXPECT_EQ(store().path(), dir.path() + "/settings.db");
    EXPECT_TRUE(store().isPersistent());
    EXPECT_TRUE(fs::exists(dir.file("settings.db")));
    store().close();
    ASSERT_TRUE(store().open(dir.file("settings.db")));
    EXPECT_EQ(store().getInt("k", 0), 4);
}

// A data folder that cannot be made or written: one line naming it, and the run plays on from
// memory. Root ignores folder permissions, so under root this runs as an unprivileged child.
TEST_F(SettingsStoreTest, ADataFolderThatCannotBeWrittenIsOneLineAndTheRunKeepsItsValues) {
    for (const std::string& sub : {std::string("locked"), std::string("locked/deeper")}) {
        ASSERT_TRUE(fs::create_directories(dir.file("locked"))) << sub;
        testing_support::runUnprivileged(dir.path(), [&] {
            ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0555), 0);
            perch::FileUtils::instance().setWritablePath(dir.file(sub));
            store().setInt("k", 9);
            EXPECT_EQ(store().getInt("k", 0), 9);
            EXPECT_FALSE(store().isPersistent());
            perch::FileUtils::instance().setWritablePath("");
            store().close();
            ::chmod(dir.file("locked").c_str(), 0755);
            ASSERT_EQ(logLines().size(), 1u) << sub;
            EXPECT_NE(logLines()[0].find("the data folder " + dir.file(sub) + " cannot be written"),
                      std::string::npos)
                << logLines()[0];
            EXPECT_NE(logLines()[0].find("kept in memory"), std::string::npos) << logLines()[0];
        });
        clearLog();
        fs::remove_all(dir.file("locked"));
    }
}

TEST_F(SettingsStoreTest, FileUsesWalAndItsDocumentedTable) {
    ASSERT_TRUE(store().open(dbPath()));
    store().setBool("b", true);
    store().setFloat("f", 0.5f);
    store().setInt("i", 3);
    sqlite3* db = nullptr;
    // A second, read-only connection while the store still has the file open: it sees just what
    // has been committed, including what is still in the WAL.
    ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // typeof() reports how SQLite holds the value. A bool is an integer there just like an int, so
    // only the kind column tells them apart.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, kind, typeof(value) FROM settings ORDER BY key",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) +
                       " " + reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    }
    // The handle is reused for the next query, so it must be finalized first. An unfinalized
    // statement would also make sqlite3_close() refuse to close.
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"b bool integer", "f float real", "i int integer"}));
}

// An equal value is written again: a value changed behind the store's back is overwritten.
TEST_F(SettingsStoreTest, EqualValueIsWrittenAgain) {
    ASSERT_TRUE(store().open(dbPath()));
    store().setInt("k", 5);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE settings SET value = 9 WHERE key = 'k'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    EXPECT_EQ(store().getInt("k", 0), 9);  // no cache in between
    // The same 5 the store wrote before the outside change. Skipping a write because the value
    // looks unchanged would leave 9 in the file.
    store().setInt("k", 5);
    sqlite3_close(db);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(store().getInt("k", 0), 5);
}

// The player may kill the app the moment a setter returns; the value must already be on disk.
TEST_F(SettingsStoreTest, WriteSurvivesKillRightAfterSetter) {
    constexpr int kRounds = 60;
    // The values change with the round, so one left over from the round before is noticed: round 3
    // writes 3.5, true and 22, while round 2 wrote 2.5, false and 15.
    for (int round = 0; round < kRounds; ++round) {
        testing_support::killRightAfterWrite(dbPath(), [round] {
            store().setFloat("f", static_cast<float>(round) + 0.5f);
            store().setBool("b", round % 2 == 1);
            store().setInt("i", round * 7 + 1);
        });
        // A fatal failure inside a helper only returns from that helper, so it has to be asked for
        // here to end the loop.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(store().open(dbPath()));
        ASSERT_EQ(store().getInt("i", -1), round * 7 + 1) << "round " << round;
        // The default is the opposite of what this round wrote, so a missing key cannot pass.
        ASSERT_EQ(store().getBool("b", round % 2 == 0), round % 2 == 1) << "round " << round;
        ASSERT_FLOAT_EQ(store().getFloat("f", -1), static_cast<float>(round) + 0.5f);
        store().close();  // never carried across fork()
    }
    EXPECT_TRUE(logLines().empty());
}

// A kill only loses what the OS had not written yet, which a test cannot see: count the syncs
// instead. Every setter reaches the disk on its own, so each costs exactly one.
TEST_F(SettingsStoreTest, EverySetterSyncsItsValue) {
    // Created before open(), because a SQLite connection keeps using the VFS it was opened with.
    // The close at the end comes before this object goes away.
    FaultVfs vfs;
    ASSERT_TRUE(store().open(dbPath()));
    store().setInt("warm", 1);  // the first write also creates the WAL
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"int", [] { store().setInt("i", 3); }},
        {"int64", [] { store().setInt64("t", int64_t{1} << 40); }},
        {"bool", [] { store().setBool("b", true); }},
        {"float", [] { store().setFloat("f", 0.5f); }},
    };
    for (const auto& [name, set] : setters) {
        // Counts by difference, so syncs from opening and from earlier setters do not matter.
        const int before = vfs.syncs;
        set();
        EXPECT_EQ(vfs.syncs - before, 1) << name;
    }
    const int before = vfs.syncs;
    store().transaction([] {
        store().setInt("a", 1);
        store().setInt("b", 2);
    });
    EXPECT_EQ(vfs.syncs - before, 1) << "a transaction is one write";
    store().close();
}

// ---- damaged files -------------------------------------------------------------------------

// Multi-page file so corruption can hit pages past the header.
std::string soundFileBytes(const std::string& path) {
    EXPECT_TRUE(store().open(path));
    // 400 keys of about 45 bytes each come to some 18 KB before any overhead, which is more than
    // four pages of 4096 bytes.
    for (int i = 0; i < 400; ++i) {
        store().setInt("key-" + std::to_string(i) + std::string(40, 'x'), i);
    }
    // Closing the last connection moves the WAL into the main file. Without it, the bytes read
    // next could lack much of what was just written.
    store().close();
    return readBytes(path);
}

// Swaps the first two cell pointers of the first leaf page of the settings table.
std::string swapFirstLeafCells(const std::string& s) {
    constexpr size_t kPage = 4096;
    std::string d = s;
    // Starts at the second page: the first one begins with the 100-byte file header, so its page
    // header is not at the offsets used here.
    for (size_t page = kPage; page + kPage <= d.size(); page += kPage) {
        const auto type = static_cast<unsigned char>(d[page]);
        // The number of cells is a two-byte big-endian value at offset 3 of the page header.
        const unsigned cells = (static_cast<unsigned char>(d[page + 3]) << 8) |
                               static_cast<unsigned char>(d[page + 4]);
        if (type == 10 && cells >= 2) {  // leaf page of a key-ordered (WITHOUT ROWID) table
            // On a leaf page the cell pointers start at offset 8, two bytes each, so bytes 8-9
            // trade places with 10-11. The cells themselves stay intact and readable; only their
            // order is wrong.
            std::swap(d[page + 8], d[page + 10]);
            std::swap(d[page + 9], d[page + 11]);
            return d;
        }
    }
    // Does not stop the test; the unchanged copy is returned, and the failure is already recorded.
    ADD_FAILURE() << "no leaf page found";
    return d;
}

// Turns the bytes of a sound file into the whole contents of a damaged one. A case may ignore its
// input and make up a file from nothing.
struct DamageCase {
    const char* name;
    std::string (*make)(const std::string& sound);
};

// The cuts are chosen by the file format: 100 bytes is exactly the file header, 40 ends inside it,
// and 4096 keeps one full page. Half of a whole number of pages plus 123 never falls on a page
// boundary.
const DamageCase kDamage[] = {
    {"garbage", [](const std::string&) { return std::string(5000, '\x5a'); }},
    {"text", [](const std::string&) { return std::string("diamonds=120\nsound=on\n"); }},
    {"header only", [](const std::string& s) { return s.substr(0, 100); }},
    {"header cut short", [](const std::string& s) { return s.substr(0, 40); }},
    {"truncated to one page", [](const std::string& s) { return s.substr(0, 4096); }},
    {"truncated mid page", [](const std::string& s) { return s.substr(0, s.size() / 2 + 123); }},
    {"corrupt pages",
     [](const std::string& s) {
         std::string d = s;
         // Changes every seventh byte from the second page on. The first page, with the header and
         // the schema, stays whole, so the file still looks like a proper database when it is
         // opened.
         for (size_t i = 4096; i < d.size(); i += 7) {
             d[i] = static_cast<char>(0xA5 ^ (i & 0xff));
         }
         return d;
     }},
    // Damage that ordinary reads do not notice; only the integrity check does.
    {"keys out of order", [](const std::string& s) { return swapFirstLeafCells(s); }},
    {"freelist count wrong",
     [](const std::string& s) {
         std::string d = s;
         d[39] = 3;  // big-endian count of free pages at offset 36; the file has none
         return d;
     }},
    {"corrupt schema page",
     [](const std::string& s) {
         std::string d = s;
         // Begins right after the 100-byte header, so the file is still recognised as SQLite while
         // the schema table on the rest of the first page is ruined.
         for (size_t i = 100; i < 4096; ++i) {
             d[i] = static_cast<char>(i * 31);
         }
         return d;
     }},
};

TEST_F(SettingsStoreTest, DamagedFileIsSetAsideAndPlayStartsFresh) {
    const std::string sound = soundFileBytes(dir.file("sound.db"));
    ASSERT_GT(sound.size(), 3 * 4096u);
    for (const auto& c : kDamage) {
        SCOPED_TRACE(c.name);
        TempDir caseDir;
        const std::string path = caseDir.file("settings.db");
        const std::string bytes = c.make(sound);
        writeBytes(path, bytes);
        // A write-ahead log left by the damaged file: replayed into the fresh one, it would
        // bring the damage back.
        const std::string wal = std::string("old log of ") + c.name;
        writeBytes(path + "-wal", wal);
        clearLog();

        EXPECT_TRUE(store().open(path));
        // Gone, or salvaged with its own value.
        const int value = store().getInt("key-1" + std::string(40, 'x'), -1);
        EXPECT_TRUE(value == -1 || value == 1) << value;
        EXPECT_TRUE(store().isPersistent());
        ASSERT_EQ(logLines().size(), 1u);
        EXPECT_NE(logLines()[0].find("damaged"), std::string::npos) << logLines()[0];
        EXPECT_EQ(logLines()[0].find('\n'), std::string::npos) << logLines()[0];

        std::vector<std::string> aside;
        for (const auto& name : filesStartingWith(caseDir.path(), "settings.db.damaged-")) {
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) {
                aside.push_back(name);
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(logLines()[0].find(aside[0]), std::string::npos) << logLines()[0];
        EXPECT_TRUE(readBytes(caseDir.file(aside[0])) == bytes)
            << "the old file must be kept whole";
        EXPECT_EQ(readBytes(caseDir.file(aside[0] + "-wal")), wal) << "its log goes with it";

        store().setInt("fresh", 3);
        store().close();
        ASSERT_TRUE(store().open(path));
        EXPECT_EQ(store().getInt("fresh", 0), 3);
        store().close();
        EXPECT_TRUE(readBytes(caseDir.file(aside[0])) == bytes);
        EXPECT_EQ(logLines().size(), 1u);
    }
}

// A foreign database with a table of our name but not our shape is set aside too.
TEST_F(SettingsStoreTest, ForeignTableLayoutIsSetAside) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings (a, b); INSERT INTO settings VALUES (1, 2)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Read after sqlite3_close(), once the other connection has finished with the file.
    const std::string bytes = readBytes(dbPath());
    EXPECT_TRUE(store().open(dbPath()));
    ASSERT_EQ(damagedFiles().size(), 1u);
    EXPECT_TRUE(readBytes(dir.file(damagedFiles()[0])) == bytes);
    store().setInt("k", 1);
    EXPECT_EQ(store().getInt("k", 0), 1);
    EXPECT_EQ(logLines().size(), 1u);
}

// Anything in the file beyond our one table is not ours: a trigger that wipes every row would make
// each write "succeed" and keep nothing. Such a file is set aside like any damaged one.
TEST_F(SettingsStoreTest, ForeignSchemaObjectsAreSetAside) {
    const char* extras[] = {
        "CREATE TRIGGER wipe AFTER INSERT ON settings BEGIN DELETE FROM settings; END;"
        "CREATE TRIGGER wipe2 AFTER UPDATE ON settings BEGIN DELETE FROM settings; END",
        "CREATE TABLE other (x)",
        "CREATE VIEW shadow AS SELECT key FROM settings",
        "CREATE INDEX by_kind ON settings (kind)",
        "DROP TABLE settings; CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT "
        "NULL, value NOT NULL)",
        // Rows without end in place of the table: nothing may read them for salvage.
        "DROP TABLE settings; CREATE VIEW settings (key, kind, value) AS WITH RECURSIVE c(x) AS "
        "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT 'k' || x, 'int', x FROM c",
    };
    for (const char* extra : extras) {
        SCOPED_TRACE(extra);
        TempDir caseDir;
        const std::string path = caseDir.file("settings.db");
        ASSERT_TRUE(store().open(path));
        store().setInt("diamonds", 120);
        store().close();
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, extra, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        const std::string bytes = readBytes(path);
        clearLog();

        EXPECT_TRUE(store().open(path));
        ASSERT_EQ(logLines().size(), 1u);
        EXPECT_NE(logLines()[0].find("damaged"), std::string::npos) << logLines()[0];
        std::vector<std::string> aside;
        for (const auto& name : filesStartingWith(caseDir.path(), "settings.db.damaged-")) {
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) {
                aside.push_back(name);
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(readBytes(caseDir.file(aside[0])) == bytes);
        // The fresh file keeps what is written.
        store().setInt("diamonds", 7);
        store().setInt("score", 30);
        store().close();
        ASSERT_TRUE(store().open(path));
        EXPECT_EQ(store().getInt("diamonds", -1), 7);
        EXPECT_EQ(store().getInt("score", -1), 30);
        store().close();
        EXPECT_EQ(logLines().size(), 1u);
    }
}

// Damage found again and again (even within one second) never replaces an earlier copy.
TEST_F(SettingsStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
    std::vector<std::string> written;
    for (int i = 0; i < 4; ++i) {
        written.push_back("not a database, take " + std::to_string(i) + std::string(600, '#'));
        // Overwrites the fresh database that the previous round left at this path, so each round
        // starts with a damaged file again.
        writeBytes(dbPath(), written.back());
        // A stray companion left beside the damaged file goes aside with it.
        writeBytes(dbPath() + "-wal", "stale wal " + std::to_string(i));
        EXPECT_TRUE(store().open(dbPath()));
        // Releases the file, so the next round does not write over one that is in use.
        store().close();
    }
    const auto aside = damagedFiles();
    ASSERT_EQ(aside.size(), written.size());
    std::vector<std::string> kept;
    std::vector<std::string> wals;
    for (const auto& name : aside) {
        kept.push_back(readBytes(dir.file(name)));
        // The companion must carry the full name of its copy plus "-wal"; under another name
        // SQLite would not take the two as belonging together.
        wals.push_back(readBytes(dir.file(name + "-wal")));
    }
    // The order of the names says nothing about the order of the rounds, so the contents are
    // sorted. `written` is in order already, since its texts differ first in the digits 0 to 3.
    std::sort(kept.begin(), kept.end());
    std::sort(wals.begin(), wals.end());
    EXPECT_EQ(kept, written);
    EXPECT_EQ(wals, (std::vector<std::string>{"stale wal 0", "stale wal 1", "stale wal 2",
                                              "stale wal 3"}));
    EXPECT_EQ(logLines().size(), written.size());
}

// Root ignores folder permissions, so under root this runs as an unprivileged child.
TEST_F(SettingsStoreTest, DamagedFileThatCannotBeMovedKeepsTheRunInMemory) {
    writeBytes(dbPath(), std::string(3000, 'z'));
    testing_support::runUnprivileged(dir.path(), [&] {
        // Without write permission on the folder nothing in it can be renamed, while the file
        // itself can still be read and found damaged.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        EXPECT_FALSE(store().open(dbPath()));
        store().setInt("k", 2);
        EXPECT_EQ(store().getInt("k", 0), 2);
        store().close();
        ::chmod(dir.path().c_str(), 0755);
        // Counted inside the lambda, because log lines gathered in a child process never reach the
        // parent.
        EXPECT_EQ(logLines().size(), 1u);
    });
    // The damaged bytes are still under their own name: no fresh file may take the place of one
    // that could not be moved away.
    EXPECT_EQ(readBytes(dbPath()), std::string(3000, 'z'));
    EXPECT_TRUE(damagedFiles().empty());
}

// ---- files out of reach: unreadable, read-only -----------------------------------------------

// What stands in the way, set up on a sound file holding the saved values; `undo` clears it.
// Real permissions do not bite for root, so each has a simulated twin that does.
struct ReachCase {
    const char* name;
    // True when the obstacle comes from the FaultVfs and the case runs in this process; false when
    // it comes from file modes.
    bool simulated;
    bool readable;  // whether the run can still start from the saved values
    // Both functions get the folder, the file and the VFS, so that one signature fits every kind
    // of obstacle. A case uses only the one it needs.
    void (*make)(const std::string& dir, const std::string& db, FaultVfs& vfs);
    void (*undo)(const std::string& dir, const std::string& db, FaultVfs& vfs);
};

// The read-only folder counts as out of reach although the file keeps its write permission: a WAL
// database needs its "-wal" and "-shm" files beside it, and these cannot be created there.
const ReachCase kOutOfReach[] = {
    {"PermissionDenied", false, false,
     [](const std::string&, const std::string& db, FaultVfs&) { ::chmod(db.c_str(), 0); },
     [](const std::string&, const std::string& db, FaultVfs&) { ::chmod(db.c_str(), 0644); }},
    {"OpenDenied", true, false,
     [](const std::string&, const std::string&, FaultVfs& v) { v.denyOpen = true; },
     [](const std::string&, const std::string&, FaultVfs& v) { v.denyOpen = false; }},
    {"ReadOnlyFile", false, true,
     [](const std::string&, const std::string& db, FaultVfs&) { ::chmod(db.c_str(), 0444); },
     [](const std::string&, const std::string& db, FaultVfs&) { ::chmod(db.c_str(), 0644); }},
    {"ReadOnlyFolder", false, true,
     [](const std::string& d, const std::string&, FaultVfs&) { ::chmod(d.c_str(), 0555); },
     [](const std::string& d, const std::string&, FaultVfs&) { ::chmod(d.c_str(), 0755); }},
    {"OpenedReadOnly", true, true,
     [](const std::string&, const std::string&, FaultVfs& v) { v.readOnlyFiles = true; },
     [](const std::string&, const std::string&, FaultVfs& v) { v.readOnlyFiles = false; }},
    // A full disk: the file reads, but SQLite cannot even set up its WAL index to open it.
    {"DiskFull", true, true,
     [](const std::string&, const std::string&, FaultVfs& v) { v.writeError = SQLITE_FULL; },
     [](const std::string&, const std::string&, FaultVfs& v) { v.writeError = 0; }},
};

// GoogleTest finds this by its argument type, so it must stay in the namespace of ReachCase.
// Without it, a failure would print the raw bytes of the struct.
void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsOutOfReachTest : public SettingsStoreTest,
                               public ::testing::WithParamInterface<ReachCase> {};

// The session stays consistent in memory, the file stays where it is, untouched and usable
// once the obstacle is gone, and exactly one line is logged.
TEST_P(SettingsOutOfReachTest, FileIsLeftAloneAndTheRunKeepsItsValuesInMemory) {
    const ReachCase& c = GetParam();
    makeSavedFile();
    const std::string before = readBytes(dbPath());
    clearLog();
    auto run = [&] {
        FaultVfs vfs;
        c.make(dir.path(), dbPath(), vfs);
        EXPECT_FALSE(store().open(dbPath()));
        EXPECT_FALSE(store().isPersistent());
        if (c.readable) {
            expectSavedValues();
        } else {
            EXPECT_EQ(store().getInt("diamonds", -1), -1);
        }
        store().setInt("diamonds", 5);
        store().setBool("new", true);
        store().flush();
        EXPECT_EQ(store().getInt("diamonds", -1), 5);
        EXPECT_TRUE(store().getBool("new", false));
        store().close();
        c.undo(dir.path(), dbPath(), vfs);
        // A full disk may clear during the run, so the file is tried until the end, and then
        // the changes it never took are named.
        const bool triedToTheEnd = std::string(c.name) == "DiskFull";
        ASSERT_EQ(logLines().size(), triedToTheEnd ? 2u : 1u)
            << ::testing::PrintToString(logLines());
        EXPECT_NE(logLines()[0].find(dbPath()), std::string::npos) << logLines()[0];
    };
    if (c.simulated) {
        run();
    } else {
        // Real permissions: root ignores them, so under root they bind an unprivileged child.
        testing_support::runUnprivileged(dir.path(), run);
    }
    clearLog();
    EXPECT_TRUE(damagedFiles().empty());
    EXPECT_TRUE(readBytes(dbPath()) == before) << "the file must be left untouched";
    ASSERT_TRUE(store().open(dbPath()));
    expectSavedValues();
    EXPECT_FALSE(store().hasKey("new"));
    store().setInt("after", 1);  // nothing left behind blocks writing later
    EXPECT_TRUE(logLines().empty());
}

// The case names become part of the test names, so they must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Settings, SettingsOutOfReachTest, ::testing::ValuesIn(kOutOfReach),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsStoreTest, FolderInPlaceOfTheFileIsLeftAlone) {
    fs::create_directory(dbPath());
    writeBytes(dbPath() + "/keep", "mine");
    // A folder cannot be opened as a database, but it is not a damaged file either, so it must not
    // be moved aside.
    EXPECT_FALSE(store().open(dbPath()));
    store().setInt("k", 8);
    EXPECT_EQ(store().getInt("k", 0), 8);
    store().close();
    EXPECT_EQ(readBytes(dbPath() + "/keep"), "mine");
    EXPECT_EQ(logLines().size(), 1u);
}

// ---- writes that fail -----------------------------------------------------------------------

TEST_F(SettingsStoreTest, FailedWritesStayInMemoryAndReachTheDiskLater) {
    const int kinds[] = {SQLITE_FULL, SQLITE_IOERR_WRITE};
    for (int kind : kinds)
        for (const bool closeOnly : {false, true}) {
            // With space again, what waited reaches the disk with the next write, or at close.
            SCOPED_TRACE(kind);
            SCOPED_TRACE(closeOnly ? "written at close" : "written with the next value");
            TempDir caseDir;
            const std::string path = caseDir.file("settings.db");
            clearLog();
            {
                // The block ends before the file is opened again, so the check afterwards does not
                // go through the faulty VFS.
                FaultVfs vfs;
                ASSERT_TRUE(store().open(path));
                // Written while the disk still works, so the file holds 10 and the failures that
                // follow have an older value to leave behind.
                store().setInt("diamonds", 10);
                vfs.writeError = kind;
                // The last pass has i = 19, which leaves diamonds at 11 + 19 = 30 and flag false.
                // The earlier values are overtaken in memory and need not reach the disk.
                for (int i = 0; i < 20; ++i) {
                    store().setInt("diamonds", 11 + i);
                    store().setBool("flag", i % 2 == 0);
                    store().flush();
                }
                EXPECT_EQ(store().getInt("diamonds", -1), 30);
                EXPECT_FALSE(store().getBool("flag", true));
                EXPECT_EQ(logLines().size(), 1u) << "one line per kind of failure, not per write";
                vfs.writeError = 0;
                if (!closeOnly) {
                    // A new key, so the waiting diamonds and flag have to be carried along by a
                    // write that is not about them.
                    store().setInt("score", 4);
                    store().flush();
                }
                store().close();
            }
            ASSERT_TRUE(store().open(path));
            EXPECT_EQ(store().getInt("diamonds", -1), 30);
            EXPECT_FALSE(store().getBool("flag", true));
            // In the close-only run nobody set the score, so -1 confirms that the two variants
            // really took different paths.
            EXPECT_EQ(store().getInt("score", -1), closeOnly ? -1 : 4);
            store().close();
            EXPECT_EQ(logLines().size(), 1u);
        }
}

TEST_F(SettingsStoreTest, EachKindOfWriteFailureIsLoggedOnce) {
    FaultVfs vfs;
    ASSERT_TRUE(store().open(dbPath()));
    for (int kind : {SQLITE_FULL, SQLITE_IOERR_WRITE, SQLITE_FULL, SQLITE_IOERR_WRITE}) {
        vfs.writeError = kind;
        store().setInt("k", kind);
    }
    store().close();
    // And at close, one more: what is lost.
    ASSERT_EQ(logLines().size(), 3u);
    EXPECT_NE(logLines()[2].find("could not be saved"), std::string::npos) << logLines()[2];
}

TEST_F(SettingsStoreTest, FullDiskAtFirstLaunchRunsInMemory) {
    {
        FaultVfs vfs;
        vfs.writeError = SQLITE_FULL;
        EXPECT_FALSE(store().open(dbPath()));
        store().setInt("k", 6);
        EXPECT_EQ(store().getInt("k", 0), 6);
        store().close();
    }
    ASSERT_EQ(logLines().size(), 2u);
    EXPECT_NE(logLines()[0].find("the disk is full"), std::string::npos) << logLines()[0];
    EXPECT_NE(logLines()[1].find("are lost: k"), std::string::npos) << logLines()[1];
    EXPECT_TRUE(damagedFiles().empty());
}

// A full disk at launch, freed during the run: the next write finds room and stores everything
// the run kept in memory, the values read at launch with it.
TEST_F(SettingsStoreTest, FullDiskAtLaunchIsTriedAgainAtTheNextWrite) {
    makeSavedFile();
    clearLog();
    {
        FaultVfs vfs;
        vfs.writeError = SQLITE_FULL;
        EXPECT_FALSE(store().open(dbPath()));
        ASSERT_EQ(logLines().size(), 1u);
        EXPECT_NE(logLines()[0].find("the disk is full"), std::string::npos) << logLines()[0];
        expectSavedValues();
        store().setInt("diamonds", 130);
        EXPECT_FALSE(store().isPersistent());
        vfs.writeError = 0;
        store().setInt("score", 9);
        EXPECT_TRUE(store().isPersistent()) << "room again";
        ASSERT_EQ(logLines().size(), 2u);
        EXPECT_NE(logLines()[1].find("can be written again"), std::string::npos) << logLines()[1];
    }
    // Another program reads the file as it is now.
    EXPECT_EQ(onDisk(dbPath(), "diamonds"), 130);
    EXPECT_EQ(onDisk(dbPath(), "score"), 9);
    store().close();
    ASSERT_TRUE(store().open(dbPath()));
    EXPECT_EQ(store().getInt("diamonds", -1), 130);
    EXPECT_EQ(store().getInt("score", -1), 9);
    EXPECT_FALSE(store().getBool("sound", true));
    EXPECT_FLOAT_EQ(store().getFloat("volume", -1.0f), 0.25f);
    EXPECT_EQ(logLines().size(), 2u);
}

// Another program holds the write lock from before the changes: let go before the game closes,
// what waited is stored at close; held until after, the changes are lost, and the log says
// which.
TEST_F(SettingsStoreTest, ALockHeldByAnotherProgram) {
    for (const bool letGoBeforeClose : {true, false}) {
        SCOPED_TRACE(letGoBeforeClose ? "let go before close" : "held through close");
        makeSavedFile();
        ASSERT_TRUE(store().open(dbPath()));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto letGo = [&] {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        };
        clearLog();
        store().setInt("diamonds", 500);
        store().setBool("sound", true);
        EXPECT_EQ(store().getInt("diamonds", -1), 500) << "kept for the run";
        if (letGoBeforeClose) {
            letGo();
        }
        store().close();
        if (!letGoBeforeClose) {
            letGo();
        }
        ASSERT_TRUE(store().open(dbPath()));
        if (letGoBeforeClose) {
            EXPECT_EQ(logLines().size(), 1u) << ::testing::PrintToString(logLines());
            EXPECT_EQ(store().getInt("diamonds", -1), 500);
            EXPECT_TRUE(store().getBool("sound", false));
        } else {
            ASSERT_EQ(logLines().size(), 2u) << ::testing::PrintToString(logLines());
            const std::string& last = logLines()[1];
            EXPECT_NE(last.find("2 change(s) could not be saved"), std::string::npos) << last;
            EXPECT_NE(last.find("database is locked"), std::string::npos) << last;
            EXPECT_NE(last.find("diamonds, sound"), std::string::npos) << last;
            expectSavedValues();
        }
        store().close();
    }
}

// Twelve bytes of garbage just after the file's header (the schema page's own header): the
// rows behind it are still the player's, and come back.
TEST_F(SettingsStoreTest, ReadableRowsOfADamagedFileAreKept) {
    makeSavedFile();
    std::string bytes = readBytes(dbPath());
    for (size_t i = 100; i < 112; ++i) {
        bytes[i] = static_cast<char>(0xC3 ^ i);
    }
    writeBytes(dbPath(), bytes);
    EXPECT_TRUE(store().open(dbPath()));
    expectSavedValues();
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("kept the 3 value(s) that could still be read (diamonds, "
                                 "sound, volume)"),
              std::string::npos)
        << logLines()[0];
    ASSERT_EQ(damagedFiles().size(), 1u);
    EXPECT_TRUE(readBytes(dir.file(damagedFiles()[0])) == bytes) << "kept whole";
    // In the fresh file now, with their kinds.
    store().close();
    EXPECT_EQ(onDisk(dbPath(), "diamonds"), 120);
    ASSERT_TRUE(store().open(dbPath()));
    expectSavedValues();
    EXPECT_EQ(logLines().size(), 1u);
}

}  // namespace

// ---- values written together -----------------------------------------------------------------

TEST_F(SettingsStoreTest, ATransactionReachesTheDiskAllAtOnce) {
    ASSERT_TRUE(store().open(dbPath()));
    // Gives both keys an old value on disk, so the checks inside the transaction can tell "not yet
    // written" from "missing".
    store().setInt("diamonds", 5);
    store().setBool("rated", false);
    store().transaction([&] {
        store().setInt("diamonds", 15);
        EXPECT_EQ(store().getInt("diamonds", -1), 15) << "reads inside see the new value";
        store().transaction([&] { store().setInt("score", 3); });
        EXPECT_EQ(onDisk(dbPath(), "score"), -1) << "an inner transaction joins the outer one";
        store().setBool("rated", true);
        // A flush inside a transaction must not commit early; the next two checks find the old 5
        // and 0.
        store().flush();
        EXPECT_EQ(onDisk(dbPath(), "diamonds"), 5) << "nothing on disk before the end";
        EXPECT_EQ(onDisk(dbPath(), "rated"), 0);
    });
    EXPECT_EQ(onDisk(dbPath(), "diamonds"), 15);
    EXPECT_EQ(onDisk(dbPath(), "rated"), 1);
    EXPECT_EQ(onDisk(dbPath(), "score"), 3);
    store().close();
    EXPECT_TRUE(logLines().empty());
}

TEST_F(SettingsStoreTest, AFailedTransactionWaitsInMemoryAndLaterReachesTheDiskWhole) {
    FaultVfs vfs;
    ASSERT_TRUE(store().open(dbPath()));
    store().setInt("diamonds", 5);
    vfs.writeError = SQLITE_FULL;
    store().transaction([&] {
        store().setInt("diamonds", 15);
        store().setBool("rated", true);
    });
    EXPECT_EQ(store().getInt("diamonds", -1), 15) << "the run goes on with the new values";
    EXPECT_TRUE(store().getBool("rated", false));
    EXPECT_EQ(logLines().size(), 1u);
    vfs.writeError = 0;
    // Clearing the error writes nothing by itself. The old value stays until flush() tries again,
    // and then both appear together.
    EXPECT_EQ(onDisk(dbPath(), "diamonds"), 5);
    EXPECT_EQ(onDisk(dbPath(), "rated"), -1) << "neither without the other";
    store().flush();
    EXPECT_EQ(onDisk(dbPath(), "diamonds"), 15);
    EXPECT_EQ(onDisk(dbPath(), "rated"), 1);
    store().close();
}

// Killed between the two setters of a pair, the program leaves neither on disk; killed right
// after, both.
TEST_F(SettingsStoreTest, AKillInsideATransactionStoresNoneOfIt) {
    ASSERT_TRUE(store().open(dbPath()));
    store().setInt("diamonds", 5);
    // Closed before the fork, because a SQLite connection must not be carried into a child
    // process. The child opens its own.
    store().close();
    // The order matters: the killed-inside pass must find 5 and no "rated", and the killed-after
    // pass leaves 15 and 1 in the same file.
    for (const bool killInside : {true, false}) {
        SCOPED_TRACE(killInside ? "killed inside" : "killed after");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ends by SIGKILL on both paths, so no destructor or close() runs that could
        // still write, and it never returns into the test runner.
        if (pid == 0) {
            store().open(dbPath());
            store().transaction([&] {
                store().setInt("diamonds", 15);
                if (killInside) {
                    ::raise(SIGKILL);
                }
                store().setBool("rated", true);
            });
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Makes sure the kill was what ended the child. An earlier exit or another signal would
        // make the values below prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(onDisk(dbPath(), "diamonds"), killInside ? 5 : 15);
        EXPECT_EQ(onDisk(dbPath(), "rated"), killInside ? -1 : 1);
    }
}

// ---- the commit hook -------------------------------------------------------------------------

// The browser build copies the file on from this hook, so it must run only once what it copies
// is committed: after each setter, once per transaction, never for a write that stayed in memory.
TEST_F(SettingsStoreTest, TheCommitHookRunsOnceForEachCommitAndSeesItOnDisk) {
    FaultVfs vfs;
    ASSERT_TRUE(store().open(dbPath()));
    std::vector<long long> seen;  // the diamonds on disk each time the hook ran
    // Reads through a separate connection, so a hook that ran before its commit would record the
    // old number.
    store().setCommitHook([&] { seen.push_back(onDisk(dbPath(), "diamonds")); });

    store().setInt("diamonds", 5);
    store().setInt("diamonds", 6);
    EXPECT_EQ(seen, (std::vector<long long>{5, 6})) << "one run per setter, after its commit";

    seen.clear();
    store().transaction([&] {
        store().setInt("diamonds", 15);
        store().setBool("rated", true);
        EXPECT_TRUE(seen.empty()) << "nothing committed inside the transaction";
    });
    EXPECT_EQ(seen, (std::vector<long long>{15})) << "one run for the transaction's values";

    seen.clear();
    // A NaN is kept in memory only, so it must not run the hook, even though the disk still works
    // at this point.
    store().setFloat("volume", NAN);
    vfs.writeError = SQLITE_FULL;
    store().setInt("diamonds", 20);
    store().transaction([&] { store().setInt("diamonds", 21); });
    store().flush();
    vfs.writeError = 0;
    EXPECT_TRUE(seen.empty()) << "values kept in memory committed nothing";
    store().flush();
    // One run with 21, not one for each waiting change: the 20 was overtaken in memory and never
    // reached the disk.
    EXPECT_EQ(seen, (std::vector<long long>{21})) << "the retry that stores them does";
    store().flush();
    EXPECT_EQ(seen.size(), 1u) << "a flush with nothing waiting commits nothing";

    // The hook refers to `seen` and the store outlives this test, so it is removed before `seen`
    // goes away.
    store().setCommitHook(nullptr);
    store().close();
}
