// The restore of a backup file: its saved files put back.
//
// A revert gives back thousands of files, and the undo of an installation
// the few it wrote over; each file is a new file written beside its name
// and renamed over it, with the owner, group, mode and times it was saved
// with. What a restore costs per file is therefore what it costs to reach
// the name: the saved files of one folder follow each other, so the folder
// is walked to once and held (platform::HeldFolderWalk, as the install run
// holds the folders it writes in), and the look at the name, the new file,
// its attributes and its rename all act on that folder's descriptor. The
// records' headers, the lists after them and the saved data are read by
// position through one window on the file (backup_file_window.h), not a
// few calls per record. A restore with a durable batch (a revert) leaves the files
// unsynced for the batch's one sync of each file system, and writes a file
// whose name is free in place; one without a batch syncs each file and its
// folder before it reports the file restored. A revert's undo leaves the
// run's own files at the names the restore gives back (Installer::
// namesForRestore): the restore keeps such a file where it holds the saved
// bytes (a same-version reinstall stopped puts back what it had just
// copied), giving it the saved attributes on its descriptor, and replaces
// it otherwise. Keeping a file costs one look at its name, one open and one
// look at what was opened, its read, and the setting of what differs; a
// revert's restore of many files does that from threads ahead of its loop
// (KeptAhead), which then only notes and says each file kept.
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "common/failure_reason.h"
#include "installer/core/backup_file.h"
#include "installer/core/backup_file_bytes.h"
#include "installer/core/backup_file_window.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

// Named, not anonymous: the Restorer (a member of BackupFile) holds a
// KeptAhead, and a class's members may not have types only this file sees.
namespace backup_restore {

constexpr int kRestoreChunk = int(backup_bytes::Window::kMostAtOnce);

void showDetail(InstallerUI* ui, const std::string& text, int index) {
    if (!ui) return;
    std::string cut = text.size() > 1559 ? text.substr(0, 1559) : text;
    ui->addDetail(cut.c_str(), (index & 31) == 31);
}

// A record's data as a replacing write takes it, read through the window
// on the backup file (the data of a small file is mostly there already);
// a read that fails is told from a write that does.
class RecordContent : public platform::ContentSource {
public:
    RecordContent(backup_bytes::Window& window, int64_t data, uint64_t size)
        : window_(window), data_(data), size_(size) {}

    platform::ErrorCode produce(const std::function<platform::ErrorCode(const char*, size_t)>& write) override {
        for (uint64_t done = 0; done < size_;) {
            const uint64_t left = size_ - done;
            const size_t n = left < uint64_t(kRestoreChunk) ? size_t(left) : size_t(kRestoreChunk);
            const uint8_t* bytes = window_.at(data_ + int64_t(done), n);
            if (!bytes) {
                readFailed = true;
                return platform::err::IoDevice;
            }
            if (const platform::ErrorCode code = write(reinterpret_cast<const char*>(bytes), n); code.failed())
                return code;
            done += n;
        }
        return platform::err::Success;
    }

    bool readFailed = false;

private:
    backup_bytes::Window& window_;
    int64_t data_;
    uint64_t size_;
};

// One record of the backup file: the path it gives back, where its data
// starts, how long it is and the checksum it was saved with.
struct SavedRecord {
    std::string path;
    int64_t data = 0;
    uint64_t size = 0;
    uint32_t saved = 0;
};

// Whether the file open as `file` holds exactly the `size` bytes at `data`
// of the backup file, read through `window` as a write would take them
// (`compared` a buffer for the file's bytes); `readFailed` when the backup
// file's data could not be read.
bool holdsBytes(backup_bytes::Window& window, int64_t data, uint64_t size, platform::FileHandle file,
                std::vector<char>& compared, bool* readFailed) {
    if (compared.size() < size_t(kRestoreChunk)) compared.resize(size_t(kRestoreChunk));
    RecordContent content(window, data, size);
    const platform::ErrorCode differs = content.produce([&](const char* bytes, size_t n) {
        size_t got = 0;
        for (size_t at = 0; at < n; at += got)
            if (platform::readFile(file, compared.data() + at, n - at, &got).failed() || got == 0)
                return platform::err::BadFileType;
        return std::memcmp(bytes, compared.data(), n) == 0 ? platform::err::Success : platform::err::BadFileType;
    });
    *readFailed = content.readFailed;
    return !differs.failed();
}

// The file at `at`, looked at as `there`, kept where it holds `record`'s
// data: only a plain file of `user`'s, with one name, that no other user
// could ever have opened for writing, of the saved size. The look at the
// name serves the open (a device is never opened); what was opened is
// looked at once and must be the file looked at. True when it holds the
// data: the file is left open as *file, and *result is the outcome of
// giving it `attributes` (the owner, group and mode where they differ, and
// the times) on its descriptor. False with nothing left open otherwise;
// *readFailed when the backup file's data could not be read.
bool keepIfSaved(const platform::SafePath& at, const platform::EntryStatus& there, std::uint32_t user,
                 const SavedRecord& record, const platform::FileAttributes& attributes, backup_bytes::Window& window,
                 std::vector<char>& compared, platform::FileHandle* file, platform::ErrorCode* result,
                 bool* readFailed) {
    if (there.type != platform::EntryType::Regular || there.owner != user || (there.mode & 022) != 0 ||
        there.size != record.size)
        return false;
    platform::FileAttributes now;
    if (platform::openLookedAtFile(at, there, file, &now).failed()) return false;
    if (now.ownership.owner != user || now.ownership.names != 1 || (now.ownership.mode & 022) != 0 ||
        now.ownership.size != record.size ||
        !holdsBytes(window, record.data, record.size, *file, compared, readFailed)) {
        // Only read through here: a failed close loses nothing.
        (void)platform::closeFile(*file);
        *file = platform::kInvalidFile;
        return false;
    }
    *result = platform::setHandleAttributesOver(*file, now, attributes);
    return true;
}

// A revert of a stopped reinstall gives back thousands of files that the
// stopped run had just written with the saved bytes, and keeps each after
// reading it against them: most of what the restore costs, in one thread.
// Threads keep those files ahead of the restore's loop, as the loop would
// (Restorer::keepsSavedBytes): each reaches a record's name by a walk of
// its own (its folders vetted as any walk's), opens the plain file there
// (the restoring user's, one name, no one else able to write it, the saved
// size), reads it against the record's data and, where it holds them,
// gives it the saved owner, group, mode and times on its descriptor. The
// file stays open until the loop takes the outcome, so that the loop can
// note its file system for the batch's sync; the loop says what was done
// in its order, as it would have. Anything else at a name (another file,
// other bytes, a link, a folder) is the loop's, which judges it afresh and
// writes the saved file. The threads stay a bounded way ahead; a record
// the loop reaches first is the loop's.
class KeptAhead {
public:
    // Records with attributes[i] set are kept ahead where they can be; the
    // backup file is open as `backup`, `total` bytes long.
    KeptAhead(platform::FileHandle backup, int64_t total, const std::vector<SavedRecord>& records,
              std::vector<const platform::FileAttributes*> attributes, std::uint32_t user, unsigned threads)
        : backup_(backup), total_(total), records_(records), attributes_(std::move(attributes)), user_(user),
          state_(records.size()), held_(records.size(), platform::kInvalidFile), device_(records.size()),
          result_(records.size()) {
        for (size_t i = 0; i < records.size(); ++i)
            state_[i].store(attributes_[i] ? kOpen : kPassed, std::memory_order_relaxed);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // fewer threads, or none: the loop does the rest itself
            }
        }
    }

    ~KeptAhead() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_.store(true, std::memory_order_relaxed);
        }
        moved_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        // Kept files whose outcome the loop never took (it stopped early).
        for (size_t at = 0; at < held_.size(); ++at)
            if (state_[at].load(std::memory_order_acquire) == kKept) (void)platform::closeFile(held_[at]);
    }

    KeptAhead(const KeptAhead&) = delete;
    KeptAhead& operator=(const KeptAhead&) = delete;

    // Whether a thread kept record `at`'s file: then true, with the outcome
    // of setting its attributes in *result, the file open as *file (the
    // caller closes it) and its device. False when the record is the
    // loop's: no thread took it (none will now), or what a thread found
    // was not to be kept.
    bool takeKept(size_t at, platform::ErrorCode* result, platform::FileHandle* file, std::uint64_t* device) {
        if (at >= state_.size()) return false;
        int state = kOpen;
        if (state_[at].compare_exchange_strong(state, kPassed, std::memory_order_acq_rel)) return false;
        // A thread at it now is done within a file's few calls.
        while (state == kTaken) {
            std::this_thread::yield();
            state = state_[at].load(std::memory_order_acquire);
        }
        if (state != kKept) return false;
        *result = result_[at];
        *file = held_[at];
        *device = device_[at];
        state_[at].store(kPassed, std::memory_order_release);
        return true;
    }

    // The loop is done with record `at`: the threads may go that much
    // further.
    void passed(size_t at) {
        if (at >= state_.size()) return;
        int state = kOpen;
        // Not taken by then: no thread may take it after.
        (void)state_[at].compare_exchange_strong(state, kPassed, std::memory_order_acq_rel);
        if (at + 1 > passed_.load(std::memory_order_relaxed)) passed_.store(at + 1, std::memory_order_seq_cst);
        // A thread that ran too far ahead sleeps until the loop has caught
        // up half the way: woken now and then, not at every record.
        if ((at & 31) == 31 && sleepers_.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            moved_.notify_all();
        }
    }

private:
    enum : int { kOpen, kTaken, kKept, kOther, kPassed };
    // How far the threads go ahead of the loop: files held open at most.
    static constexpr size_t kAhead = 128;
    // Records a thread takes at a time (the data of neighbours lies in one
    // window on the backup file, their names mostly in one folder).
    static constexpr size_t kTake = 8;

    void work() {
        platform::HeldFolderWalk folders;
        backup_bytes::Window window(backup_, total_);
        std::vector<char> compared;
        for (;;) {
            const size_t first = next_.fetch_add(kTake, std::memory_order_relaxed);
            if (first >= records_.size()) break;
            if (first >= passed_.load(std::memory_order_seq_cst) + kAhead) {
                std::unique_lock<std::mutex> lock(mutex_);
                sleepers_.fetch_add(1, std::memory_order_seq_cst);
                moved_.wait(lock, [&] {
                    return stop_.load(std::memory_order_relaxed) ||
                           first < passed_.load(std::memory_order_seq_cst) + kAhead / 2;
                });
                sleepers_.fetch_sub(1, std::memory_order_relaxed);
            }
            // A loop that stopped early (the backup could not be read) keeps
            // nothing more: what it did not reach is the next run's.
            if (stop_.load(std::memory_order_relaxed)) break;
            for (size_t at = first; at < first + kTake && at < records_.size(); ++at) {
                int state = kOpen;
                if (!state_[at].compare_exchange_strong(state, kTaken, std::memory_order_acq_rel)) continue;
                state_[at].store(keep(folders, window, compared, at) ? kKept : kOther, std::memory_order_release);
            }
        }
        folders.forget();
    }

    // Record `at`'s file kept as Restorer::keepsSavedBytes keeps it; true
    // (the file left open in held_[at], the outcome of its attributes in
    // result_[at]) when it holds the record's data.
    bool keep(platform::HeldFolderWalk& folders, backup_bytes::Window& window, std::vector<char>& compared,
              size_t at) {
        const SavedRecord& record = records_[at];
        platform::SafePath* name = nullptr;
        platform::EntryStatus there;
        platform::FileHandle file = platform::kInvalidFile;
        bool readFailed = false;
        if (folders.open(record.path.c_str(), &name).failed() || name->status(&there).failed() ||
            !keepIfSaved(*name, there, user_, record, *attributes_[at], window, compared, &file, &result_[at],
                         &readFailed))
            return false;
        held_[at] = file;
        device_[at] = there.identity.device;
        return true;
    }

    const platform::FileHandle backup_;
    const int64_t total_;
    const std::vector<SavedRecord>& records_;
    const std::vector<const platform::FileAttributes*> attributes_;
    const std::uint32_t user_;
    // Per record: kOpen (records not to be kept ahead: kPassed) until a
    // thread takes it or the loop passes it. held_, device_ and result_ are
    // set by the thread that took it before its state says kKept, and read
    // only after.
    std::vector<std::atomic<int>> state_;
    std::vector<platform::FileHandle> held_;
    std::vector<std::uint64_t> device_;
    std::vector<platform::ErrorCode> result_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> passed_{0};  // records the loop is done with
    std::atomic<int> sleepers_{0};
    std::mutex mutex_;
    std::condition_variable moved_;  // the loop went on, or stop_
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace backup_restore

using namespace backup_restore;

// Gives back the records of one restore, one at a time, as a list of
// steps: the record's data found, its name reached in a held folder, what
// is there looked at, the file written beside the name and renamed over
// it (or left, when it changed; or kept, when it holds the saved bytes),
// the file system noted for the batch's sync, and the outcome said. What the steps share from one record to the
// next (the folders held, the file systems noted) lives here.
class BackupFile::Restorer {
public:
    Restorer(BackupFile& backup, PConsole* log, InstallerUI* ui,
             const std::map<std::string, platform::FileAttributes>& stored, backup_bytes::Window& window)
        : backup_(backup), log_(log), ui_(ui), stored_(stored), window_(window) {}

    // Whether a revert's restore of `records` has the files it may keep
    // kept ahead (KeptAhead): only where it keeps files, and many; only a
    // path saved once, to a full path, with its attributes known.
    void keepAheadWhereKept(const std::vector<SavedRecord>& records, const std::vector<char>& single) {
        if (!backup_.durableBatch || !backup_.replaceChanged || records.size() < kAheadFrom) return;
        std::vector<const platform::FileAttributes*> attributes(records.size(), nullptr);
        for (size_t i = 0; i < records.size(); ++i)
            if (single[i] && records[i].size != 0 && records[i].path[0] == '/')
                attributes[i] = attributesFor(records[i].path);
        const unsigned cores = std::thread::hardware_concurrency();
        const unsigned threads = cores > 2 ? std::min(4u, cores - 1) : 1u;
        ahead_ = std::make_unique<KeptAhead>(window_.file(), window_.total(), records, std::move(attributes),
                                             restoringUser_, threads);
    }

    // Record `at` of the restore given back; false when its data could not
    // be read.
    bool giveBack(const SavedRecord& record, size_t at, int index) {
        const bool given = keptAhead(record, at, index) || giveBack(record, index);
        if (ahead_) ahead_->passed(at);
        return given;
    }

private:
    // Record `at`, where a thread kept it (KeptAhead): its file system
    // noted for the batch, and said as the loop says a file kept.
    bool keptAhead(const SavedRecord& record, size_t at, int index) {
        platform::ErrorCode kept = platform::err::Success;
        platform::FileHandle file = platform::kInvalidFile;
        std::uint64_t device = 0;
        if (!ahead_ || !ahead_->takeKept(at, &kept, &file, &device)) return false;
        backup_.recordedPaths.insert(record.path);
        if (ui_) ui_->keepAlive();
        if (!kept.failed() && !noted_.count(device)) {
            kept = backup_.durableBatch->note(file);
            if (!kept.failed()) noted_.insert(device);
        }
        // Only read through here (its attributes set or not, as said): a
        // failed close loses nothing.
        (void)platform::closeFile(file);
        Name name;
        name.absolute = true;
        showProgress(record, kept.failed() ? sayFailed(record, name, kept) : sayRestored(record), index);
        return true;
    }

    // One record given back; false when its data could not be read.
    bool giveBack(const SavedRecord& record, int index) {
        backup_.recordedPaths.insert(record.path);
        Name name = reachName(record.path);
        lookAtName(name, record.saved);
        if (ui_) ui_->keepAlive();
        std::string detail;
        if (record.size != 0 && name.changed) {
            detail = leaveChanged(record);
        } else if (record.size != 0 || !name.exists || (backup_.replaceChanged && !name.changed)) {
            // An empty saved file is given back over a plain file a revert's
            // undo left at its name, as any other; an undo's restore leaves
            // what stands at the name of an empty one.
            bool readFailed = false;
            platform::ErrorCode written = platform::err::Success;
            const bool kept = keepsSavedBytes(name, record, &written, &readFailed);
            if (!kept && !readFailed) written = writeFile(name, record, &readFailed);
            if (readFailed) return false;
            detail = written.failed() ? sayFailed(record, name, written) : sayRestored(record);
        }
        showProgress(record, detail, index);
        return true;
    }

private:
    // The name a record gives back, as reached and looked at.
    struct Name {
        // Restores go only to full paths: a relative one would be taken
        // from wherever the uninstaller happens to run.
        bool absolute = false;
        platform::ErrorCode walked = platform::err::InvalidParameter;
        platform::SafePath* at = nullptr;
        // What the look found at the name.
        platform::EntryStatus there;
        bool exists = false;
        // Anything but a plain file there, or one whose content is not
        // what the record was saved against (an undo's restore only).
        bool changed = false;
    };

    // The record's folder walked to and held; for a batch, whether a file
    // of that folder's file system is still to be noted.
    Name reachName(const std::string& path) {
        Name name;
        name.absolute = path[0] == '/' || path[0] == '\\';
        if (name.absolute) name.walked = backup_.heldFolders_.open(path.c_str(), &name.at);
        if (name.walked.failed() || !backup_.durableBatch) return name;
        const std::string& normal = name.at->path();
        const std::string folder = normal.substr(0, normal.rfind('/'));
        if (folder != lastFolder_) {
            // The folder's device is looked at once per folder.
            platform::EntryStatus held;
            lastFolder_ = folder;
            noteDue_ = name.at->folderStatus(&held).failed() || !noted_.count(held.identity.device);
        }
        return name;
    }

    // Only a plain file is read for its checksum: a FIFO or device put at
    // the path would block or feed the reader, and a link is not followed.
    // Anything else there counts as a changed file. A revert puts a saved
    // installation back over what its removal left: a plain file there is
    // replaced whatever it holds now.
    void lookAtName(Name& name, uint32_t saved) {
        name.exists = name.walked == platform::err::Success && name.at->status(&name.there) == platform::err::Success &&
                      name.there.type != platform::EntryType::Missing;
        const bool regular = name.exists && name.there.type == platform::EntryType::Regular;
        name.changed = name.exists && !regular;
        if (!regular || backup_.replaceChanged) return;
        platform::FileHandle current = platform::kInvalidFile;
        const bool opened = name.at->openForRead(&current) == platform::err::Success;
        name.changed = !opened || handleChecksum(current) != saved;
        // Only read through here: a failed close loses nothing.
        if (opened) (void)platform::closeFile(current);
    }

    std::string leaveChanged(const SavedRecord& record) {
        if (log_) log_->Printf("Saved check sum different than existing one for %s; skipping", record.path.c_str());
        return "Left " + record.path;
    }

    // A revert's undo leaves the run's file at a name the restore gives
    // back: where that file holds the saved bytes it is kept, and gets the
    // saved owner, group, mode and times on its descriptor, instead of a
    // copy of itself written beside it. Only a plain file of the restoring
    // user's with one name, that no other user could ever have opened for
    // writing, and only with the saved attributes known. False (the record's
    // data read again from its start) where the file is not kept;
    // `readFailed` when the backup file's data could not be read, `result`
    // the outcome of a file kept.
    bool keepsSavedBytes(const Name& name, const SavedRecord& record, platform::ErrorCode* result, bool* readFailed) {
        const platform::FileAttributes* attributes = attributesFor(record.path);
        if (!backup_.durableBatch || !backup_.replaceChanged || !name.exists || name.changed || !attributes)
            return false;
        platform::FileHandle current = platform::kInvalidFile;
        if (!keepIfSaved(*name.at, name.there, restoringUser_, record, *attributes, window_, compared_, &current,
                         result, readFailed))
            return false;
        if (!result->failed()) *result = noteForBatch(name);
        // Only read through here (its attributes set or not, as said): a
        // failed close loses nothing.
        (void)platform::closeFile(current);
        return true;
    }

    // The owner, group, mode and times the file gets: what the run saved
    // with it, else what the backup file stores; never those of what
    // another user may have put at the name.
    const platform::FileAttributes* attributesFor(const std::string& path) const {
        if (backup_.knownAttributes) {
            auto known = backup_.knownAttributes->find(path);
            if (known != backup_.knownAttributes->end()) return &known->second;
        }
        auto stored = stored_.find(path);
        return stored != stored_.end() ? &stored->second : nullptr;
    }

    // A new file beside the name, renamed over it in the folder held: a
    // failed write leaves what is there, a link or a second name there is
    // replaced, not written through. `readFailed` when the backup file's
    // data could not be read (told from a write that failed).
    platform::ErrorCode writeFile(const Name& name, const SavedRecord& record, bool* readFailed) {
        if (name.walked.failed()) return name.walked;
        const DurableBatch* batch = backup_.durableBatch;
        platform::ReplaceOptions options;
        options.exactMode = true;
        options.forcedMode = 0600;
        options.attributes = attributesFor(record.path);
        // Synced with its folder unless the batch makes it durable.
        options.flushToDisk = batch == nullptr;
        options.syncFolder = batch == nullptr;
        // A revert writes a file whose name is free in place: a kill
        // mid-write leaves part of it there, which the next run's revert
        // (the saving and its mark stay until the batch is durable)
        // replaces, as it replaces whatever plain file stands at a saved
        // name. An undo's restore, which leaves a file that changed, never
        // does.
        options.newFileInPlace = batch && backup_.replaceChanged && !name.exists;
        RecordContent content(window_, record.data, record.size);
        const platform::ErrorCode written =
            platform::replaceFileIn(name.at->folder(), name.at->leaf().c_str(), content, options);
        *readFailed = content.readFailed;
        if (written.failed() || *readFailed) return written;
        return noteForBatch(name);
    }

    // The batch's sync needs a file of each file system it holds: the
    // first file restored in a folder of a file system not noted yet.
    platform::ErrorCode noteForBatch(const Name& name) {
        if (!noteDue_) return platform::err::Success;
        platform::FileHandle placed = platform::kInvalidFile;
        platform::ErrorCode failed = name.at->openForRead(&placed);
        if (failed == platform::err::Success) {
            std::uint64_t device = 0;
            failed = backup_.durableBatch->note(placed);
            if (failed == platform::err::Success) failed = platform::handleDevice(placed, &device);
            if (failed == platform::err::Success) noted_.insert(device);
            // Only read through here: a failed close loses nothing.
            (void)platform::closeFile(placed);
        }
        noteDue_ = failed.failed();
        return failed;
    }

    std::string sayRestored(const SavedRecord& record) {
        if (log_) {
            if (record.size != 0)
                log_->Printf("Restored %s", record.path.c_str());
            else
                log_->Printf("Zero saved size for %s; creating blank file", record.path.c_str());
        }
        return "Restore " + record.path;
    }

    std::string sayFailed(const SavedRecord& record, const Name& name, platform::ErrorCode failed) {
        ++backup_.restoreFailures;
        // A path that is not a full one is never written to.
        const std::string detail = name.absolute
                                       ? withReason("FAILED to restore " + record.path, uint32_t(failed))
                                       : "FAILED to restore " + record.path + ": it is not a full path";
        if (log_) log_->Printf("ERROR: Could not restore %s", record.path.c_str());
        if (backup_.firstFailure.empty()) backup_.firstFailure = detail.substr(detail.find(": ") + 2);
        return detail;
    }

    void showProgress(const SavedRecord& record, const std::string& detail, int index) {
        if (!detail.empty()) showDetail(ui_, detail, index);
        if (ui_ && record.size != 0 && window_.total() > 0)
            ui_->setProgress(
                int(std::ceil(100.0 * double(record.data + int64_t(record.size)) / double(window_.total()))));
    }

    BackupFile& backup_;
    PConsole* log_;
    InstallerUI* ui_;
    const std::map<std::string, platform::FileAttributes>& stored_;
    // The backup file's bytes, read a window at a time.
    backup_bytes::Window& window_;
    // The bytes of a file at a name, compared with a record's.
    std::vector<char> compared_;
    // A restore of fewer records than this reads each itself: threads would
    // cost more than they save.
    static constexpr size_t kAheadFrom = 256;
    std::unique_ptr<KeptAhead> ahead_;
    const std::uint32_t restoringUser_ = platform::effectiveUserId();
    // The file systems noted in the durable batch, by device, and the
    // folder of the last name (its device is looked at once).
    std::set<std::uint64_t> noted_;
    std::string lastFolder_;
    bool noteDue_ = false;
};

int BackupFile::restore(PConsole* log, InstallerUI* ui) {
    if (mode != 1) return -1;
    recordedPaths.clear();
    restoreFailures = 0;
    if (ui) ui->setProgress(0);
    std::map<std::string, platform::FileAttributes> stored;
    readStoredAttributes(&stored);
    // The records, their lists and their data read through one window.
    backup_bytes::Window window(Handle(), Size());
    const int64_t total = window.total();
    // The records first, without their data: a path saved more than once
    // (an installation over an installed product saves what the earlier
    // run wrote, after the earlier run's own record of what was there
    // first) is given back from its latest record to its earliest, each
    // only over the content the next later one was saved against, so the
    // earliest state comes back and a file the user changed since stays.
    std::vector<SavedRecord> records;
    std::map<std::string, std::vector<size_t>> byPath;
    bool whole = false;
    // Where the records stop, and how: each break below that is not the
    // file ending inside the record is damage.
    recordsEnd = RecordsEnd::Damaged;
    {
        int64_t position = kHeaderSize;
        for (;;) {
            if (position < 0 || position > total) break;
            const int64_t left = total - position;
            if (left < 2) {
                recordsEnd = RecordsEnd::BetweenRecords;
                break;
            }
            const uint8_t* bytes = window.at(position, 2);
            if (!bytes) break;
            const auto length = uint16_t(backup_bytes::numberAt(bytes, 2));
            if (length == 0) {
                if (onlyZerosFrom(position)) recordsEnd = RecordsEnd::InsideRecord;
                break;
            }
            if (length > kMaxPathBytes + 1) break;
            if (left - 2 < int64_t(length)) {
                // A terminator whose NUL a failed write left out ends between records.
                recordsEnd = length == 1 ? RecordsEnd::BetweenRecords : RecordsEnd::InsideRecord;
                break;
            }
            const auto* path = reinterpret_cast<const char*>(window.at(position + 2, length));
            if (!path) break;
            // The stored length counts the path and its NUL: nothing else.
            if (path[length - 1] != 0 || std::strlen(path) != size_t(length - 1)) break;
            if (length == 1) {
                whole = true;
                recordsEnd = RecordsEnd::Terminator;
                break;
            }
            if (left - 2 - int64_t(length) < 12) {
                recordsEnd = RecordsEnd::InsideRecord;
                break;
            }
            SavedRecord record;
            record.path.assign(path, size_t(length - 1));
            const uint8_t* numbers = window.at(position + 2 + length, 12);
            if (!numbers) break;
            record.size = backup_bytes::numberAt(numbers, 8);
            record.saved = uint32_t(backup_bytes::numberAt(numbers + 8, 4));
            record.data = position + 2 + length + 12;
            if (record.size > uint64_t(total - record.data)) {
                recordsEnd = RecordsEnd::InsideRecord;
                break;
            }
            position = record.data + int64_t(record.size);
            byPath[record.path].push_back(records.size());
            records.push_back(std::move(record));
        }
    }
    // The list beside an unfinished file names only files whose records
    // were written whole before it: one that the records do not reach was
    // lost by damage, not by a writer that stopped.
    if (recordsEnd == RecordsEnd::BetweenRecords || recordsEnd == RecordsEnd::InsideRecord)
        for (const auto& [listed, attributes] : stored)
            if (!byPath.count(listed)) recordsEnd = RecordsEnd::Damaged;
    Restorer restorer(*this, log, ui, stored, window);
    {
        std::vector<char> single(records.size(), 0);
        for (const auto& [path, chain] : byPath)
            if (chain.size() == 1) single[chain.front()] = 1;
        restorer.keepAheadWhereKept(records, single);
    }
    int index = 0;
    int result = whole ? 0 : -1;
    for (size_t at = 0; at < records.size() && result != -2; ++at) {
        const std::vector<size_t>& chain = byPath[records[at].path];
        // A path saved more than once is given back at its first record,
        // latest record first.
        if (chain.front() != at) continue;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (!restorer.giveBack(records[*it], *it, index++)) {
                // What is left of the file is not given back either: a
                // failure of the restore, said with the path it was for.
                ++restoreFailures;
                recordsEnd = RecordsEnd::Damaged;
                const std::string line = "FAILED to restore " + records[*it].path + ": the backup file cannot be read";
                if (firstFailure.empty()) firstFailure = "the backup file cannot be read";
                showDetail(ui, line, index);
                result = -2;
                break;
            }
    }
    // The folders held are let go: a later restore walks afresh.
    heldFolders_.forget();
    if (result == -2) {
        if (ui) ui->addDetail(nullptr, true);
        return -1;
    }
    if (result != 0) return -1;
    if (ui) ui->addDetail(nullptr, true);
    return 0;
}
