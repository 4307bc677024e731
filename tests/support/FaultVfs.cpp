/*
 * Wraps SQLite's default VFS in one of its own that forwards calls to it and, on the way, injects
 * failures and counts syncs. The first FaultVfs fills the global VFS table, and every instance
 * registers that table as the default. From then on xOpen lays out a FaultFile for the file being
 * opened, and the file methods reach the wrapped file through real(). writeError is read from the
 * active instance at each write, so a test can switch it while a database is open, whereas the
 * open switches matter only inside xOpen.
 */
#include "support/FaultVfs.h"

#include <sqlite3.h>

#include <cassert>
#include <cerrno>

namespace testing_support {
namespace {

// Our file object: SQLite's header, then the real layer's file object right behind it.
struct FaultFile {
    sqlite3_file base;
    // Points just past this struct, into the same block SQLite allocated for the file, so it is
    // not freed on its own.
    sqlite3_file* real;
};

sqlite3_vfs g_vfs{};
sqlite3_vfs* g_real = nullptr;

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

// Gives 0, meaning no fault, when no instance is alive, so a file still open then writes normally.
int writeError() {
    FaultVfs* v = FaultVfs::active();
    return v != nullptr ? v->writeError : 0;
}

int xClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (int e = writeError(); e != 0) {
        return e;
    }
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (int e = writeError(); e != 0) {
        return e;
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    if (FaultVfs* v = FaultVfs::active()) {
        // Counted before forwarding, so a sync that fails in the real layer counts too. writeError
        // has no effect on syncs.
        ++v->syncs;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    // A full disk cannot give the WAL index its room either (the real layer writes to grow it).
    if (extend != 0 && writeError() != 0) {
        if (writeError() == SQLITE_FULL) {
            errno = ENOSPC;  // what the system says, and SQLite reports, on a real full disk
        }
        return SQLITE_IOERR_SHMSIZE;
    }
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int del) {
    return real(f)->pMethods->xShmUnmap(real(f), del);
}
int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// Version 3 tells SQLite it may call the shared-memory methods (version 2) and xFetch and xUnfetch
// (version 3). The initialiser is positional, so the order must follow sqlite3_io_methods.
const sqlite3_io_methods g_io = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* ff = reinterpret_cast<FaultFile*>(f);
    // SQLite calls xClose after a failed open only if pMethods is set. Null here keeps it from
    // closing a file that the early return below never opened.
    ff->base.pMethods = nullptr;
    ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
    FaultVfs* v = FaultVfs::active();
    // Journal, WAL and temporary files carry other type flags and open as usual.
    if (v != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0) {
        if (v->denyOpen) {
            return SQLITE_CANTOPEN;
        }
        if (v->readOnlyFiles) {
            // The access modes exclude each other, so READWRITE and CREATE are cleared before
            // READONLY is added; other bits, such as MAIN_DB, stay.
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
    }
    const int rc = g_real->xOpen(g_real, name, ff->real, flags, outFlags);
    // Looks at pMethods, not at rc: a layer may set its methods and still report an error, and
    // SQLite then has to be able to close the file through us.
    if (ff->real->pMethods != nullptr) {
        // The real layer must speak the same version we forward.
        assert(ff->real->pMethods->iVersion >= 3);
        ff->base.pMethods = &g_io;
    }
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* xDlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void xDlError(sqlite3_vfs*, int n, char* msg) {
    g_real->xDlError(g_real, n, msg);
}
void (*xDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return g_real->xDlSym(g_real, h, sym);
}
void xDlClose(sqlite3_vfs*, void* h) {
    g_real->xDlClose(g_real, h);
}
int xRandomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int xSleep(sqlite3_vfs*, int us) {
    return g_real->xSleep(g_real, us);
}
int xCurrentTime(sqlite3_vfs*, double* t) {
    return g_real->xCurrentTime(g_real, t);
}
int xGetLastError(sqlite3_vfs*, int n, char* msg) {
    return g_real->xGetLastError(g_real, n, msg);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) {
    return g_real->xCurrentTimeInt64(g_real, t);
}

}  // namespace

FaultVfs::FaultVfs() {
    // One instance at a time, since the registered table and active_ are shared.
    assert(active_ == nullptr);
    if (g_real == nullptr) {
        sqlite3_initialize();
        // Must happen before g_vfs is registered as the default, or the lookup would return g_vfs
        // itself and each call would forward to itself without end.
        g_real = sqlite3_vfs_find(nullptr);
        // Version 2 covers xCurrentTimeInt64. The system-call hooks of version 3 stay null, and at
        // this version SQLite does not use them.
        g_vfs.iVersion = 2;
        // SQLite allocates this many bytes per file. With 8-byte pointers FaultFile takes 16, so
        // the real layer's object starts at byte 16.
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "bramble-fault";
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        g_vfs.xAccess = xAccess;
        g_vfs.xFullPathname = xFullPathname;
        g_vfs.xDlOpen = xDlOpen;
        g_vfs.xDlError = xDlError;
        g_vfs.xDlSym = xDlSym;
        g_vfs.xDlClose = xDlClose;
        g_vfs.xRandomness = xRandomness;
        g_vfs.xSleep = xSleep;
        g_vfs.xCurrentTime = xCurrentTime;
        g_vfs.xGetLastError = xGetLastError;
        g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    }
    real_ = g_real;
    active_ = this;
    sqlite3_vfs_register(&g_vfs, 1);
}

FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(&g_vfs);
    // Registering a known VFS again just makes it the default; unregistering g_vfs alone would
    // leave the choice of a new default to SQLite.
    sqlite3_vfs_register(real_, 1);
    active_ = nullptr;
}

}  // namespace testing_support
