#pragma once

struct sqlite3_vfs;

namespace testing_support {

// SQLite's default file layer with the failures a phone's storage can give, for tests that must
// run as root (where permissions do not bite) and without filling a real disk. While an
// instance lives it is SQLite's default VFS; databases opened meanwhile go through it.
class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // Every write and truncate fails with this SQLite code (SQLITE_FULL for a full disk,
    // SQLITE_IOERR_WRITE for a file system gone read-only), and so does growing the WAL index
    // (SQLITE_IOERR_SHMSIZE, as on a real full disk); 0 lets them through.
    int writeError = 0;
    // Main database files open read-only, as the OS does for a write-protected file.
    bool readOnlyFiles = false;
    // Main database files cannot be opened at all (permission denied).
    bool denyOpen = false;
    // Syncs asked of any file (database, WAL, journal): a kill cannot show a missing sync, a
    // count can.
    int syncs = 0;

    static FaultVfs* active() { return active_; }

private:
    static inline FaultVfs* active_ = nullptr;
    sqlite3_vfs* real_ = nullptr;
};

}  // namespace testing_support
