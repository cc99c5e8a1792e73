#include "server/PrefetchVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace server::sql {

namespace {

constexpr int kLine = 64;          // bytes per cache line
constexpr int kRecentPages = 64;   // pages asked for lately, remembered by their number (of 4 KB)

// A main database file: SQLite holds `base`, whose methods are `methods`; each passes the call on
// to `below`, the default VFS's file, which lives right behind this struct.
struct File {
    sqlite3_file base;
    sqlite3_io_methods methods;
    sqlite3_file* below;
    // The pages asked for lately (offset + 1, 0 when empty): an interior page that every lookup
    // passes through is still in the caches and is not asked for again.
    std::int64_t recent[kRecentPages];
};

sqlite3_vfs* lower = nullptr;  // the default VFS
sqlite3_vfs vfs;

sqlite3_file* below(sqlite3_file* f) { return reinterpret_cast<File*>(f)->below; }

int closeFile(sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); }
int readFile(sqlite3_file* f, void* to, int n, sqlite3_int64 at) { return below(f)->pMethods->xRead(below(f), to, n, at); }
int writeFile(sqlite3_file* f, const void* from, int n, sqlite3_int64 at) {
    return below(f)->pMethods->xWrite(below(f), from, n, at);
}
int truncateFile(sqlite3_file* f, sqlite3_int64 size) { return below(f)->pMethods->xTruncate(below(f), size); }
int syncFile(sqlite3_file* f, int flags) { return below(f)->pMethods->xSync(below(f), flags); }
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return below(f)->pMethods->xFileSize(below(f), size); }
int lockFile(sqlite3_file* f, int level) { return below(f)->pMethods->xLock(below(f), level); }
int unlockFile(sqlite3_file* f, int level) { return below(f)->pMethods->xUnlock(below(f), level); }
int checkReservedLock(sqlite3_file* f, int* out) { return below(f)->pMethods->xCheckReservedLock(below(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return below(f)->pMethods->xFileControl(below(f), op, arg); }
int sectorSize(sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); }
int deviceCharacteristics(sqlite3_file* f) { return below(f)->pMethods->xDeviceCharacteristics(below(f)); }
int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
}
int shmLock(sqlite3_file* f, int offset, int n, int flags) {
    return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
}
void shmBarrier(sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); }
int shmUnmap(sqlite3_file* f, int deleteFlag) { return below(f)->pMethods->xShmUnmap(below(f), deleteFlag); }
int unfetch(sqlite3_file* f, sqlite3_int64 at, void* page) { return below(f)->pMethods->xUnfetch(below(f), at, page); }

int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** page) {
    File& file = *reinterpret_cast<File*>(f);
    const int rc = file.below->pMethods->xFetch(file.below, at, n, page);
    if (rc != SQLITE_OK || *page == nullptr) return rc;  // not mapped: SQLite reads it instead
    std::int64_t& seen = file.recent[(at >> 12) % kRecentPages];
    if (seen == at + 1) return rc;
    seen = at + 1;
    const char* p = static_cast<const char*>(*page);
    for (int i = 0; i < n; i += kLine) __builtin_prefetch(p + i);
    return rc;
}

constexpr sqlite3_io_methods kMethods = {
    3,         closeFile, readFile,  writeFile,   truncateFile, syncFile,
    fileSize,  lockFile,  unlockFile, checkReservedLock, fileControl, sectorSize,
    deviceCharacteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch, unfetch};

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    // Journals, WAL and temporary files are never mapped: they are the default VFS's own files.
    if (!(flags & SQLITE_OPEN_MAIN_DB)) return lower->xOpen(lower, name, f, flags, outFlags);
    File& file = *reinterpret_cast<File*>(f);
    file.below = reinterpret_cast<sqlite3_file*>(&file + 1);
    file.below->pMethods = nullptr;
    const int rc = lower->xOpen(lower, name, file.below, flags, outFlags);
    if (file.below->pMethods == nullptr) {  // nothing to close
        f->pMethods = nullptr;
        return rc;
    }
    // Offer no more than the file below has: SQLite maps nothing through a file of version 1 or 2,
    // and uses no WAL without shared memory.
    file.methods = kMethods;
    file.methods.iVersion = std::min(kMethods.iVersion, file.below->pMethods->iVersion);
    std::fill(std::begin(file.recent), std::end(file.recent), 0);
    f->pMethods = &file.methods;
    return rc;
}

int deleteFile(sqlite3_vfs*, const char* name, int syncDir) { return lower->xDelete(lower, name, syncDir); }
int accessFile(sqlite3_vfs*, const char* name, int flags, int* out) { return lower->xAccess(lower, name, flags, out); }
int fullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return lower->xFullPathname(lower, name, n, out);
}
void* dlOpen(sqlite3_vfs*, const char* name) { return lower->xDlOpen(lower, name); }
void dlError(sqlite3_vfs*, int n, char* out) { lower->xDlError(lower, n, out); }
void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return lower->xDlSym(lower, handle, symbol); }
void dlClose(sqlite3_vfs*, void* handle) { lower->xDlClose(lower, handle); }
int randomness(sqlite3_vfs*, int n, char* out) { return lower->xRandomness(lower, n, out); }
int sleepFor(sqlite3_vfs*, int us) { return lower->xSleep(lower, us); }
int currentTime(sqlite3_vfs*, double* out) { return lower->xCurrentTime(lower, out); }
int lastError(sqlite3_vfs*, int n, char* out) { return lower->xGetLastError(lower, n, out); }
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return lower->xCurrentTimeInt64(lower, out); }
int setSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
    return lower->xSetSystemCall(lower, name, call);
}
sqlite3_syscall_ptr getSystemCall(sqlite3_vfs*, const char* name) { return lower->xGetSystemCall(lower, name); }
const char* nextSystemCall(sqlite3_vfs*, const char* name) { return lower->xNextSystemCall(lower, name); }

bool registerVfs() {
    lower = sqlite3_vfs_find(nullptr);
    // The calls of versions 2 and 3 are forwarded as they are: the default VFS on Unix has them all.
    if (lower == nullptr || lower->iVersion < 3) return false;
    vfs = sqlite3_vfs{};
    vfs.iVersion = 3;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + lower->szOsFile;
    vfs.mxPathname = lower->mxPathname;
    vfs.zName = "korvel-prefetch";
    vfs.xOpen = openFile;
    vfs.xDelete = deleteFile;
    vfs.xAccess = accessFile;
    vfs.xFullPathname = fullPathname;
    vfs.xDlOpen = dlOpen;
    vfs.xDlError = dlError;
    vfs.xDlSym = dlSym;
    vfs.xDlClose = dlClose;
    vfs.xRandomness = randomness;
    vfs.xSleep = sleepFor;
    vfs.xCurrentTime = currentTime;
    vfs.xGetLastError = lastError;
    vfs.xCurrentTimeInt64 = currentTimeInt64;
    vfs.xSetSystemCall = setSystemCall;
    vfs.xGetSystemCall = getSystemCall;
    vfs.xNextSystemCall = nextSystemCall;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
}

}  // namespace

const char* prefetchingVfs() {
    static const bool registered = registerVfs();
    return registered ? vfs.zName : nullptr;
}

}  // namespace server::sql
