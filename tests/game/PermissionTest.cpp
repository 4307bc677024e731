/*
 * Checks who may use a bird and which bird the player ends up with after a reset. Each test writes
 * a small bird catalogue to a temporary folder, loads it through the real JSON reader and item
 * list, and sets the platform's answers through replaceable hooks. Permission combines three
 * sources: the bird's lock type, a flag stored under the bird's key, and whether network and video
 * are ready. Settings, search paths, hooks and the JSON cache are shared by the whole process, so
 * the fixture sets them before a test and puts them back or clears them after.
 */
#include "meta/Permission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/AutomationState.h"
#include "config/ItemList.h"
#include "config/JsonReader.h"
#include "config/MessageList.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "meta/Player.h"
#include "platform/DesktopBridge.h"
#include "platform/PlatformQueries.h"
#include "platform/SupSDK.h"
#include "save/SaveManage.h"
#include "support/SettingsFixture.h"

using perch::SettingsStore;

namespace {

// One bird row of DecoItem.json.
struct Bird {
    int id;
    // The cases below treat 0 as free, 1 as tied to a video, 2 as bought and 3 as owned from the
    // start. Other values, such as 7 or -1, stay locked until the flag is set.
    int lockType;
    // Names the settings flag that marks the bird as unlocked. It goes into the JSON without
    // escaping, so it must hold no quotes or backslashes.
    std::string unlockKey;
};

std::string catalogueJson(const std::vector<Bird>& birds) {
    std::string json = "[";
    for (const Bird& b : birds) {
        // A length above 1 means a row already follows the opening bracket, so commas go between
        // rows only. A list with no birds gives "[]".
        if (json.size() > 1) {
            json += ",";
        }
        json += "{\"ID\":" + std::to_string(b.id) +
                ",\"Name\":0,\"Desc\":0,\"Type\":1,\"LockType\":" + std::to_string(b.lockType) +
                ",\"UnlockKey\":\"" + b.unlockKey +
                "\",\"Icon\":\"i.png\",\"GameBody\":\"b.png\",\"Number\":50}";
    }
    return json + "]";
}

// A fresh settings file and a bird catalogue of the test's own, found through the resource
// search paths; the platform answers whatever the test says.
class MetaFixture : public testing_support::SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        SettingsStore::instance().open(dbPath());
        // Keep the old paths before they are replaced below, or TearDown would have nothing to
        // restore.
        savedPaths_ = perch::FileUtils::instance().getSearchPaths();
        std::filesystem::create_directories(dir.file("config"));
        perch::FileUtils::instance().setSearchPaths({dir.path()});
        PlatformQueries::reset();
    }
    // Undoes the shared state first and leaves the base fixture's own cleanup for last.
    void TearDown() override {
        PlatformQueries::reset();
        SupSDK::getInstance()->desktop().setVideoReady(true);
        JsonReader::getInstance()->purgeAll();
        perch::FileUtils::instance().setSearchPaths(savedPaths_);
        SettingsFixture::TearDown();
    }

    // The returned pointer is borrowed: the fixture owns the list, and the next call replaces it.
    // Do not keep a pointer from an earlier call.
    const ItemList* useBirds(const std::vector<Bird>& birds) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(dir.file("config/DecoItem.json"), std::ios::trunc) << catalogueJson(birds);
        // Drop what was parsed before, so a second catalogue under the same file name is read
        // afresh.
        JsonReader::getInstance()->purgeAll();
        messages_ = MessageList::create();
        items_ = ItemList::create(messages_.get());
        return items_.get();
    }

    // The hooks capture their answers by value, because they are called after this method has
    // returned.
    void platform(bool network, bool video) {
        PlatformQueries::get().isNetworkAvailable = [network] { return network; };
        PlatformQueries::get().getHasVideo = [video] { return video; };
    }

    // An empty store, as on a fresh install: a file of its own, so nothing of an earlier
    // case can linger.
    void freshStore() {
        SettingsStore::instance().open(dir.file("settings-" + std::to_string(++stores_) + ".db"));
    }

    // A relaunch: the store is closed and opened again from its file.
    void relaunch() {
        // Taken as a copy before the store is closed, since the same file has to be opened again.
        const std::string path = SettingsStore::instance().path();
        SettingsStore::instance().close();
        SettingsStore::instance().open(path);
    }

private:
    int stores_ = 0;
    std::vector<std::string> savedPaths_;
    std::shared_ptr<MessageList> messages_;
    std::shared_ptr<ItemList> items_;
};

using PermissionTest = MetaFixture;
using PlayerTest = MetaFixture;

// Keys follow the pattern "k" plus the id, which the code table relies on when it sets a flag for
// a case.
const std::vector<Bird> kBirds = {
    {1, 0, "k1"},  // free
    {2, 1, "k2"},  // video-tied
    {3, 2, "k3"},  // bought with diamonds
    {4, 3, "k4"},  // owned from the start
    {5, 7, "k5"},  // a lock type of its own
    {6, 0, ""},    // free, but no key
    {7, 3, ""},    // owned, but no key
    {8, -1, "k8"},
};

TEST_F(PermissionTest, CodesByLockTypeFlagAndPlatform) {
    struct Case {
        int id;
        bool unlocked;  // flag set under the bird's key beforehand
        bool network;
        bool video;
        // In these cases 0 means usable, 1 a locked video-tied bird with network and video both
        // ready, 2 refused, and 3 locked with a type outside 0 to 3.
        int code;
    };
    const Case cases[] = {
        {1, false, false, false, 0},  // free needs no flag
        {6, false, true, true, 2},    // no key: never usable
        {7, false, true, true, 2},   {2, false, true, true, 1},  {2, false, true, false, 2},
        {2, false, false, true, 2},  // no network wins over a ready video
        {2, true, false, false, 0},  {3, false, true, true, 2},  {3, true, true, true, 0},
        {4, false, false, false, 0}, {5, false, true, true, 3},  {5, true, true, true, 0},
        {8, false, true, true, 3},   {99, false, true, true, 2},  // no such bird
        {0, false, true, true, 2},
    };
    // The catalogue is the same for all cases and is loaded once; the store and the platform
    // change with each case.
    const ItemList* items = useBirds(kBirds);
    for (const Case& c : cases) {
        SCOPED_TRACE("bird " + std::to_string(c.id) + (c.unlocked ? " unlocked" : "") +
                     (c.network ? " network" : "") + (c.video ? " video" : ""));
        // This has to come before the flag is set, or the flag would go into the previous case's
        // store.
        freshStore();
        const std::string key = "k" + std::to_string(c.id);
        if (c.unlocked) {
            SettingsStore::instance().setBool(key, true);
        }
        platform(c.network, c.video);
        EXPECT_EQ(Permission(items).getDecoItemPermission(c.id), c.code);
    }
}

TEST_F(PermissionTest, DefaultPlatformHasNetworkAndAsksTheConsoleForVideo) {
    // One object serves all the checks here, so the changing answers show that it asks the
    // platform at each call.
    Permission permission(useBirds(kBirds));
    SupSDK::getInstance()->desktop().setVideoReady(true);
    EXPECT_EQ(permission.getDecoItemPermission(2), 1);
    SupSDK::getInstance()->desktop().setVideoReady(false);
    EXPECT_EQ(permission.getDecoItemPermission(2), 2);

    // A hook the bridge has cleared answers no.
    PlatformQueries::get().isNetworkAvailable = nullptr;
    // Video is ready again, so the missing network hook is the one reason left for the refusal.
    SupSDK::getInstance()->desktop().setVideoReady(true);
    EXPECT_EQ(permission.getDecoItemPermission(2), 2);
}

TEST_F(PermissionTest, UnlockPersistsUnderTheBirdsOwnKey) {
    const ItemList* items = useBirds(kBirds);
    // With network and video ready, a lost flag would show as 1 for bird 2, 2 for bird 3 and 3 for
    // bird 5, never as the 0 expected below.
    platform(true, true);
    // A separate object makes each unlock, and another reads them after the relaunch, so the
    // result can only come from the store.
    Permission(items).unlockDecoItemPermission(2);
    Permission(items).unlockDecoItemPermission(3);
    Permission(items).unlockDecoItemPermission(5);
    relaunch();

    Permission permission(items);
    EXPECT_EQ(permission.getDecoItemPermission(2), 0);
    EXPECT_EQ(permission.getDecoItemPermission(3), 0);
    EXPECT_EQ(permission.getDecoItemPermission(5), 0);
    EXPECT_TRUE(SettingsStore::instance().getBool("k3", false));
    EXPECT_EQ(permission.getDecoItemPermission(8), 3);  // others stay locked
}

TEST_F(PermissionTest, UnlockOfNoSuchBirdOrNoKeyWritesNothing) {
    Permission permission(useBirds(kBirds));
    permission.unlockDecoItemPermission(99);
    permission.unlockDecoItemPermission(6);
    EXPECT_FALSE(SettingsStore::instance().hasKey(""));
    // Looks at all the keys in the catalogue, to catch a write that landed on some other bird.
    for (const Bird& b : kBirds) {
        if (!b.unlockKey.empty()) {
            EXPECT_FALSE(SettingsStore::instance().hasKey(b.unlockKey)) << b.unlockKey;
        }
    }
    EXPECT_EQ(permission.getDecoItemPermission(6), 2);
}

TEST_F(PlayerTest, ResetMakesTheChosenBirdUsable) {
    // The free birds stand in the order 5, then 1. Falling back to 5 shows that list order
    // decides, not the lowest id.
    const std::vector<Bird> firstLocked = {{3, 2, "k3"}, {2, 1, "k2"}, {5, 0, "k5"}, {1, 0, "k1"}};
    // Bird 4 is usable from the start, but its lock type is not 0, so reset does not take it as a
    // free bird to fall back on.
    const std::vector<Bird> noneFree = {{2, 1, "k2"}, {4, 3, "k4"}};
    struct Case {
        const char* name;
        const std::vector<Bird>* birds;
        std::optional<int> saved;   // the chosen bird before; none: never saved
        bool unlockVideoBird;       // flag set for bird 2
        std::optional<int> chosen;  // after; none: still never saved
    };
    const std::vector<Bird> empty;
    const Case cases[] = {
        {"none chosen: first free bird down the list", &firstLocked, std::nullopt, false, 5},
        {"zero is none chosen", &firstLocked, 0, false, 5},
        {"below zero is none chosen", &firstLocked, -4, false, 5},
        {"locked video-tied bird falls back", &firstLocked, 2, false, 5},
        {"video-tied bird the player paid for stands", &firstLocked, 2, true, 2},
        {"locked bird bought with diamonds stands", &firstLocked, 3, false, 3},
        {"free bird stands", &firstLocked, 1, false, 1},
        {"saved bird absent from the catalogue stands", &firstLocked, 42, false, 42},
        {"no free bird: video-tied choice stays", &noneFree, 2, false, 2},
        {"no free bird and none chosen: nothing written", &noneFree, std::nullopt, false,
         std::nullopt},
        {"empty catalogue: nothing written", &empty, std::nullopt, false, std::nullopt},
    };
    const std::string key = SaveMapping::getSaveKey(SAVE_ID_INT_FIGHT_BIRD);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        if (c.saved) {
            SaveManage::getInstance()->setIntSave(SAVE_ID_INT_FIGHT_BIRD, *c.saved);
        }
        if (c.unlockVideoBird) {
            SettingsStore::instance().setBool("k2", true);
        }
        // Built after the store is prepared, so that reset finds the saved choice and the flag of
        // this case.
        Player player(useBirds(*c.birds));
        player.reset();
        relaunch();  // what reset wrote is on disk
        if (c.chosen) {
            EXPECT_EQ(SaveManage::getInstance()->getIntSave(SAVE_ID_INT_FIGHT_BIRD, 0), *c.chosen);
        } else {
            // Asks for the key itself, because reading with a default of 0 could not tell a
            // missing value from a saved zero.
            EXPECT_FALSE(SettingsStore::instance().hasKey(key));
        }
    }
}

TEST_F(PlayerTest, ResetClearsTheContinuedFlag) {
    Player player(useBirds(kBirds));
    // The first pass sets the field and the second uses the setter, with reads crossed over, so
    // field and accessors are shown to share one flag.
    player.hasContinued = true;
    EXPECT_TRUE(player.getHasContinued());
    player.reset();
    EXPECT_FALSE(player.hasContinued);
    player.setHasContinued(true);
    player.reset();
    EXPECT_FALSE(player.getHasContinued());
}

}  // namespace
