// The backup file: the old content of files an installation overwrote, so
// that an uninstallation or a revert can put it back.
//
// Layout (integers little-endian): the 39-byte header "Norda Software
// installer backup file.\n" and a NUL; then per file a length-prefixed path
// (16-bit length counting the path and its NUL), the 64-bit size of the
// saved data, a 32-bit checksum and the data; a terminator, the
// length-prefixed string of length 1 (bytes 01 00 00). The checksum is that
// of the content expected at the path when restoring: a file the user
// changed since is left alone. After the terminator, where older readers
// stop, a finished file holds the saved files' owners, groups and modes:
// the 45-byte header "Norda Software installer backup attributes.\n" with
// its NUL, then per file its length-prefixed path, 32-bit owner, group and
// permission bits, and the terminator again; then, where the readers of
// that list stop, the 55-byte header "Norda Software installer backup
// attributes and times.\n" with its NUL, then per file its length-prefixed
// path, 32-bit owner, group, permission bits and flags (1: times held),
// the 64-bit access and modification times (seconds, nanoseconds), and the
// terminator. A restore gives a file back as a new file with these (root's,
// 0600, where a file has none: an older backup), never with what it finds
// at the name.
//
// The lists are written when the file is ended; until then each saved
// file's attributes go, in the form of the second list (its header, no
// terminator), to a file beside it: a run killed before its backup ends
// leaves them there for the restore of its recovery (attributesPathOf names
// that file; its name is one removeStaleSiblings takes for the backup's
// leftover). They are made durable with the records by Flush, once for all
// the files added since the last one, which a caller does before it
// replaces or removes the first of them: a run that saves many files and
// then changes them pays one sync for the batch, not one per file. A
// caller that changes nothing before the file is ended (the saving of an
// earlier installation) needs no Flush at all: the ended file holds
// everything, synced by close, and the file beside it is never made (or
// goes).
//
// The file is written where nobody else can steer it: create makes a new
// file exclusively, without following links, readable by its owner only
// (callers pass a fresh name beside the final path and put it in place
// with the replacing rename). The uninstaller restores as root whatever a
// backup file lists, so a backup file that others could have written is
// refused like an untrusted action log, and its records are read with
// every length checked against what the file holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "common/error.h"
#include "common/log_console.h"
#include "common/streams.h"
#include "platform/file_owner.h"
#include "platform/files.h"
#include "platform/safe_path.h"

class DurableBatch;
class InstallerUI;

class BackupFile : public PFileStream {
public:
    static constexpr int kHeaderSize = 39;
    static constexpr int kAttributesHeaderSize = 45;
    static const char kAttributesHeader[kAttributesHeaderSize];
    static constexpr int kTimesHeaderSize = 55;
    static const char kTimesHeader[kTimesHeaderSize];
    static constexpr int kMaxPathBytes = 1559;
    // The largest backup file read: the old content of the files one
    // installation replaced. A larger one is refused like an untrusted one.
    static constexpr uint64_t kMaxBackupBytes = uint64_t(16) << 30;
    static const char kHeader[kHeaderSize];

    BackupFile() noexcept = default;
    ~BackupFile() override;

    // 0, or -1 when not closed or the file cannot be made (an existing
    // name is refused). Writes the header; a file made but whose header
    // could not be written is removed again.
    [[nodiscard]] int create(const char* path);
    // 0, or -1 when not closed, the file cannot be opened, is untrusted
    // (see the file comment; the reason goes to `log` when given) or does
    // not begin with the header.
    int openForReading(const char* path, PConsole* log = nullptr);
    // 0 when the file at `path` passes the trusted-file checks, 1 when
    // there is none, -1 when it is there but refused (*message, may be
    // null, then names it and says why). Nothing is read.
    static int checkTrusted(const char* path, std::string* message);
    // True when the file begins with the whole header (its NUL included).
    static bool isBackupFile(const char* path);
    // Appends a record with the file's current content (on the disk, with
    // its owner, mode and times, after the next Flush). Errors have origin
    // "BackupFile::addFile" and code -1; after one, the file takes no more
    // records and ends after the last complete one. The record of a small
    // file is held with others and written with them once they grow, by
    // Flush or by close: a write of them that fails fails the add, Flush or
    // close that made it (the records held are lost with it, and the file
    // ends after those written before). In a folder a user
    // other than root can change (its owner, or writable by its group or
    // others), a file with a second name (a hard link) or that belongs to
    // neither root nor that folder's owner is not saved, nor is a link at
    // the name: no error, and passedOver says why (empty when saved).
    ErrorChain& addFile(ErrorChain& err, const char* path, int pathBufferLength, uint32_t checksum, bool checksumGiven);
    // addFile for the files of an earlier installation, one after another
    // (its saving before its removal), each opened once: its folder is
    // reached through the folders held for the file before
    // (platform::openPlainFileBy) and looked at once while it is held.
    // What cannot be saved at the name is no error here: a link, FIFO,
    // device, socket or folder there, or a folder on the way that is a
    // link the walk refuses, is passed over (passedOver says why, as
    // platform::openPlainFile does); a name where nothing can be opened
    // sets `missing`. The folders are let go by close.
    ErrorChain& addHeldFile(ErrorChain& err, const std::string& path);
    // The checksum of a file (0 for a missing or empty one).
    static uint32_t fileChecksum(const char* path);
    // The same for the file open at `in`, read from where it stands.
    static uint32_t handleChecksum(platform::FileHandle in);
    // The checksum of bytes held in memory (the same result as for a file
    // holding them).
    static uint32_t dataChecksum(const void* data, uint64_t size);
    // Appends, while writing, every whole record of the backup file at
    // `path` (an earlier installation's of the same product, checked like
    // any backup file the uninstaller reads; none there is no error) with
    // the owners and modes stored for them, and Flushes: an installation
    // over an installed product carries what the earlier runs saved before
    // it saves anything itself. Errors have origin "BackupFile::carryFrom";
    // one that reached this file fails it as addFile's do.
    ErrorChain& carryFrom(ErrorChain& err, const char* path, PConsole* log = nullptr);
    // Puts the saved files back; a path saved more than once is given back
    // from its latest record to its earliest (each over what the next later
    // one was saved against), so the earliest state is what it ends with.
    // 0 after the terminator, -1 when the file
    // is not open for reading or ends or breaks before it (recordsEnd says
    // how). Every path met goes to recordedPaths; each restore that could
    // not be written counts in restoreFailures (a detail "FAILED to
    // restore ..." is shown).
    [[nodiscard]] int restore(PConsole* log, InstallerUI* ui);
    // How the last restore's records ended. A writer that could not end
    // the file (its terminator failed) leaves it after its last whole
    // record, wherever the file is put then. One killed while it added a
    // record leaves a file that ends inside it (or, once the system lost
    // what was never synced, zero bytes after the last whole one): the
    // records it reached are all the writer made durable, and the list
    // beside names no file past them. Anything else before the terminator
    // (a record that cannot be one, a listed file the records do not
    // reach, data that cannot be read) is damage: the records after it are
    // lost, and the files they would give back are not known. Only the
    // unfinished file a killed run's mark names may end inside a record:
    // the caller, who knows which file it reads, judges that.
    enum class RecordsEnd { Terminator, BetweenRecords, InsideRecord, Damaged };
    RecordsEnd recordsEnd = RecordsEnd::Damaged;
    // Makes the records added so far and the attributes noted for them
    // durable: the attributes written to the file beside and synced (when
    // any were noted since the last Flush), then the file itself synced.
    // A failure fails the file (failed, failure) as a failed addFile does:
    // no file it would describe may be replaced. A file failed before
    // (a write of a record or of the attributes written ahead) fails every
    // later Flush too: what it lost cannot be made durable any more.
    ErrorChain& Flush(ErrorChain& err) override;
    // Writes the terminator when writing; closes. 0, or -1 when a file
    // being written could not be ended whole (terminator or close failed).
    // A file ended whole takes the place of the attributes file beside it,
    // which goes.
    int close();
    // The file beside the backup file `path` that holds the attributes of
    // its saved files while it is being written: for a backup under a
    // name beside its final path (".backup.bin.abcd1234") the name
    // ".backup.bin.tmp-abcd1234attr", which is one of the leftovers
    // platform::removeStaleSiblings takes for the final path; else the
    // path with ".attributes".
    static std::string attributesPathOf(const std::string& path);
    // Deletes what a killed run left of an unfinished backup: the file at
    // `path` and the attributes file beside it. Best effort (what stays is
    // disk space that no log names).
    static void removeUnfinished(const std::string& path);
    // Makes the attributes noted be written ahead once `bytes` of them are
    // held (0: the product's 256 KiB), so that a test reaches that write
    // with a few files.
    static void setWriteAheadBytesForTesting(size_t bytes);

    int mode = 0;  // 0 closed, 1 reading, 2 writing
    // Why the last addFile saved nothing (empty when it saved the file or
    // failed).
    std::string passedOver;
    // The last addFile met a backup file (whole header), which it does not
    // store inside this one: no error, nothing saved, passedOver empty.
    bool wasBackupFile = false;
    // The last addHeldFile found nothing it could open at the name (nothing
    // there, its folder missing, or refused by the system): no error.
    bool missing = false;
    bool failed = false;
    // Why the file being written could not be made or ended whole (the
    // system's reason); empty while nothing failed. Kept by close.
    std::string failure;
    std::unordered_set<std::string> recordedPaths;
    // The paths carryFrom took over.
    std::unordered_set<std::string> carriedPaths;
    int restoreFailures = 0;
    // Why the first of them failed (the system's reason).
    std::string firstFailure;
    // Restore also over a plain file that changed since it was saved (a
    // revert: the saved installation's removal changed it).
    bool replaceChanged = false;
    // The owner, group, mode and times of each file addFile saved, by path:
    // the first saved of a path.
    std::map<std::string, platform::FileAttributes> savedAttributes;
    // What restore gives each file back: its entry here when it has one (a
    // revert, from the savedAttributes of the same run), else the owner,
    // group, mode and times the file holds after its terminator (or, for an
    // unfinished file, the attributes file beside it), else 0600 and the
    // restoring user. Never those of what is at the name when restoring:
    // another user may have put it there.
    const std::map<std::string, platform::FileAttributes>* knownAttributes = nullptr;
    // With it, restore puts each file in place without syncing it and its
    // folder: the caller makes them durable together (a revert, whose
    // saving stays until then).
    DurableBatch* durableBatch = nullptr;

private:
    // The steps that give one record back (backup_file_restore.cpp).
    class Restorer;

    // The owners, groups, modes and times stored after the terminator, by
    // path; for a file without them (unfinished), those of the attributes
    // file beside it; none for an older file. Read by position: the read
    // position stays where it was.
    void readStoredAttributes(std::map<std::string, platform::FileAttributes>* out);
    // True when the file holds only zero bytes from `at` to its end.
    bool onlyZerosFrom(int64_t at);
    // Writes them after the terminator; false with the system's reason in
    // *why (may be null) when they could not be.
    [[nodiscard]] bool writeStoredAttributes(std::string* why = nullptr);
    // Notes the attributes of `path` for the attributes file beside the
    // file being written: held until Flush, or written ahead (unsynced)
    // once many are held.
    void noteAttributes(const std::string& path, const platform::FileAttributes& attributes);
    // Writes the noted attributes to the file beside (made at the first);
    // the first failure, which stays until the file is closed.
    platform::ErrorCode writeNotedAttributes();

    // The record of the file open as `in` (attributes from its one fstat;
    // `folder`: the folder holding it), the checks of addFile's comment first.
    ErrorChain& addOpened(ErrorChain& err, const char* path, size_t length, platform::FileHandle in,
                          const platform::FileAttributes& attributes, const platform::EntryStatus& folder,
                          uint32_t checksum, bool checksumGiven);

    // Writes the whole records held (pendingRecords_) in one piece; a
    // failure fails the file, which ends after the records before them.
    ErrorChain& writePendingRecords(ErrorChain& err);
    // Asks the system to begin writing the file up to `end` to the disk
    // once kWriteBackBytes are written since the last such request: the
    // saving is synced once, before the first file it saved is removed,
    // and that sync then waits only for the last few MB instead of all of
    // them (12 MB for 5,000 small files: 40-60 ms on an ext4). A request
    // is no sync and replaces none; what it could not start, the sync
    // writes and reports.
    void startWriteBack(int64_t end);
    static constexpr int64_t kWriteBackBytes = int64_t(2) << 20;
    int64_t writeBackFrom_ = 0;  // the end asked for last
    // Notes the owner, group, mode and times of a path saved (the first
    // saving of a path only).
    void noteSaved(const char* path, size_t length, const platform::FileAttributes& attributes);
    // What the whole records held take at most before they are written.
    static constexpr size_t kPendingRecordsBytes = size_t(256) << 10;
    // What the attributes file beside takes at most in memory before it is
    // written ahead of a Flush.
    static constexpr size_t kPendingAttributesBytes = size_t(256) << 10;
    static size_t writeAheadBytes_;
    // Fails the file over a write of the attributes file that failed.
    void failWithAttributes(platform::ErrorCode code);

    std::string path_;  // the file open for reading or writing
    platform::FileHandle attributesFile_ = platform::kInvalidFile;
    std::string pendingAttributes_;           // noted, not yet written
    bool attributesUnsynced_ = false;         // written since the last sync
    bool nameUnsynced_ = false;               // a file made since the last sync of its folder
    platform::ErrorCode attributesFailure_ = platform::err::Success;
    // Where the next record goes while writing (-1: to be asked of the file).
    int64_t recordsEnd_ = -1;
    // A record put together before it is written, kept for the next one.
    std::string recordBuffer_;
    // Whole records not yet written: written together once they grow, by
    // Flush, before the attributes written ahead, and by close.
    std::string pendingRecords_;
    std::uint32_t effectiveUser_ = 0;
    // The folders addHeldFile holds, and the look at the folder held for
    // the last file it opened (its normalised path; "" for none).
    platform::HeldFolderWalk heldFolders_;
    std::string lookedAtFolder_;
    platform::EntryStatus heldFolderStatus_;
};
