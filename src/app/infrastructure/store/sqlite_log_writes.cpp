/*
 * Puts a thin SQLite file system in front of the platform's default one, so that writes to the
 * write-ahead log reach the disk in larger pieces. register_vfs looks up the platform's file
 * system once and fills g_vfs, and open_file then gives each opened file one of two shared method
 * tables. Log files get the log_ methods, which gather bytes in the file's own buffer; other files
 * get plain forwarders. A log method that reads, measures or changes the real file calls hand_on
 * first, so the gathered bytes are in place before the platform acts.
 */
#include "app/infrastructure/store/sqlite_log_writes.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// log_write knows a frame header only by this length. The engine's smallest page is 512 bytes and
// the log's own header is 32, so neither can be taken for one.
constexpr int kFrameHeaderBytes = 24;
// Gathered writes are handed on before they pass this size: the platform's
// file system takes no more than 128 KiB in one write.
constexpr std::size_t kGatherLimit = 120 * 1024;

// Set by register_vfs before the engine can reach any function that uses it.
sqlite3_vfs* g_platform = nullptr;
// The engine keeps the pointer it is given at registration, and open files point into the two
// method tables, so all three need static storage.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_log_methods;
sqlite3_io_methods g_plain_methods;

// Lies at the start of the block the engine allocates for a file, with the platform's own file
// object directly behind it. The block is raw memory in which no constructor runs, so open_file
// sets every field by hand and the buffer is held by pointer.
struct WrappedFile {
    sqlite3_file base;
    sqlite3_file* real;
    std::vector<char>* pending;  // log files only
    sqlite3_int64 pending_start;
    bool commit_header;  // the last write was the header of a commit's frame
};

// Valid only while base stays the first member, because the engine passes the address of base.
WrappedFile* wrapped(sqlite3_file* f) { return reinterpret_cast<WrappedFile*>(f); }
sqlite3_file* real(sqlite3_file* f) { return wrapped(f)->real; }

// Writes the gathered run at the offset where it began and empties the buffer, also when the write
// fails. The error goes to whichever call caused the hand-on, and the bytes are not tried again.
int hand_on(WrappedFile* f)
{
    if (f->pending->empty()) return SQLITE_OK;
    const int rc = f->real->pMethods->xWrite(f->real, f->pending->data(), int(f->pending->size()), f->pending_start);
    f->pending->clear();
    return rc;
}

// ---- the log file ----

int log_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    // Adds to the run or starts a new one, and returns SQLITE_OK for bytes that are still only in
    // memory. Their write error, if any, comes from a later call on the same file.
    WrappedFile* f = wrapped(file);
    std::vector<char>& pending = *f->pending;
    const bool follows = !pending.empty() && offset == f->pending_start + sqlite3_int64(pending.size());
    // With 4096-byte pages a frame takes 4120 bytes, so 29 frames make 119480. The 30th header
    // brings that to 119504, but its page would make 123600, above 122880. The 119504 bytes are
    // handed on and the page starts a new run at its own offset.
    if (!follows || pending.size() + std::size_t(amount) > kGatherLimit) {
        if (const int rc = hand_on(f); rc != SQLITE_OK) return rc;
        // The buffer is empty here, so writing straight through keeps the order of the bytes.
        if (std::size_t(amount) >= kGatherLimit) return f->real->pMethods->xWrite(f->real, data, amount, offset);
        f->pending_start = offset;
    }
    const char* bytes = static_cast<const char*>(data);
    pending.insert(pending.end(), bytes, bytes + amount);
    if (amount == kFrameHeaderBytes) {
        // Bytes 4 to 7 of a frame's header hold the file's size after a commit, zero otherwise.
        std::uint32_t size_after = 0;
        std::memcpy(&size_after, bytes + 4, sizeof size_after);
        // The field is stored big-endian, but only zero against non-zero matters, so no byte swap
        // is needed.
        f->commit_header = size_after != 0;
        return SQLITE_OK;
    }
    // The page of a frame that ends no commit stays in the buffer, where the next frame's header
    // can join it.
    if (!f->commit_header) return SQLITE_OK;
    // A commit is whole in the log before the engine makes it visible to readers.
    f->commit_header = false;
    return hand_on(f);
}

int log_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    // Frames of a transaction still in progress may be only in the buffer, and the engine can ask
    // for them back through this file.
    if (const int rc = hand_on(wrapped(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xRead(real(file), data, amount, offset);
}

int log_truncate(sqlite3_file* file, sqlite3_int64 size)
{
    // Bytes left in the buffer would otherwise be written after the cut and lengthen the file
    // again.
    if (const int rc = hand_on(wrapped(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xTruncate(real(file), size);
}

int log_sync(sqlite3_file* file, int flags)
{
    if (const int rc = hand_on(wrapped(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xSync(real(file), flags);
}

int log_file_size(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = hand_on(wrapped(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xFileSize(real(file), size);
}

int log_file_control(sqlite3_file* file, int op, void* arg)
{
    if (const int rc = hand_on(wrapped(file)); rc != SQLITE_OK) return rc;
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int log_close(sqlite3_file* file)
{
    // The real file is closed and the buffer freed even when the last write fails; that earlier
    // error is the one reported.
    WrappedFile* f = wrapped(file);
    const int written = hand_on(f);
    const int closed = f->real->pMethods->xClose(f->real);
    delete f->pending;
    f->pending = nullptr;
    return written != SQLITE_OK ? written : closed;
}

// ---- every file: the rest passes through ----

int plain_close(sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); }
int plain_read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xRead(real(file), data, amount, offset);
}
int plain_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xWrite(real(file), data, amount, offset);
}
int plain_truncate(sqlite3_file* file, sqlite3_int64 size) { return real(file)->pMethods->xTruncate(real(file), size); }
int plain_sync(sqlite3_file* file, int flags) { return real(file)->pMethods->xSync(real(file), flags); }
int plain_file_size(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}
int plain_file_control(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}
int lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
int unlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
int check_reserved_lock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}
int sector_size(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
int device_characteristics(sqlite3_file* file) { return real(file)->pMethods->xDeviceCharacteristics(real(file)); }
// The engine makes its shared-memory calls on the database file, not on the log, so they cannot
// hand on gathered frames. That is why log_write must do so itself at the end of a commit.
int shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
}
int shm_lock(sqlite3_file* file, int offset, int n, int flags)
{
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}
void shm_barrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
int shm_unmap(sqlite3_file* file, int remove) { return real(file)->pMethods->xShmUnmap(real(file), remove); }
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

// The platform's methods of one file decide which of ours exist, so the engine
// sees the same abilities (shared memory, memory mapping) as without us.
sqlite3_io_methods methods_like(const sqlite3_io_methods& platform, bool log)
{
    // Starts with every slot null, so methods the platform's version lacks stay unset. The copied
    // iVersion tells the engine which slots it may call.
    sqlite3_io_methods m{};
    m.iVersion = platform.iVersion;
    m.xClose = log ? log_close : plain_close;
    m.xRead = log ? log_read : plain_read;
    m.xWrite = log ? log_write : plain_write;
    m.xTruncate = log ? log_truncate : plain_truncate;
    m.xSync = log ? log_sync : plain_sync;
    m.xFileSize = log ? log_file_size : plain_file_size;
    m.xLock = lock;
    m.xUnlock = unlock;
    m.xCheckReservedLock = check_reserved_lock;
    m.xFileControl = log ? log_file_control : plain_file_control;
    m.xSectorSize = sector_size;
    m.xDeviceCharacteristics = device_characteristics;
    if (platform.iVersion >= 2) {
        m.xShmMap = shm_map;
        m.xShmLock = shm_lock;
        m.xShmBarrier = shm_barrier;
        m.xShmUnmap = shm_unmap;
    }
    if (platform.iVersion >= 3) {
        m.xFetch = fetch;
        m.xUnfetch = unfetch;
    }
    return m;
}

std::once_flag g_methods_once;

int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags)
{
    WrappedFile* f = wrapped(file);
    // Stays null until the open has fully succeeded; on the error paths the engine therefore does
    // not call our xClose.
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->pending = nullptr;
    f->pending_start = 0;
    f->commit_header = false;
    const int rc = g_platform->xOpen(g_platform, name, f->real, flags, out_flags);
    if (rc != SQLITE_OK) {
        // The engine closes only a file whose methods are set.
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        return rc;
    }
    // Needs a file that is already open, since the tables are modelled on its methods. The first
    // success fills them for all later files, while each forwarder still looks up the methods of
    // its own real file.
    std::call_once(g_methods_once, [&] {
        g_log_methods = methods_like(*f->real->pMethods, true);
        g_plain_methods = methods_like(*f->real->pMethods, false);
    });
    const bool log = (flags & SQLITE_OPEN_WAL) != 0;
    if (log) {
        // A failed allocation becomes SQLITE_NOMEM, a result the engine understands, after the
        // real file is closed again.
        f->pending = new (std::nothrow) std::vector<char>();
        if (!f->pending) {
            f->real->pMethods->xClose(f->real);
            return SQLITE_NOMEM;
        }
    }
    f->base.pMethods = log ? &g_log_methods : &g_plain_methods;
    return SQLITE_OK;
}

// These forwarders pass g_platform rather than the wrapper they were called with, because the
// platform's functions expect their own object and its private data.
int delete_file(sqlite3_vfs*, const char* name, int sync_dir) { return g_platform->xDelete(g_platform, name, sync_dir); }
int access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_platform->xAccess(g_platform, name, flags, out); }
int full_pathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_platform->xFullPathname(g_platform, name, size, out);
}
void* dl_open(sqlite3_vfs*, const char* name) { return g_platform->xDlOpen(g_platform, name); }
void dl_error(sqlite3_vfs*, int size, char* out) { g_platform->xDlError(g_platform, size, out); }
void (*dl_sym(sqlite3_vfs*, void* handle, const char* symbol))(void) { return g_platform->xDlSym(g_platform, handle, symbol); }
void dl_close(sqlite3_vfs*, void* handle) { g_platform->xDlClose(g_platform, handle); }
int randomness(sqlite3_vfs*, int size, char* out) { return g_platform->xRandomness(g_platform, size, out); }
int sleep(sqlite3_vfs*, int microseconds) { return g_platform->xSleep(g_platform, microseconds); }
int current_time(sqlite3_vfs*, double* out) { return g_platform->xCurrentTime(g_platform, out); }
int last_error(sqlite3_vfs*, int size, char* out) { return g_platform->xGetLastError(g_platform, size, out); }
int current_time_int64(sqlite3_vfs*, sqlite3_int64* out) { return g_platform->xCurrentTimeInt64(g_platform, out); }
int set_system_call(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_platform->xSetSystemCall(g_platform, name, call);
}
sqlite3_syscall_ptr get_system_call(sqlite3_vfs*, const char* name) { return g_platform->xGetSystemCall(g_platform, name); }
const char* next_system_call(sqlite3_vfs*, const char* name) { return g_platform->xNextSystemCall(g_platform, name); }

constexpr const char* kName = "kalventora-gathered-log";

void register_vfs()
{
    g_platform = sqlite3_vfs_find(nullptr);
    // Version 3 is required because the time and system-call slots filled below forward to members
    // that older versions do not have.
    if (!g_platform || g_platform->iVersion < 3) throw std::runtime_error("the platform's SQLite file system is missing");
    g_vfs = sqlite3_vfs{};
    g_vfs.iVersion = 3;
    // The engine allocates this many bytes per file. It must cover both objects, since open_file
    // places the platform's one at f + 1.
    g_vfs.szOsFile = int(sizeof(WrappedFile)) + g_platform->szOsFile;
    g_vfs.mxPathname = g_platform->mxPathname;
    g_vfs.zName = kName;
    g_vfs.xOpen = open_file;
    g_vfs.xDelete = delete_file;
    g_vfs.xAccess = access;
    g_vfs.xFullPathname = full_pathname;
    g_vfs.xDlOpen = dl_open;
    g_vfs.xDlError = dl_error;
    g_vfs.xDlSym = dl_sym;
    g_vfs.xDlClose = dl_close;
    g_vfs.xRandomness = randomness;
    g_vfs.xSleep = sleep;
    g_vfs.xCurrentTime = current_time;
    g_vfs.xGetLastError = last_error;
    g_vfs.xCurrentTimeInt64 = current_time_int64;
    g_vfs.xSetSystemCall = set_system_call;
    g_vfs.xGetSystemCall = get_system_call;
    g_vfs.xNextSystemCall = next_system_call;
    // The zero keeps the platform's file system as the default, so only connections that name this
    // one use it.
    if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) throw std::runtime_error("cannot register the log file system");
}

}  // namespace

// If registration throws, the flag stays unset and the next call tries again.
const char* gathered_log_vfs_name()
{
    static std::once_flag once;
    std::call_once(once, register_vfs);
    return kName;
}
