// The settings database as the game finds it on disk: any bytes as settings.db (and, after a
// "--wal--" line, as its write-ahead log), opened, read, written and closed.
#include "engine/platform/SettingsStore.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"

BRAMBLE_FUZZ_TARGET(settings) {
    fuzzing::ensureEngine();
    fuzzing::freshFolder("settings");
    const auto parts = fuzzing::splitParts(
        std::string_view(reinterpret_cast<const char*>(data), size), "\n--wal--\n");
    const std::string db = fuzzing::writeScratch("settings/settings.db", parts[0]);
    if (parts.size() > 1) {
        fuzzing::writeScratch("settings/settings.db-wal", parts[1]);
    }
    perch::SettingsStore& store = perch::SettingsStore::instance();
    store.open(db);
    for (const char* key : {"SAVE_ID_INT_DIAMOND", "SAVE_ID_INT_BEST_SCORE",
                            "SAVE_ID_BOOL_IS_SOUND_ON", "SAVE_ID_FLOAT_X", "sign_day"}) {
        (void)store.getInt(key, 0);
        (void)store.getFloat(key, 0);
        (void)store.getBool(key, false);
        (void)store.hasKey(key);
    }
    store.setInt("SAVE_ID_INT_DIAMOND", 7);
    store.setBool("SAVE_ID_BOOL_IS_SOUND_ON", true);
    store.setFloat("SAVE_ID_FLOAT_X", 0.5f);
    (void)store.getInt("SAVE_ID_INT_DIAMOND", 0);
    store.close();
}
