// The storage of the state directory's stores (registry hives, settings, and
// the stores added later: firewall rules, shortcuts): one SQLite database
// file per store. A store of our own file format, rewritten whole under a
// lock for every change, is a small database written by hand; this gives
// the stores what a database does properly:
//
// - Every change is one transaction with a durable commit (write-ahead log,
//   synced at each commit), so it survives a crash once its call returned,
//   and a writer killed at any moment leaves the previous or the new state.
//   The log is kept (a reader without write access needs it) but cut back
//   after each checkpoint, so nothing grows without bound.
// - A file is made complete under a temporary name and renamed into place,
//   so a store file is either whole or damaged: a file that is not a store
//   of its kind, or fails the database's own structure check when it is
//   opened, is reported as InvalidData, never read as empty and never
//   written over.
// - Files are opened without following links, in folders that only their
//   owner (the effective user or root) can write; a store file gets its
//   exact mode whatever the umask.
// - A store that has no file yet reads as its seed, made in memory: reading
//   never creates a file.
//
// One connection per store and process stays open and is shared by the
// process's threads under the store's lock (reads are then queries, not
// file loads); a child made by fork opens its own. Concurrent processes wait
// for each other through the database's locks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error_codes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

class Transaction;

// What a kind of store is made of.
struct StoreKind {
    const char* relativePath;         // below the state directory, '/'-separated
    unsigned mode;                    // the exact mode of the file (and of its log)
    std::uint32_t applicationId;      // marks a file as a store of this kind
    int schemaVersion;                //
    const char* schema;               // SQL that makes the tables of a new store
    ErrorCode (*seed)(Transaction&);  // fills a new store; may be null
    const char* name;                 // what a person calls it ("the machine's registry")
};

// A prepared statement of the open transaction; reset when it goes out of
// scope. Blobs are bound and read as bytes (names may hold any byte).
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, ErrorCode prepareError = err::Success)
        : db_(db), stmt_(stmt), error_(prepareError) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view bytes);
    Statement& bindBytes(int index, const void* data, std::size_t size);

    // Steps once: true with a row. False when done or failed; error() tells.
    bool next();
    // Steps to the end (a statement that returns no rows).
    ErrorCode run();
    ErrorCode error() const { return error_; }

    std::int64_t integer(int column) const;
    std::string_view bytes(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    ErrorCode error_;
};

class Connection;

// The open transaction a store's callback works in.
class Transaction {
public:
    Transaction(Connection& connection, std::uint64_t generation) : connection_(connection), generation_(generation) {}
    // A statement cached on the connection by its text.
    Statement statement(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    // Changes whenever the store's content may have changed (a commit here
    // or by another process, another file): what was read under one value
    // is still true while it stays.
    std::uint64_t generation() const { return generation_; }

private:
    Connection& connection_;
    std::uint64_t generation_;
};

enum class Access { Read, Write };

// A store of one kind; make one per kind and process (a static).
class Store {
public:
    explicit Store(const StoreKind& kind);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs `body` in one transaction: committed when it returns Success, else
    // rolled back. A Write transaction makes the store's file when missing.
    ErrorCode run(Access access, const std::function<ErrorCode(Transaction&)>& body);

    // Runs `body` under the store's lock with the generation this process
    // last saw, without a transaction: for answering from what was read
    // before, where the caller accepts not seeing other processes' changes
    // made since. Returns what `body` returns.
    bool peek(const std::function<bool(std::uint64_t generation)>& body);

    // Opens the store's file as a change would and reads its structure, so
    // that a damaged or unreadable file is found before a run's first change.
    // A store without a file reads as its seed, which cannot be damaged: it
    // is neither built nor made here, and the answer is Success.
    ErrorCode check();

    // Closes this process's connection (the log is checkpointed).
    void close();

private:
    ErrorCode connect(Access access);
    ErrorCode openFile(const std::string& file, bool write, const std::string& rawDir);
    ErrorCode openSeed(const std::string& file, const std::string& rawDir);
    void settle(ErrorCode failure);
    ErrorCode transact(Access access, const std::function<ErrorCode(Transaction&)>& body, bool* verdict);

    const StoreKind& kind_;
    std::mutex lock_;
    std::unique_ptr<Connection> connection_;
    std::uint64_t generation_ = 1;
    // The failure of a commit that could not be settled (Store::settle):
    // until a change of this process is committed over it, what this
    // process would read is not what the next one finds.
    ErrorCode unsettled_ = err::Success;
    // Where and in which process the generation was last seen (see peek).
    std::string generationDir_;
    std::uint64_t generationForks_ = 0;
};

// Closes every store's connection of this process.
void closeAllStores();

// The store whose transaction failed last in this thread, and its file, as
// a failure line names them ("the machine's registry, /var/lib/.../machine.db"),
// when that failure's code is `code`; empty when this thread's last
// transaction of a store succeeded or failed with another code. A
// failure's code says what went wrong; this says where.
std::string failedStore(ErrorCode code);

// Opens every store that has a file, as a change would, and reads its
// structure: the first damaged or unreadable one is the failure (with
// failedStore naming it). A run asks before its first change, so that a
// damaged store stops it while there is nothing to undo.
ErrorCode checkStoreFiles();

// Called once at the start of each wait for a store that another process
// is changing (the store and its file, as failedStore names them), from
// the thread that waits; the wait then lasts until the other change ends,
// or a minute at most. None by default.
void setWaitNotice(std::function<void(const std::string& store)> notice);

}  // namespace platform::store
