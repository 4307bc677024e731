#include "engine/platform/SettingsStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MoveNoReplace.h"

namespace perch {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'float', 'bool')),"
    " value NOT NULL"
    ") WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kSelectRows = "SELECT key, kind, value FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, kind, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value";

// A second game instance may hold the write lock for a moment; wait briefly rather than fail.
constexpr int kBusyTimeoutMs = 250;
// At close nothing waits for the frame any more: the last try at storing what waits in memory
// gives another program's lock longer to go.
constexpr int kLastTryBusyTimeoutMs = 1000;
// A settings file holds a few dozen rows; a damaged one larger than this is not read for them.
constexpr size_t kMaxSalvageBytes = 64u << 20;
// Keys named in one log line, at most.
constexpr size_t kMaxKeysNamed = 12;

bool exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// A new file's directory entry must reach the disk too, or a power cut could lose the file.
void syncParentDir(const std::string& file) {
    const auto slash = file.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

const char* kindName(const std::variant<long long, double, bool>& v) {
    switch (v.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "bool";
    }
}

// Failure kinds for the once-only log lines: SQLite's primary codes, by operation.
constexpr int kReadReport = 0x10000;
constexpr int kNanReport = 0x20000;

bool isNan(const std::variant<long long, double, bool>& v) {
    const auto* f = std::get_if<double>(&v);
    return f != nullptr && std::isnan(*f);
}

// A full disk, by SQLite's code or the system's: SQLite itself often calls it a "disk I/O
// error" (the WAL index could not grow).
bool isDiskFull(sqlite3* db, int code) {
    const int sys = db != nullptr ? sqlite3_system_errno(db) : 0;
    return (code & 0xff) == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT;
}

// What SQLite said, with the cause named where the disk is full.
std::string describe(sqlite3* db, int code) {
    const std::string said = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (!isDiskFull(db, code)) {
        return said;
    }
    return (code & 0xff) == SQLITE_FULL ? "the disk is full" : "the disk is full: " + said;
}

std::string joinKeys(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size() && i < kMaxKeysNamed; ++i) {
        out += (i > 0 ? ", " : "") + keys[i];
    }
    if (keys.size() > kMaxKeysNamed) {
        out += ", ...";
    }
    return out;
}

int clampToInt(long long v) {
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

}  // namespace

SettingsStore& SettingsStore::instance() {
    static SettingsStore store;
    return store;
}

SettingsStore::~SettingsStore() {
    closeDb(true);
}

bool SettingsStore::open(const std::string& path) {
    close();
    path_ = path;
    opened_ = true;
    if (path.empty()) {
        // SQLite would take an empty name as a temporary file that vanishes on close.
        log("settings: no settings file given; settings are kept in memory for this run");
        return false;
    }
    return openFile();
}

void SettingsStore::close() {
    if (db_ != nullptr && !unsaved_.empty()) {
        sqlite3_busy_timeout(db_, kLastTryBusyTimeoutMs);
    }
    flush();
    // What was meant for the file and never reached it is lost now: say so, and what.
    if (!unsaved_.empty() && (db_ != nullptr || retryOpen_)) {
        const std::vector<std::string> keys(unsaved_.begin(), unsaved_.end());
        log("settings: %zu change(s) could not be saved to %s (%s) and are lost: %s", keys.size(),
            path_.c_str(), lastFailure_.c_str(), joinKeys(keys).c_str());
    }
    closeDb(true);
    memory_.clear();
    unsaved_.clear();
    reported_.clear();
    lastFailure_.clear();
    retryOpen_ = false;
    path_.clear();
    opened_ = false;
}

void SettingsStore::ensureOpen() {
    if (opened_) {
        return;
    }
    std::string why;
    const std::string dir = FileUtils::instance().writableFolder(&why);
    if (dir.empty()) {
        opened_ = true;
        log("settings: the data folder %s cannot be written (%s); settings are kept in memory "
            "for this run",
            FileUtils::instance().defaultWritablePath().c_str(), why.c_str());
        return;
    }
    open(dir + "settings.db");
}

void SettingsStore::closeDb(bool checkpoint) {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = nullptr;
    upsert_ = nullptr;
    if (db_ != nullptr) {
        if (!checkpoint) {
            // Closing normally folds the WAL into the main file; a file we are about to set
            // aside must keep its bytes exactly as we found them.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

namespace {

// Runs one statement without parameters; `firstText` receives the first column of the first row.
int runSql(sqlite3* db, const char* sql, std::string* firstText = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    bool first = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first && firstText != nullptr) {
            const auto* text = sqlite3_column_text(stmt, 0);
            *firstText = text != nullptr ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Checks that the file holds nothing but our one table, exactly as we create it (or nothing at
// all): anything else, such as a trigger that wipes every row, would make writes "succeed" and
// keep nothing. `foreign` names the first object that is not ours; `ours` tells whether our
// table is there.
int checkSchema(sqlite3* db, bool& ours, std::string& foreign) {
    static const std::string table = [] {
        std::string t = kSchema;
        const std::string guard = "IF NOT EXISTS ";
        t.erase(t.find(guard), guard.size());
        return t;
    }();
    ours = false;
    foreign.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc =
        sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_schema", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto text = [&](int column) {
            const auto* t = sqlite3_column_text(stmt, column);
            return std::string(t != nullptr ? reinterpret_cast<const char*>(t) : "");
        };
        if (text(0) == "table" && text(1) == "settings" && text(2) == table) {
            ours = true;
        } else if (foreign.empty()) {
            foreign = "unexpected " + text(0) + " \"" + text(1) + "\" in the schema";
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

// Opens the file for reading and writing and checks it before anything is written to it.
// Returns SQLITE_OK, or a result code with `why` describing it: a damage code (corrupt, not a
// database) when the file is not a sound settings file, SQLITE_READONLY when it cannot be
// written, anything else when it cannot be used at all.
int SettingsStore::connect(std::string& why) {
    const bool isNew = !exists(path_);
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const auto failed = [&](int code) {
        why = describe(db_, code);
        diskFull_ = isDiskFull(db_, code);
        return code;
    };
    diskFull_ = false;
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    std::string verdict;
    if ((rc = runSql(db_, "PRAGMA integrity_check", &verdict)) != SQLITE_OK) {
        return failed(rc);
    }
    if (verdict != "ok") {
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        why = "integrity check: " + verdict;
        return SQLITE_CORRUPT;
    }
    // A sound database holding anything but our table, as we make it, is not ours to reuse.
    bool ours = false;
    std::string foreign;
    if ((rc = checkSchema(db_, ours, foreign)) != SQLITE_OK) {
        return failed(rc);
    }
    if (!foreign.empty()) {
        why = foreign;
        return SQLITE_CORRUPT;
    }
    if (ours && !prepareStatements()) {
        return failed(sqlite3_errcode(db_));
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        return SQLITE_READONLY;
    }
    // Only now may the file change. With WAL and a full sync each commit is on disk when the
    // setter returns; where WAL is unavailable the rollback journal with full sync is as durable.
    std::string mode;
    if ((rc = runSql(db_, "PRAGMA journal_mode = WAL", &mode)) != SQLITE_OK ||
        (rc = runSql(db_, "PRAGMA synchronous = FULL")) != SQLITE_OK ||
        (rc = runSql(db_, kSchema)) != SQLITE_OK) {
        return failed(rc);
    }
    if (select_ == nullptr && !prepareStatements()) {
        return failed(sqlite3_errcode(db_));
    }
    // SQLite quietly falls back to reading when it cannot create the WAL's companions (a
    // read-only folder); an empty write transaction finds that out without changing the file.
    if ((rc = runSql(db_, "BEGIN IMMEDIATE")) != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_READONLY) {
            return failed(rc);
        }
    } else if ((rc = runSql(db_, "COMMIT")) != SQLITE_OK) {
        return failed(rc);
    }
    if (isNew) {
        syncParentDir(path_);
    }
    return SQLITE_OK;
}

bool SettingsStore::prepareStatements() {
    return sqlite3_prepare_v3(db_, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select_, nullptr) ==
               SQLITE_OK &&
           sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) ==
               SQLITE_OK;
}

void SettingsStore::removeOurCompanions(bool hadWal, bool hadShm) {
    // Reading a file we may not write makes SQLite leave companions with the file's read-only
    // mode, which would block writing even after the player fixes the permissions.
    struct stat st {};
    if (!hadWal && ::stat((path_ + "-wal").c_str(), &st) == 0 && st.st_size == 0) {
        ::unlink((path_ + "-wal").c_str());
    }
    if (!hadShm) {
        ::unlink((path_ + "-shm").c_str());
    }
}

bool SettingsStore::openFile() {
    const bool hadWal = exists(path_ + "-wal");
    const bool hadShm = exists(path_ + "-shm");
    std::string why;
    const int rc = connect(why);
    if (rc == SQLITE_OK) {
        return true;
    }
    closeDb(false);

    if (isDamage(rc)) {
        // Whatever rows still parse are the player's; read them before the file goes aside.
        const Rows kept = salvage(path_);
        std::vector<std::string> keys;
        for (const auto& [key, value] : kept) {
            keys.push_back(key);
        }
        const std::string keptText = kept.empty() ? std::string("nothing in it could be read")
                                                  : "kept the " + std::to_string(kept.size()) +
                                                        " value(s) that could still be read (" +
                                                        joinKeys(keys) + ")";
        std::string aside;
        const std::string err = moveAside(aside);
        if (!err.empty()) {
            if (aside.empty()) {
                removeOurCompanions(hadWal, hadShm);
            }
            memory_ = kept;
            log("settings: %s is damaged (%s) and could not be moved aside (%s); %s; settings are "
                "kept in memory for this run",
                path_.c_str(), why.c_str(), err.c_str(), keptText.c_str());
            return false;
        }
        std::string freshWhy;
        if (connect(freshWhy) == SQLITE_OK) {
            memory_ = kept;
            flush();
            log("settings: %s was damaged (%s); moved it aside to %s, %s, and started from "
                "defaults for the rest",
                path_.c_str(), why.c_str(), aside.c_str(), keptText.c_str());
            return true;
        }
        closeDb(false);
        memory_ = kept;
        log("settings: %s was damaged (%s) and was moved aside to %s, but a fresh file could not "
            "be made (%s); %s; settings are kept in memory for this run",
            path_.c_str(), why.c_str(), aside.c_str(), freshWhy.c_str(), keptText.c_str());
        return false;
    }

    // Not damaged, only out of reach: leave the file where it is and keep what it holds, if
    // it can be read at all, so the run starts from the player's last values.
    // Our own empty companions go first: they hold nothing, and would hide that the main file
    // alone holds every value (a full disk leaves them behind when the WAL index cannot grow).
    const bool full = diskFull_;
    removeOurCompanions(hadWal, hadShm);
    const bool readable = exists(path_) && readSnapshot();
    removeOurCompanions(hadWal, hadShm);
    if (readable && full) {
        // Room may come back during the run: the next write tries the file again.
        retryOpen_ = true;
        lastFailure_ = why;
        log("settings: cannot write %s (%s); its saved values are used, and changes are kept in "
            "memory until it can be written",
            path_.c_str(), why.c_str());
    } else if (readable) {
        log("settings: cannot write %s (%s); %s kept in memory for this run", path_.c_str(),
            why.c_str(),
            memory_.empty() ? "settings are" : "its saved values are used and changes are");
    } else {
        log("settings: cannot use %s (%s); settings are kept in memory for this run", path_.c_str(),
            why.c_str());
    }
    return false;
}

void SettingsStore::retryFile() {
    if (!retryOpen_ || db_ != nullptr) {
        return;
    }
    const bool hadWal = exists(path_ + "-wal");
    const bool hadShm = exists(path_ + "-shm");
    std::string why;
    if (connect(why) != SQLITE_OK) {
        closeDb(false);
        removeOurCompanions(hadWal, hadShm);
        return;
    }
    retryOpen_ = false;
    // Everything held in memory is the file's values as read at launch plus this run's changes.
    const size_t waiting = memory_.size();
    flush();
    log("settings: %s can be written again; stored the %zu value(s) kept in memory", path_.c_str(),
        waiting);
}

bool SettingsStore::readSnapshot() {
    if (readRows(path_, SQLITE_OPEN_READONLY)) {
        return true;
    }
    // Without a WAL (or with an empty one) everything is in the main file, which SQLite can then
    // read even where it cannot set up the companions it normally wants (a read-only folder, a
    // full disk).
    struct stat wal {};
    if (::stat((path_ + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) {
        return false;
    }
    std::string uri = "file:";
    for (const unsigned char c : path_) {
        if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return readRows(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

bool SettingsStore::readRows(const std::string& name, int flags) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    if (ok) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A file without our table simply holds no settings yet; one with anything foreign in
        // it holds nothing we trust.
        bool ours = false;
        std::string foreign;
        ok = checkSchema(db, ours, foreign) == SQLITE_OK && foreign.empty();
        if (ok && ours && sqlite3_prepare_v2(db, kSelectRows, -1, &stmt, nullptr) != SQLITE_OK) {
            ok = false;
        }
    }
    int rc = SQLITE_DONE;
    while (stmt != nullptr && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        takeRow(stmt, memory_);
    }
    ok = ok && rc == SQLITE_DONE;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!ok) {
        memory_.clear();
    }
    return ok;
}

void SettingsStore::takeRow(sqlite3_stmt* stmt, Rows& out) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    if (key == nullptr) {
        return;
    }
    std::string k(key, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    switch (sqlite3_column_type(stmt, 2)) {
        case SQLITE_INTEGER:
            if (kind != nullptr && std::strcmp(kind, "bool") == 0) {
                out.emplace(std::move(k), sqlite3_column_int64(stmt, 2) != 0);
            } else {
                out.emplace(std::move(k), static_cast<long long>(sqlite3_column_int64(stmt, 2)));
            }
            break;
        case SQLITE_FLOAT:
            out.emplace(std::move(k), sqlite3_column_double(stmt, 2));
            break;
        default:  // text or blobs put there by hand: not a value we can read
            break;
    }
}

namespace {

// The database image with its first page replaced by that of a fresh file of ours, whose schema
// names our table at page 2, where the first open of every settings file put it: rows behind a
// damaged schema page can be read again.
std::string withFreshSchemaPage(const std::string& image, size_t pageSize) {
    sqlite3* db = nullptr;
    std::string out;
    std::string madeSize;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        runSql(db, ("PRAGMA page_size = " + std::to_string(pageSize)).c_str()) == SQLITE_OK &&
        runSql(db, kSchema) == SQLITE_OK &&
        runSql(db, "PRAGMA page_size", &madeSize) == SQLITE_OK &&
        madeSize == std::to_string(pageSize)) {
        sqlite3_int64 size = 0;
        unsigned char* fresh = sqlite3_serialize(db, "main", &size, 0);
        if (fresh != nullptr && static_cast<size_t>(size) >= pageSize) {
            out = image;
            out.replace(0, pageSize, reinterpret_cast<const char*>(fresh), pageSize);
            // Every page of the image counts, not the two of the fresh file.
            const auto pages = static_cast<uint32_t>(image.size() / pageSize);
            for (int i = 0; i < 4; ++i) {
                out[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
            }
        }
        sqlite3_free(fresh);
    }
    sqlite3_close(db);
    return out;
}

// Reads our table's rows from a database image in memory, in key order from both ends, so a bad
// page costs only the rows on and between it. Rows read first win.
template <typename TakeRow>
void scanImage(std::string image, const TakeRow& take) {
    if (image.size() < 100) {
        return;
    }
    // An in-memory image cannot be in WAL mode; the rows are the same either way.
    image[18] = 1;
    image[19] = 1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
    if (bytes != nullptr) {
        std::memcpy(bytes, image.data(), image.size());
        bool ours = false;
        std::string foreign;
        // Only our own table is read: a view of that name in a hostile file could run forever.
        if (sqlite3_deserialize(db, "main", bytes, static_cast<sqlite3_int64>(image.size()),
                                static_cast<sqlite3_int64>(image.size()),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) ==
                SQLITE_OK &&
            checkSchema(db, ours, foreign) == SQLITE_OK && ours) {
            for (const char* order : {" ORDER BY key", " ORDER BY key DESC"}) {
                sqlite3_stmt* stmt = nullptr;
                const std::string sql = std::string(kSelectRows) + order;
                if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
                    while (sqlite3_step(stmt) == SQLITE_ROW) {
                        take(stmt);
                    }
                }
                sqlite3_finalize(stmt);
            }
        }
    }
    sqlite3_close(db);
}

}  // namespace

SettingsStore::Rows SettingsStore::salvage(const std::string& path) {
    Rows rows;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > kMaxSalvageBytes) {
        return rows;
    }
    bool read = false;
    const std::string image = FileUtils::readFile(path, &read);
    if (!read) {
        return rows;
    }
    const auto take = [&rows](sqlite3_stmt* stmt) { takeRow(stmt, rows); };
    scanImage(image, take);
    if (!rows.empty() || image.size() < 512) {
        return rows;
    }
    // Nothing through the file's own schema: its first page may be what is damaged.
    size_t pageSize = 4096;
    if (image.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0) {
        const unsigned header =
            (static_cast<unsigned char>(image[16]) << 8) | static_cast<unsigned char>(image[17]);
        const size_t size = header == 1 ? 65536 : header;
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) {
            pageSize = size;
        }
    }
    if (image.size() >= 2 * pageSize) {
        scanImage(withFreshSchemaPage(image, pageSize), take);
    }
    return rows;
}

std::string SettingsStore::moveAside(std::string& aside) {
    const std::string stem = path_ + ".damaged-" + std::to_string(std::time(nullptr));
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate = n == 0 ? stem : stem + "-" + std::to_string(n);
        // The companions share the name, so an earlier set of moved-aside files stays whole.
        if (exists(candidate) || exists(candidate + "-wal") || exists(candidate + "-shm")) {
            continue;
        }
        int err = moveNoReplace(path_, candidate);
        if (err == EEXIST) {
            continue;
        }
        if (err != 0) {
            return std::strerror(err);
        }
        aside = candidate;
        // A WAL left beside a fresh file would be replayed into it, so it must go too.
        for (const char* suffix : {"-wal", "-shm"}) {
            if (exists(path_ + suffix) &&
                (err = moveNoReplace(path_ + suffix, candidate + suffix)) != 0) {
                return "moved the file to " + candidate + ", but not its " + suffix +
                       " file: " + std::strerror(err);
            }
        }
        return {};
    }
    return "no free name";
}

void SettingsStore::reportFailure(const char* what, int code) {
    const int kind = (std::strcmp(what, "read") == 0 ? kReadReport : 0) | (code & 0xff);
    lastFailure_ = describe(db_, code);
    if (!reported_.insert(kind).second) {
        return;
    }
    log("settings: cannot %s %s (%s); values are kept in memory for this run", what, path_.c_str(),
        lastFailure_.c_str());
}

bool SettingsStore::readValue(const std::string& key, Value& out) {
    ensureOpen();
    if (auto it = memory_.find(key); it != memory_.end()) {
        out = it->second;
        return true;
    }
    if (select_ == nullptr) {
        return false;
    }
    sqlite3_reset(select_);
    sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(select_);
    bool found = false;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(select_, 0)) {
            case SQLITE_INTEGER:
                out = static_cast<long long>(sqlite3_column_int64(select_, 0));
                found = true;
                break;
            case SQLITE_FLOAT:
                out = sqlite3_column_double(select_, 0);
                found = true;
                break;
            default:  // text or blobs put there by hand: not a value we can read
                break;
        }
    } else if (rc != SQLITE_DONE) {
        reportFailure("read", rc);
    }
    sqlite3_reset(select_);
    sqlite3_clear_bindings(select_);
    return found;
}

bool SettingsStore::writeToDb(const std::string& key, const Value& value) {
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, kindName(value), -1, SQLITE_STATIC);
    if (const auto* i = std::get_if<long long>(&value)) {
        sqlite3_bind_int64(upsert_, 3, *i);
    } else if (const auto* f = std::get_if<double>(&value)) {
        sqlite3_bind_double(upsert_, 3, *f);
    } else {
        sqlite3_bind_int(upsert_, 3, std::get<bool>(value) ? 1 : 0);
    }
    // In autocommit mode the statement is its own transaction: committed and synced on DONE.
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) {
        reportFailure("write", rc);
        return false;
    }
    return true;
}

void SettingsStore::committed() {
    if (onCommit_) {
        onCommit_();
    }
}

void SettingsStore::write(const std::string& key, const Value& value) {
    ensureOpen();
    retryFile();
    if (isNan(value)) {
        // SQLite would store NaN as NULL, which reads back as no value at all.
        if (reported_.insert(kNanReport).second) {
            log("settings: NaN cannot be saved (key %s); it is kept in memory for this run",
                key.c_str());
        }
        memory_.insert_or_assign(key, value);
        return;
    }
    // Until it reaches the file; storing it takes it off again.
    unsaved_.insert(key);
    if (transactionDepth_ > 0) {
        memory_.insert_or_assign(key, value);
        transactionKeys_.push_back(key);
        return;
    }
    // No comparison with the stored value: an equal value is written again all the same.
    if (upsert_ != nullptr && writeToDb(key, value)) {
        memory_.erase(key);
        unsaved_.erase(key);
        committed();
    } else {
        memory_.insert_or_assign(key, value);
    }
}

void SettingsStore::flush() {
    retryFile();
    if (upsert_ == nullptr || transactionDepth_ > 0) {
        return;
    }
    std::vector<std::string> keys;
    for (const auto& [key, value] : memory_) {
        if (!isNan(value)) {
            keys.push_back(key);
        }
    }
    commitTogether(keys);
}

bool SettingsStore::commitTogether(const std::vector<std::string>& keys) {
    if (keys.empty() || upsert_ == nullptr) {
        return keys.empty();
    }
    int rc = runSql(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        reportFailure("write", rc);
        return false;
    }
    bool stored = true;
    for (const auto& key : keys) {
        const auto it = memory_.find(key);
        if (it != memory_.end() && !writeToDb(key, it->second)) {
            stored = false;
            break;
        }
    }
    if (stored && (rc = runSql(db_, "COMMIT")) != SQLITE_OK) {
        reportFailure("write", rc);
        stored = false;
    }
    if (!stored) {
        // A failed statement may already have ended the transaction.
        if (sqlite3_get_autocommit(db_) == 0) {
            runSql(db_, "ROLLBACK");
        }
        return false;
    }
    for (const auto& key : keys) {
        memory_.erase(key);
        unsaved_.erase(key);
    }
    committed();
    return true;
}

void SettingsStore::transaction(const std::function<void()>& writes) {
    ensureOpen();
    ++transactionDepth_;
    writes();
    if (--transactionDepth_ > 0) {
        return;
    }
    std::vector<std::string> keys;
    keys.swap(transactionKeys_);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    commitTogether(keys);
}

int SettingsStore::getInt(const std::string& key, int def) {
    Value v;
    if (!readValue(key, v)) {
        return def;
    }
    if (const auto* i = std::get_if<long long>(&v)) {
        return clampToInt(*i);
    }
    if (const auto* f = std::get_if<double>(&v)) {
        if (std::isnan(*f)) {
            return def;
        }
        if (*f >= static_cast<double>(INT_MAX)) {
            return INT_MAX;
        }
        if (*f <= static_cast<double>(INT_MIN)) {
            return INT_MIN;
        }
        return static_cast<int>(std::lround(*f));
    }
    return std::get<bool>(v) ? 1 : 0;
}

void SettingsStore::setInt(const std::string& key, int value) {
    write(key, static_cast<long long>(value));
}

int64_t SettingsStore::getInt64(const std::string& key, int64_t def) {
    Value v;
    if (!readValue(key, v)) {
        return def;
    }
    if (const auto* i = std::get_if<long long>(&v)) {
        return *i;
    }
    if (const auto* f = std::get_if<double>(&v)) {
        // Beyond +-2^63 a double cannot be converted; such a value was never a count we wrote.
        if (std::isnan(*f) || *f >= 9.2e18 || *f <= -9.2e18) {
            return def;
        }
        return static_cast<int64_t>(std::llround(*f));
    }
    return std::get<bool>(v) ? 1 : 0;
}

void SettingsStore::setInt64(const std::string& key, int64_t value) {
    write(key, static_cast<long long>(value));
}

float SettingsStore::getFloat(const std::string& key, float def) {
    Value v;
    if (!readValue(key, v)) {
        return def;
    }
    if (const auto* i = std::get_if<long long>(&v)) {
        return static_cast<float>(*i);
    }
    if (const auto* f = std::get_if<double>(&v)) {
        return static_cast<float>(*f);
    }
    return std::get<bool>(v) ? 1.0f : 0.0f;
}

void SettingsStore::setFloat(const std::string& key, float value) {
    write(key, static_cast<double>(value));
}

bool SettingsStore::getBool(const std::string& key, bool def) {
    Value v;
    if (!readValue(key, v)) {
        return def;
    }
    if (const auto* i = std::get_if<long long>(&v)) {
        return *i != 0;
    }
    if (const auto* f = std::get_if<double>(&v)) {
        return *f != 0.0;
    }
    return std::get<bool>(v);
}

void SettingsStore::setBool(const std::string& key, bool value) {
    write(key, value);
}

bool SettingsStore::hasKey(const std::string& key) {
    Value v;
    return readValue(key, v);
}

}  // namespace perch
