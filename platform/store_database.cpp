#include "platform/store_database.h"

#include "platform/fault_injection.h"
#include "platform/store_file_seam.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "platform/state_dir.h"
#include "platform/status_calls.h"

namespace platform::store {

namespace {

// How long a store waits for another process's transaction before giving up.
constexpr int kBusyTimeoutMs = 60000;
// What the write-ahead log is cut back to after a checkpoint.
constexpr long long kLogSizeLimit = 1 << 20;

// Set when the database failed a call since the transaction of this thread
// began: a failure of the store itself, never the body's answer about what
// it found, whatever code it maps to (an I/O error of the system may read
// as an invalid parameter).
thread_local bool tStoreFailed = false;

ErrorCode fromSqlite(int rc, sqlite3* db) {
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            break;
        default:
            tStoreFailed = true;
    }
    switch (rc & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return err::Success;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return err::Busy;
        case SQLITE_NOMEM:
            return err::NotEnoughMemory;
        case SQLITE_FULL:
            return err::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return err::AccessDenied;
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
        case SQLITE_MISUSE:
            return err::InvalidParameter;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR: {
            if (ErrorCode injected = takeSeamFailure(); injected.failed()) return injected;
            int e = db ? sqlite3_system_errno(db) : 0;
            if (e == ELOOP) return err::AccessDenied;  // a link planted where a file of the store belongs
            if (e) return fromErrno(e);
            // An I/O error whose system error number is gone (a later call
            // of the database's own cleared it) is still an I/O error of the
            // disk, not damaged data.
            return (rc & 0xFF) == SQLITE_CANTOPEN ? err::AccessDenied : err::IoDevice;
        }
        default:
            // SQLITE_CORRUPT, SQLITE_NOTADB, SQLITE_FORMAT, a schema that is not
            // ours: the file is damaged.
            return err::InvalidData;
    }
}

unsigned folderMode() { return ::geteuid() == 0 ? 0755 : 0700; }

std::mutex& storesLock() {
    static std::mutex m;
    return m;
}

std::vector<Store*>& allStores() {
    static std::vector<Store*> stores;
    return stores;
}

class FolderLock {
public:
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = fromErrnoForPath(errno, folder.c_str(), ObjectKind::Directory);
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = fromErrno(errno);
            return;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    ErrorCode error() const { return error_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    ErrorCode error_ = err::Success;
};

std::string folderOf(const std::string& file) { return file.substr(0, file.rfind('/')); }

// A store as a person reads it: its name, then its file.
std::string describe(const StoreKind& kind) {
    std::string where = kind.name ? kind.name : kind.relativePath;
    const std::string dir = stateDirectoryPath();
    if (!dir.empty()) where += ", " + dir + "/" + kind.relativePath;
    return where;
}

std::mutex& noticeLock() {
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& waitNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}

// Waits for another process's transaction: short sleeps at first (most
// transactions take a few milliseconds), then a tenth of a second each, a
// minute in all; the wait is said once, as it begins.
int busyWait(void* kind, int count) {
    static const int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = int(sizeof kDelaysMs / sizeof kDelaysMs[0]);
    long long waited = 0;
    for (int i = 0; i < count && i < kSteps; ++i) waited += kDelaysMs[i];
    if (count > kSteps) waited += (long long)(count - kSteps) * 100;
    if (waited >= kBusyTimeoutMs) return 0;
    if (count == 0) {
        std::function<void(const std::string&)> notice;
        {
            std::lock_guard<std::mutex> g(noticeLock());
            notice = waitNotice();
        }
        if (notice) notice(describe(*static_cast<const StoreKind*>(kind)));
    }
    const int delay = count < kSteps ? kDelaysMs[count] : 100;
    struct timespec pause {0, long(delay) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    return 1;
}

// Counts the forks this process came out of, so a connection can tell it was
// inherited without asking the system for the process id at every call.
std::atomic<std::uint64_t> gForks{0};

void closeBeforeFork();

// A database connection must not cross a fork: even one the child never
// uses leaves the database's per-file lock records behind in the child,
// where a new connection would trust them. So every store is closed before
// a fork (posix_spawn, which starts programs, runs no such handler and
// needs none); a connection still seen in a child is left alone.
void watchForks() {
    static std::once_flag once;
    std::call_once(once, [] { ::pthread_atfork(closeBeforeFork, nullptr, [] { gForks.fetch_add(1); }); });
}

}  // namespace

// ---- statements ----------------------------------------------------------

Statement::~Statement() {
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (!error_.failed() && stmt_) {
        if (int rc = sqlite3_bind_int64(stmt_, index, value)) error_ = fromSqlite(rc, db_);
    }
    return *this;
}

Statement& Statement::bindBytes(int index, const void* data, std::size_t size) {
    if (!error_.failed() && stmt_) {
        // A zero-length blob, never NULL: an empty name is the default value.
        if (int rc = sqlite3_bind_blob64(stmt_, index, size ? data : "", size, SQLITE_STATIC))
            error_ = fromSqlite(rc, db_);
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view bytes) { return bindBytes(index, bytes.data(), bytes.size()); }

bool Statement::next() {
    if (error_.failed()) return false;
    if (!stmt_) {
        error_ = err::InvalidData;
        return false;
    }
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) error_ = fromSqlite(rc, db_);
    return false;
}

ErrorCode Statement::run() {
    while (next()) {
    }
    return error_;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::bytes(int column) const {
    const void* p = sqlite3_column_blob(stmt_, column);
    int n = sqlite3_column_bytes(stmt_, column);
    if (!p || n <= 0) return {};
    return std::string_view(static_cast<const char*>(p), static_cast<size_t>(n));
}

// ---- connections -----------------------------------------------------------

class Connection {
public:
    Connection() : forks(gForks.load()) {}
    ~Connection() {
        for (auto& [_, stmt] : statements) sqlite3_finalize(stmt);
        if (db) sqlite3_close_v2(db);
        if (folder >= 0) ::close(folder);
    }
    bool inherited() const { return forks != gForks.load(); }

    // The file's state now, looked up in its folder (no path walk).
    bool look(struct stat* st) const { return detail::statAt(folder, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0; }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3_stmt* prepare(const char* sql, ErrorCode* error) {
        auto it = statements.find(sql);
        if (it != statements.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            *error = fromSqlite(rc, db);
            return nullptr;
        }
        statements.emplace(sql, stmt);
        return stmt;
    }

    // Runs SQL without results (several statements allowed).
    ErrorCode exec(const char* sql) { return fromSqlite(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }

    // Runs one statement without results, kept prepared.
    ErrorCode run(const char* sql) {
        ErrorCode e = err::Success;
        sqlite3_stmt* stmt = prepare(sql, &e);
        if (!stmt) return e;
        return Statement(db, stmt).run();
    }

    // The first column of the first row of a statement, as text.
    ErrorCode text(const char* sql, std::string* out) {
        ErrorCode e = err::Success;
        sqlite3_stmt* stmt = prepare(sql, &e);
        if (!stmt) return e;
        Statement st(db, stmt);
        out->clear();
        if (st.next()) {
            if (const unsigned char* t = sqlite3_column_text(stmt, 0)) *out = reinterpret_cast<const char*>(t);
        }
        return st.error();
    }

    ErrorCode integer(const char* sql, std::int64_t* out) {
        ErrorCode e = err::Success;
        sqlite3_stmt* stmt = prepare(sql, &e);
        if (!stmt) return e;
        Statement st(db, stmt);
        *out = 0;
        if (st.next()) *out = st.integer(0);
        return st.error();
    }

    sqlite3* db = nullptr;
    std::uint64_t forks;  // gForks when this was opened
    std::string rawDir;   // the state directory as configured when this was opened
    std::string path;     // the store's file, or where it would be (memory)
    int folder = -1;      // the file's folder, open (none for a memory store)
    std::string name;     // the file's name in it
    // The file as last seen. Its size or time changes when a checkpoint
    // writes it, or when something other than the database does: either way
    // it is opened and checked again.
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec modified {};
    bool memory = false;  // the seed in memory: the store has no file yet
    bool writable = false;
    std::int64_t dataVersion = -1;
    std::unordered_map<const char*, sqlite3_stmt*> statements;
};

Statement Transaction::statement(const char* sql) {
    ErrorCode e = err::Success;
    sqlite3_stmt* stmt = connection_.prepare(sql, &e);
    return Statement(connection_.db, stmt, stmt ? err::Success : (e.failed() ? e : err::InvalidData));
}

std::int64_t Transaction::lastInsertId() const { return sqlite3_last_insert_rowid(connection_.db); }

int Transaction::changes() const { return sqlite3_changes(connection_.db); }

namespace {

// Makes the tables of a new store, marks it and fills it with its seed.
ErrorCode build(Connection& c, const StoreKind& kind) {
    if (ErrorCode e = c.exec("BEGIN"); e.failed()) return e;
    char marks[96];
    std::snprintf(marks, sizeof marks, "PRAGMA application_id = %d; PRAGMA user_version = %d;",
                  static_cast<int>(kind.applicationId), kind.schemaVersion);
    ErrorCode e = c.exec(kind.schema);
    if (!e.failed()) e = c.exec(marks);
    if (!e.failed() && kind.seed) {
        Transaction tx(c, 0);
        e = kind.seed(tx);
    }
    if (!e.failed()) e = c.exec("COMMIT");
    // The statement's failure is what is reported; the rollback only ends the transaction.
    if (e.failed()) (void)c.exec("ROLLBACK");
    return e;
}

// Whether an opened file is a sound store of this kind.
ErrorCode verify(Connection& c, const StoreKind& kind) {
    std::int64_t id = 0, version = 0;
    if (ErrorCode e = c.integer("PRAGMA application_id", &id); e.failed()) return e;
    if (static_cast<std::uint32_t>(id) != kind.applicationId) return err::InvalidData;
    if (ErrorCode e = c.integer("PRAGMA user_version", &version); e.failed()) return e;
    if (version != kind.schemaVersion) return err::InvalidData;
    std::string result;
    if (ErrorCode e = c.text("PRAGMA quick_check", &result); e.failed()) return e;
    if (result != "ok") return err::InvalidData;
    return err::Success;
}

// Makes the store's file: complete under a temporary name, then renamed into
// place, so a file at the store's name is never half made.
ErrorCode createFile(const std::string& file, const StoreKind& kind) {
    const std::string folder = folderOf(file);
    FolderLock lock(folder);
    if (lock.error().failed()) return lock.error();
    struct stat st {};
    if (detail::statLink(file.c_str(), &st) == 0) return err::Success;  // another process made it meanwhile
    const std::string tmp = file + ".new";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((tmp + suffix).c_str());
    int fd = ::open(tmp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, kind.mode);
    if (fd < 0) return fromErrnoForPath(errno, tmp.c_str());
    ErrorCode e = ::fchmod(fd, kind.mode) == 0 ? err::Success : fromErrno(errno);
    ::close(fd);
    if (!e.failed()) {
        Connection c;
        int rc = sqlite3_open_v2(tmp.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        e = fromSqlite(rc, c.db);
        // The file is discarded if this fails, so it needs no journal.
        if (!e.failed()) e = c.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        if (!e.failed()) e = build(c, kind);
        std::string mode;
        if (!e.failed()) e = c.text("PRAGMA journal_mode = WAL", &mode);
        if (!e.failed() && mode != "wal") e = err::NotSupported;
    }
    if (!e.failed()) {
        fd = ::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) e = fromErrno(errno);
        if (fd >= 0) ::close(fd);
    }
    if (!e.failed() && ::rename(tmp.c_str(), file.c_str()) != 0) e = fromErrno(errno);
    if (e.failed()) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink((tmp + suffix).c_str());
        return e;
    }
    // The store's name goes to the disk with its folder, like every file
    // whose loss a crash must not bring; a failure is the caller's (the
    // complete file stands at its name, and a later call finds it there).
    return syncFolderAt(lock.fd());
}

}  // namespace

// ---- stores ------------------------------------------------------------------

Store::Store(const StoreKind& kind) : kind_(kind) {
    watchForks();
    std::lock_guard<std::mutex> g(storesLock());
    allStores().push_back(this);
}

Store::~Store() {
    close();
    std::lock_guard<std::mutex> g(storesLock());
    auto& v = allStores();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Store::close() {
    std::lock_guard<std::mutex> g(lock_);
    if (connection_ && connection_->inherited()) {
        // Inherited through fork: the parent's connection, not closed here.
        (void)connection_.release();
    }
    connection_.reset();
}

bool Store::peek(const std::function<bool(std::uint64_t)>& body) {
    std::lock_guard<std::mutex> g(lock_);
    // Not after a commit that could not be settled (see settle).
    if (unsettled_.failed()) return false;
    // Not across a fork or a move of the state directory.
    if (generationForks_ != gForks.load() || generationDir_.empty() || generationDir_ != stateDirectoryPath())
        return false;
    return body(generation_);
}

void closeAllStores() {
    std::lock_guard<std::mutex> g(storesLock());
    for (Store* s : allStores()) s->close();
}

namespace {
void closeBeforeFork() { closeAllStores(); }
}  // namespace

ErrorCode Store::connect(Access access) {
    const bool write = access == Access::Write;
    const std::string rawDir = stateDirectoryPath();
    if (connection_ && connection_->inherited()) {
        // A child made by fork must not use (or close) its parent's
        // connection: the database's locks belong to the parent.
        (void)connection_.release();
    }
    if (connection_ && !rawDir.empty() && connection_->rawDir == rawDir) {
        Connection& c = *connection_;
        struct stat st {};
        if (c.memory) {
            if (!write && detail::statLink(c.path.c_str(), &st) != 0 && errno == ENOENT) return err::Success;
        } else if (c.look(&st) && S_ISREG(st.st_mode) && st.st_dev == c.dev && st.st_ino == c.ino &&
                   st.st_size == c.size && st.st_mtim.tv_sec == c.modified.tv_sec &&
                   st.st_mtim.tv_nsec == c.modified.tv_nsec && (!write || c.writable)) {
            return err::Success;
        }
    }
    connection_.reset();
    ++generation_;

    std::string dir;
    ErrorCode e = openStateDirectory(write, &dir);
    if (e == err::FileNotFound && !write) return openSeed(rawDir + "/" + kind_.relativePath, rawDir);
    if (e.failed()) return e;
    const std::string relative = kind_.relativePath;
    std::string path = dir;
    for (size_t pos = 0, slash; (slash = relative.find('/', pos)) != std::string::npos; pos = slash + 1) {
        path += '/';
        path.append(relative, pos, slash - pos);
        e = checkPrivateFolder(path);
        if (e == err::FileNotFound || e == err::PathNotFound) {
            if (!write) return openSeed(dir + "/" + relative, rawDir);
            if (::mkdir(path.c_str(), folderMode()) == 0) {
                // Exactly this mode, whatever the umask.
                if (ErrorCode e2 = setFolderMode(path, folderMode()); e2.failed()) return e2;
            } else if (errno != EEXIST) {
                return fromErrnoForPath(errno, path.c_str(), ObjectKind::Directory);
            }
            e = checkPrivateFolder(path);
        }
        if (e.failed()) return e;
    }
    path = dir + "/" + relative;
    return openFile(path, write, rawDir);
}

// A store without a file reads as its seed, made in memory; `file` is where
// the file would be, looked for at each use.
ErrorCode Store::openSeed(const std::string& file, const std::string& rawDir) {
    auto c = std::make_unique<Connection>();
    int rc =
        sqlite3_open_v2(":memory:", &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return fromSqlite(rc, c->db);
    if (ErrorCode e = build(*c, kind_); e.failed()) return e;
    c->memory = true;
    c->rawDir = rawDir;
    c->path = file;
    connection_ = std::move(c);
    return err::Success;
}

ErrorCode Store::openFile(const std::string& file, bool write, const std::string& rawDir) {
    struct stat st {};
    if (detail::statLink(file.c_str(), &st) != 0) {
        if (errno != ENOENT) return fromErrnoForPath(errno, file.c_str());
        if (!write) return openSeed(file, rawDir);
        if (ErrorCode e = createFile(file, kind_); e.failed()) return e;
        if (detail::statLink(file.c_str(), &st) != 0) return fromErrnoForPath(errno, file.c_str());
    }
    // A link, or a file someone else could have put or changed, is not ours.
    if (!S_ISREG(st.st_mode)) return err::AccessDenied;
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return err::AccessDenied;
    if (st.st_mode & S_IWOTH) return err::AccessDenied;
    const bool writable = ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
    if (write && !writable) return err::AccessDenied;

    auto c = std::make_unique<Connection>();
    const int flags =
        (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &c->db, flags, seamedFileLayer());
    if (rc != SQLITE_OK) return fromSqlite(rc, c->db);
    sqlite3_extended_result_codes(c->db, 1);
    sqlite3_busy_handler(c->db, busyWait, const_cast<StoreKind*>(&kind_));
    if (writable) {
        // Keep the log and its index after the last connection closes: a
        // reader without write access cannot make them.
        int persist = 1;
        sqlite3_file_control(c->db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        char limit[64];
        std::snprintf(limit, sizeof limit, "PRAGMA journal_size_limit = %lld;", kLogSizeLimit);
        if (ErrorCode e = c->exec(limit); e.failed()) return e;
    }
    // A commit returns once it is on disk.
    if (ErrorCode e = c->exec(faults::syncsSkipped() ? "PRAGMA synchronous = OFF;" : "PRAGMA synchronous = FULL;");
        e.failed())
        return e;
    if (ErrorCode e = verify(*c, kind_); e.failed()) return e;
    if (writable) {
        std::string mode;
        if (ErrorCode e = c->text("PRAGMA journal_mode", &mode); e.failed()) return e;
        if (mode != "wal") {
            if (ErrorCode e = c->text("PRAGMA journal_mode = WAL", &mode); e.failed()) return e;
        }
    }
    c->rawDir = rawDir;
    c->path = file;
    c->dev = st.st_dev;
    c->ino = st.st_ino;
    c->writable = writable;
    c->folder = ::open(folderOf(file).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (c->folder < 0) return fromErrno(errno, ObjectKind::Directory);
    c->name = file.substr(file.rfind('/') + 1);
    // As the file is now: opening may have rolled a log into it. (Should it
    // have been replaced meanwhile, the next call sees another file.)
    if (!c->look(&st)) return fromErrnoForPath(errno, file.c_str());
    c->size = st.st_size;
    c->modified = st.st_mtim;
    connection_ = std::move(c);
    return err::Success;
}

// A commit that failed at its sync may have put the whole change into the
// store's log all the same: this connection reads the store as it was, but
// the next process to open it after the last one closed would find the
// change there. A change of nothing, committed after it, takes the failed
// commit's place in the log, so the store is what it was for every reader.
// Should even that fail, the connection goes, and until a change of this
// process is committed over the failed one (at the same place in the log),
// a read fails as the commit did: this process would read the store as its
// other users' shared index has it, while a process that opens it after
// they have all closed would read the failed commit back from the log.
void Store::settle(ErrorCode failure) {
    Connection& c = *connection_;
    char same[64];
    std::snprintf(same, sizeof same, "PRAGMA user_version = %d;", kind_.schemaVersion);
    ErrorCode e = c.run("BEGIN IMMEDIATE");
    if (!e.failed()) e = c.exec(same);
    if (!e.failed()) e = c.run("COMMIT");
    if (e.failed()) {
        // The failed commit's own error is what the caller hears; this one
        // only tells that the store could not be made sure of here.
        if (!sqlite3_get_autocommit(c.db)) (void)c.run("ROLLBACK");
        connection_.reset();
        unsettled_ = failure;
    }
    ++generation_;
}

ErrorCode Store::check() {
    // Looked at name by name without following a link: a missing level
    // means there is no file; anything else at a level (a link, a file
    // where a folder belongs) is left to the opening below, which refuses it.
    const std::string rawDir = stateDirectoryPath();
    std::string path = rawDir;
    const std::string relative = kind_.relativePath;
    for (size_t pos = 0; !rawDir.empty();) {
        const size_t slash = relative.find('/', pos);
        path += '/';
        path.append(relative, pos, slash == std::string::npos ? std::string::npos : slash - pos);
        struct stat st {};
        if (detail::statLink(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return err::Success;
            break;
        }
        if (slash == std::string::npos || !S_ISDIR(st.st_mode)) break;
        pos = slash + 1;
    }
    return run(Access::Read, [](Transaction&) { return err::Success; });
}

namespace {
thread_local std::string tFailedStore;
thread_local ErrorCode tFailedCode = err::Success;
}  // namespace

void setWaitNotice(std::function<void(const std::string&)> notice) {
    std::lock_guard<std::mutex> g(noticeLock());
    waitNotice() = std::move(notice);
}

std::string failedStore(ErrorCode code) { return code == tFailedCode ? tFailedStore : std::string(); }

ErrorCode Store::run(Access access, const std::function<ErrorCode(Transaction&)>& body) {
    bool verdict = false;
    const ErrorCode e = transact(access, body, &verdict);
    if (e.failed() && !verdict) {
        tFailedStore = describe(kind_);
        tFailedCode = e;
    } else {
        tFailedStore.clear();
        tFailedCode = err::Success;
    }
    return e;
}

ErrorCode Store::transact(Access access, const std::function<ErrorCode(Transaction&)>& body, bool* verdict) {
    std::lock_guard<std::mutex> g(lock_);
    tStoreFailed = false;
    if (unsettled_.failed() && access == Access::Read) return unsettled_;
    if (ErrorCode e = connect(access); e.failed()) return e;
    Connection& c = *connection_;
    generationDir_ = c.rawDir;
    generationForks_ = c.forks;
    ErrorCode e = c.run(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (e.failed()) return e;
    auto rollback = [&] {
        // The body's or the commit's failure is what is reported; the rollback only ends the transaction.
        if (!sqlite3_get_autocommit(c.db)) (void)c.run("ROLLBACK");
        ++generation_;
    };
    if (!c.memory) {
        // Another connection's commit since our last look.
        std::int64_t version = 0;
        if ((e = c.integer("PRAGMA data_version", &version)).failed()) {
            rollback();
            return e;
        }
        if (version != c.dataVersion) {
            c.dataVersion = version;
            ++generation_;
        }
    }
    Transaction tx(c, generation_);
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(c.db);
    e = body(tx);
    // Only a commit that writes to the log takes a failed one's place there.
    const bool wrote = sqlite3_total_changes64(c.db) != changesBefore;
    // The body's own answer about what it found (a key that is not there,
    // one that has sub-keys, a name too long) is no failure of the store.
    *verdict = !tStoreFailed && (e == err::FileNotFound || e == err::PathNotFound || e == err::InvalidParameter ||
               e == err::AccessDenied || e == err::KeyDeleted || e == err::NoMoreItems || e == err::MoreData ||
               e == err::AlreadyExists || e == err::FileExists);
    if (!e.failed() && access == Access::Write && faults::shouldFail(faults::StoreWrite, &e)) {
        rollback();
        return e;
    }
    if (!e.failed()) {
        e = c.run("COMMIT");
        if (e.failed()) {
            rollback();
            if (!c.memory) settle(e);
            return e;
        }
    }
    if (e.failed()) {
        rollback();
        return e;
    }
    if (access == Access::Write) {
        ++generation_;
        if (wrote) unsettled_ = err::Success;
        // A commit may have checkpointed the log into the file: that change
        // is ours, not a reason to open and check the file again.
        struct stat st{};
        if (c.look(&st) && st.st_dev == c.dev && st.st_ino == c.ino) {
            c.size = st.st_size;
            c.modified = st.st_mtim;
        }
    }
    return err::Success;
}

}  // namespace platform::store
