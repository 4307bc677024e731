#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace perch {

// The game's persistent key-value settings: ints, floats and bools under string keys, kept in
// one SQLite file. Every setter is its own committed transaction and returns only once the
// value is durable, so a player who kills the app right after a purchase keeps it.
//
// The store never fails visibly. A damaged file is moved aside (never deleted) and play starts
// in a fresh file from what could still be read of it; a file it cannot read is left alone and
// the run keeps its settings in memory; a write that cannot reach the disk is kept in memory and
// tried again (after a full disk at launch, the file itself is). Each of these leaves a log
// line, and close() names what never reached the file.
//
// Main thread only.
class SettingsStore {
public:
    static SettingsStore& instance();

    // Switches the store to the file at `path`, closing any open one. False when the file could
    // not be used and the store runs in memory for now (the reason is logged).
    bool open(const std::string& path);
    // Closes the file (after one more try at storing what waits in memory) and forgets every
    // value held in memory; the next use opens the default file (settings.db in the user's data
    // folder) again.
    void close();
    // The file in use; empty when nothing has been opened yet.
    const std::string& path() const { return path_; }
    // True while values go to a file, false when nothing is open or the run is in memory.
    bool isPersistent() const { return db_ != nullptr; }

    int getInt(const std::string& key, int def);
    void setInt(const std::string& key, int value);
    // The full 64-bit integer of an int key (getInt clamps it to the int range); times in
    // seconds since the epoch outgrow 32 bits in 2038.
    int64_t getInt64(const std::string& key, int64_t def);
    void setInt64(const std::string& key, int64_t value);
    float getFloat(const std::string& key, float def);
    void setFloat(const std::string& key, float value);
    bool getBool(const std::string& key, bool def);
    void setBool(const std::string& key, bool value);
    bool hasKey(const std::string& key);

    // Setters are already durable; this retries values an earlier write could not store, all of
    // them in one transaction, so values written together stay together.
    void flush();

    // Runs after each commit that reached the file (once for a transaction's values): where the
    // file itself is only a copy (the browser keeps the real one elsewhere), this is where the
    // copy is sent on.
    void setCommitHook(std::function<void()> hook) { onCommit_ = std::move(hook); }

    // Runs `writes`, whose setters then commit together when it returns: all of their values
    // reach the disk in one transaction, or (when the file cannot take them) all are kept in
    // memory for the next flush. A kill at any moment leaves either every one of them on disk
    // or none. Reads inside see the new values. A transaction inside another joins it.
    void transaction(const std::function<void()>& writes);

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

private:
    SettingsStore() = default;
    ~SettingsStore();

    // What a key holds. Reads of another kind convert (an int read as a bool is nonzero).
    using Value = std::variant<long long, double, bool>;
    using Rows = std::map<std::string, Value, std::less<>>;

    void ensureOpen();
    bool openFile();
    int connect(std::string& why);
    bool prepareStatements();
    bool readSnapshot();
    bool readRows(const std::string& name, int flags);
    // A row of (key, kind, value) into `out`, unless the key is there already or the value is
    // not one we store.
    static void takeRow(sqlite3_stmt* stmt, Rows& out);
    // The rows of a damaged file that can still be read, through its own schema or, when that
    // is what is damaged, through ours.
    static Rows salvage(const std::string& path);
    void removeOurCompanions(bool hadWal, bool hadShm);
    // After a full disk at launch: tries the file again, and stores what waits once it works.
    void retryFile();
    std::string moveAside(std::string& aside);
    void closeDb(bool checkpoint);
    bool readValue(const std::string& key, Value& out);
    void write(const std::string& key, const Value& value);
    bool writeToDb(const std::string& key, const Value& value);
    // Stores the keys' values from memory in one transaction; true when they are on disk.
    bool commitTogether(const std::vector<std::string>& keys);
    void reportFailure(const char* what, int code);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string path_;
    bool opened_ = false;
    // Values the file does not hold: the whole run's settings when no file is in use, otherwise
    // the writes that failed. Reads look here first so the session stays consistent.
    Rows memory_;
    // Keys written this run whose value has not reached the file yet.
    std::set<std::string, std::less<>> unsaved_;
    // Why the last write failed, for the line at close naming what is lost.
    std::string lastFailure_;
    // The last connect failed for a full disk; retryOpen_: the file is tried again on writes.
    bool diskFull_ = false;
    bool retryOpen_ = false;
    // Failure kinds already logged since the last open, so a full disk logs once, not per write.
    std::set<int> reported_;
    std::function<void()> onCommit_;
    void committed();

    // Inside transaction(): how deep, and the keys its setters wrote (their values wait in
    // memory_ until the outermost one commits).
    int transactionDepth_ = 0;
    std::vector<std::string> transactionKeys_;
};

}  // namespace perch
