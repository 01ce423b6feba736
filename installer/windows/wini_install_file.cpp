// One entry of the install run's file table, as its batch planned it
// (wini_install_batch.cpp): its folder walked once (made when missing,
// recorded first), a new file created first at its name, what is at a
// taken name compared with the packaged content and backed up before it
// is replaced, and the content streamed from the package (or expanded, for
// a small file whose variables are expanded) into place. Also the deletion
// of a file whose program may still run, which a refused overwrite tries.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/failure_reason.h"
#include "common/file_utils.h"
#include "common/md5.h"
#include "common/memory.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/installer_ui.h"
#include "installer/core/package_extract.h"
#include "installer/core/folder_rule.h"
#include "installer/windows/wini.h"
#include "platform/file_owner.h"
#include "platform/diagnostics.h"
#include "platform/threads.h"
#include "platform/files.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"

namespace {

// Why the folder of a file could not be made. What stands in the way (a
// file where a folder is needed, a dangling link) is named as such: the
// system's own words for it ("already exists", "The folder name is not
// valid") say nothing of where.
std::string notMadeReason(const std::string& folder, const ErrorChain& why) {
    const std::string inTheWay = whatIsInTheWay(folder);
    return !inTheWay.empty() ? inTheWay : why ? failureReason(why) : std::string();
}

// A failure line of one file: `verb`, the path and the reason, within
// what a line of the error list holds (1,559 bytes). A path too long for
// that loses its middle, marked "...", never the reason after it: the line
// must still say why.
std::string fileLine(const std::string& verb, const std::string& path, const std::string& reason) {
    constexpr size_t kLongestLine = 1559;
    const std::string after = reason.empty() ? std::string() : ": " + reason;
    if (verb.size() + path.size() + after.size() <= kLongestLine) return verb + path + after;
    const size_t room = kLongestLine > verb.size() + after.size() + 3 ? kLongestLine - verb.size() - after.size() - 3 : 0;
    size_t head = room / 2;
    size_t tail = path.size() - (room - head);
    // Cut between UTF-8 characters, not inside one.
    while (head > 0 && (static_cast<unsigned char>(path[head]) & 0xC0) == 0x80) --head;
    while (tail < path.size() && (static_cast<unsigned char>(path[tail]) & 0xC0) == 0x80) ++tail;
    std::string line = verb + path.substr(0, head) + "..." + path.substr(tail) + after;
    if (line.size() > kLongestLine) line.resize(kLongestLine);  // a reason of its own too long
    return line;
}

constexpr int64_t kCompareLimit = 1073741824;   // existing files this large always differ
constexpr int64_t kLargestWrite = 2147483647;   // 2^31 - 1
constexpr int kExpandLimit = 8192;              // ExpandVarsInFile applies below this size
constexpr int32_t kNothingStored = 2;           // the package reader's code for an entry without content

// The content length XOR every little-endian 32-bit word XOR every byte
// that does not fill a word: the checksum a backup record carries.
uint32_t contentChecksum(const unsigned char* data, int64_t size) {
    uint32_t sum = uint32_t(size);
    int64_t i = 0;
    for (; i + 4 <= size; i += 4) {
        sum ^= uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
               uint32_t(data[i + 3]) << 24;
    }
    for (; i < size; ++i) sum ^= data[i];
    return sum;
}

// contentChecksum over content handed over piece by piece.
class ContentChecksum : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) {
            word_ |= uint32_t(data[i]) << (8 * filled_);
            if (++filled_ == 4) {
                sum_ ^= word_;
                word_ = 0;
                filled_ = 0;
            }
        }
        length_ += int64_t(size);
        return err;
    }
    uint32_t value() const {
        uint32_t sum = sum_ ^ uint32_t(length_);
        for (int i = 0; i < filled_; ++i) sum ^= uint32_t(word_ >> (8 * i)) & 0xFFu;
        return sum;
    }

private:
    uint32_t sum_ = 0;
    uint32_t word_ = 0;
    int filled_ = 0;
    int64_t length_ = 0;
};

// Collects a small file's content whole, as the variable expansion needs it.
class TextSink : public ByteSink {
public:
    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        text.append(reinterpret_cast<const char*>(data), size);
        return err;
    }
    std::string text;
};

// True when the existing regular file's content equals the packaged one
// (its MD5 is the package's); a file of 1 GiB or more is never read, nor
// anything but a regular file (a link at the name is not followed).
// The file is hashed in pieces, so that comparing a large file costs no
// more memory than a small one.
bool sameAsPackaged(const platform::SafePath& path, const uint8_t* digest) {
    platform::FileHandle in;
    if (path.openForRead(&in) != platform::err::Success) return false;
    struct Closer {
        platform::FileHandle fd;
        // Only read through here: a failed close loses nothing.
        ~Closer() { (void)platform::closeFile(fd); }
    } closer{in};
    int64_t size = 0;
    if (platform::fileSize(in, &size) != platform::err::Success || size < 0 || size >= kCompareLimit) return false;
    Md5Context context;
    context.init();
    constexpr size_t kChunk = size_t(1) << 16;
    struct CompareChunk;
    uint8_t* const chunk = threadBuffer<CompareChunk, uint8_t, kChunk>();
    int64_t total = 0;
    for (;;) {
        size_t got = 0;
        if (platform::readFile(in, chunk, kChunk, &got) != platform::err::Success) return false;
        if (got == 0) break;
        total += int64_t(got);
        // A file that grows while it is read is not taken for the packaged one.
        if (total >= kCompareLimit) return false;
        context.update(chunk, got);
    }
    uint8_t actual[16];
    context.finish(actual);
    return std::memcmp(actual, digest, 16) == 0;
}

}  // namespace

void Wini::warnAboutChangeableDestination(InstallerUI* ui, const std::string& folder, int madeLevels) {
    // The folder of the file before, looked at already.
    if (folder == lastCheckedDestination) return;
    lastCheckedDestination = folder;
    // One key for every way of writing one folder ("a/./x", "a//x/").
    const std::string key = platform::normalizePath(folder);
    if (!checkedDestinations.insert(key).second) return;
    // The levels this run just made are its own and no one else's to
    // change: the folder is as changeable as the one they were made in,
    // which need be looked at only once for all the folders made in it.
    std::string looked = key;
    if (!platform::isNormalAbsolutePath(key)) madeLevels = 0;
    for (int level = 0; level < madeLevels && looked.size() > 1; ++level) {
        const size_t slash = looked.rfind('/');
        looked.resize(slash == 0 ? 1 : slash);
    }
    if (looked != key && !checkedDestinations.insert(looked).second) return;
    const std::string changeable = platform::folderOthersCanChange(looked);
    if (changeable.empty() || !changeableDestinations.insert(changeable).second) return;
    const std::string text = "WARNING: " + changeable +
                             " can be changed by a user other than root, who can replace what is installed in " + key;
    log("%s", text.c_str());
    if (ui) ui->addDetail(text.c_str(), true);
}

bool Wini::makeFolderAgain(const std::string& path, const std::string& folder, std::string* reason) {
    platform::SafePath* in = nullptr;
    int made = 0;
    bool makingFailed = false;
    const platform::ErrorCode walked = fileTargets.openMaking(path.c_str(), &in, &made, &makingFailed);
    if (made > 0) {
        if (walked == platform::err::Success && fileTargets.heldFolderMade(&lastMadeIdentity)) lastMadeFolder = folder;
        const platform::ErrorCode identified = recordMadeFolders(&actionLogWriter, fileTargets);
        for (const platform::HeldFolderWalk::MadeFolder& madeFolder : fileTargets.madeFolders())
            fileTargets.expectFolder(madeFolder.path, madeFolder.identity, true);
        if (identified.failed()) {
            *reason = "its folder's record could not be written: " + systemReason(identified);
            return false;
        }
    }
    // A folder another has put in place of one the run made is said by the
    // walk that follows.
    if (walked == platform::err::Success || walked == platform::err::FolderReplaced) return true;
    // One deeper than the walk holds is made by its path; its levels have
    // no identity recorded.
    if (walked == platform::err::PathNotFound && made == 0 && !makingFailed &&
        InstallerFileUtils::createParentDirectories(folder.c_str(), nullptr) == 0)
        return true;
    ErrorChain why;
    newError(why, "createPathImpl", int32_t(walked), "%s", folder.c_str());
    *reason = notMadeReason(folder, why);
    return false;
}

bool Wini::installFileEntry(InstallerUI* ui, int index, int entryCount, BackupFile& backup) {
    const FileDescriptor& entry = files[index];
    const size_t planned = size_t(index - batchFirst);
    PlannedFile unplanned;
    PlannedFile* const own = index >= batchFirst && planned < batch.size() ? &batch[planned] : nullptr;
    const PlannedFile& plan = own ? *own : (unplanned = planFileEntry(index));
    if (!plan.install) return false;
    // Its batch found it could not be saved (the failure is listed): it stays.
    if (plan.there.refused) return true;
    bool failed = false;

    if (plan.expandFailed) {
        log("ERROR: Expanding full destination of a file: %s (alias: %s)", entry.dest, entry.alias);
        failed = true;
    }
    const std::string& folder = plan.folder;
    const std::string& path = plan.path;
    if (plan.logFault) {
        log("ERROR: Refusing to install %s: its path cannot be recorded in the logs: %s", entry.alias, plan.logFault);
        std::string line =
            "FAILED to create " + path + ": the path cannot be recorded in the logs (" + plan.logFault + ")";
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), index % 32 == 31);
        return true;
    }
    if (plan.refused) {
        log("ERROR: Refusing to install %s at \"%s\"", entry.alias, path.c_str());
        const std::string why =
            int(path.size()) >= kPathSize
                ? "the path is " + std::to_string(path.size()) + " bytes long; a path may have at most " +
                      std::to_string(kPathSize - 1)
            : folder.empty() || folder[0] != '/' ? "the folder is not a full path (it must start with \"/\")"
            : !isChangeablePath(folder)          ? "the folder holds an unexpanded variable or is the root"
                                                 : "the packaged name is not a file name";
        const std::string line = fileLine("FAILED to create ", path, why);
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), index % 32 == 31);
        return true;
    }
    // The batch's records could not be put on the disk: nothing they
    // describe may be made.
    if (batchUnsynced != platform::err::Success && (plan.recorded || plan.folderRecorded || plan.there.recorded)) {
        const RefString reason = win32ErrorText(batchUnsynced);
        const std::string why = reason.isNull() ? "unknown error" : reason.c_str();
        log("ERROR: Writing file \"%s\" failed: %s", path.c_str(), why.c_str());
        const std::string line = fileLine("FAILED to create ", path, why);
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), true);
        return true;
    }

    // The folder is walked once and held: the look at the name and the
    // write below both act in it. A folder that is there needs no more;
    // one that the walk does not reach is made (its missing levels recorded
    // before they are made, with the batch's records or, for a folder the
    // plan found, on their own: a run killed in between leaves a record of
    // folders that the undo passes over) and walked again.
    // A folder whose levels the batch recorded is made on the way down from
    // the folders the walk holds, each by a descriptor of its parent.
    platform::SafePath* target = nullptr;
    std::string folderReason;
    bool replacedOnTheWay = false;
    int made = 0;
    bool makingFailed = false;
    const platform::ErrorCode walked = plan.folderRecorded
                                           ? fileTargets.openMaking(path.c_str(), &target, &made, &makingFailed,
                                                                    plan.newLevels)
                                           : fileTargets.open(path.c_str(), &target);
    if (walked == platform::err::Success && made > 0 && fileTargets.heldFolderMade(&lastMadeIdentity))
        lastMadeFolder = folder;
    // What the folders made are, recorded before anything is put in them:
    // an undo enters none that has another identity by then.
    platform::ErrorCode identified = platform::err::Success;
    if (made > 0) {
        identified = recordMadeFolders(&actionLogWriter, fileTargets);
        // What the undo will refuse, the run refuses first: a folder made
        // here that another has replaced since is never written into.
        for (const platform::HeldFolderWalk::MadeFolder& madeFolder : fileTargets.madeFolders())
            fileTargets.expectFolder(madeFolder.path, madeFolder.identity, true);
    }
    // A folder gone since the plan is the write's to make, with its own record.
    if (savingTakenNames && walked != platform::err::Success) return false;
    if (identified.failed()) {
        // The file is not written in a folder its undo would not know.
        failed = true;
        target = nullptr;
        folderReason = "its folder's record could not be written: " + systemReason(identified);
    } else if (makingFailed) {
        failed = true;
        ErrorChain why;
        newError(why, "createPathImpl", int32_t(walked), "%s", folder.c_str());
        folderReason = notMadeReason(folder, why);
    } else if (walked == platform::err::FolderReplaced) {
        // A folder the run made that another has replaced at its name (a
        // user who can change the folder above swapped it): nothing goes
        // into the one there now, by no way at all.
        failed = replacedOnTheWay = true;
        folderReason = "the folder " + fileTargets.replacedFolder() +
                       " is no longer the one the installation made, and is not entered";
    } else if (walked != platform::err::Success) {
        platform::ErrorCode recorded = platform::err::Success;
        if (!plan.folderRecorded) {
            const int missing = InstallerFileUtils::countMissingDirectories(folder.c_str());
            if (missing > 0) recorded = journalRecord(&actionLogWriter, "DIR\t" + std::to_string(missing) + "\t" + folder);
        }
        // Why the folder could not be made is what a failed write reports:
        // the write itself would only find no folder.
        if (recorded.failed()) {
            // Its record did not reach the disk: the folder is not made.
            failed = true;
            folderReason = "its folder's record could not be written: " + systemReason(recorded);
        } else if (!makeFolderAgain(path, folder, &folderReason)) {
            failed = true;
        }
        // A walk that fails leaves no target, which the write below reports.
        if (fileTargets.open(path.c_str(), &target) == platform::err::FolderReplaced) {
            replacedOnTheWay = true;
            if (folderReason.empty())
                folderReason = "the folder " + fileTargets.replacedFolder() +
                               " is no longer the one the installation made, and is not entered";
        }
    }
    // Folders made before a making failed are not the deepest levels.
    warnAboutChangeableDestination(ui, folder, makingFailed ? 0 : made);
    if (ui) ui->setStatus(path.c_str());

    // A file whose variables are expanded is small and read whole (the
    // expansion works on its text); every other file is streamed from the
    // package into its destination, never held whole.
    bool wholeInMemory = entry.expandVarsInFile && entry.size < kExpandLimit;
    // Either way the content comes through the run's streamed reader, so
    // that the files of a solid stripe cost one walk whatever their order.
    FileRecordEntry packaged;
    TextSink whole;
    ErrorChain extractError;
    if (wholeInMemory) {
        decompressManager.streamFile(extractError, entry.alias, whole, &packaged);
    } else {
        decompressManager.readableFile(extractError, entry.alias, packaged);
    }
    // An entry the package stores nothing for (code 2) is an empty file:
    // it is written empty like any other, never passed over, since its
    // record may already be in the journal and the product needs it.
    if (extractError && extractError.code() == kNothingStored) {
        ErrorChain::release(extractError);
        Md5("", 0, packaged.digest);
        whole.text.clear();
        wholeInMemory = true;
    }
    // What cannot be read is reported by the write, which meets it too.
    if (extractError && savingTakenNames) return false;
    if (extractError) {
        const RefString text = extractError.toString();
        if (extractError.code() > 0) {
            log("WARNING: Skipping 0-size file (alias: %s, full-error: %s)", entry.alias, text.c_str());
            return failed;
        }
        if (!entry.okIfMissing) {
            log("ERROR: File missing from the compressed cabinet! (alias: %s, error: %s)", entry.alias, text.c_str());
            return true;
        }
        return failed;
    }
    const uint8_t* digest = packaged.digest;
    const char* data = whole.text.c_str();
    int64_t size = wholeInMemory ? int64_t(whole.text.size()) : packaged.contentSize;

    // The content as it will be written: the backup record's checksum is
    // of these bytes, so that the uninstallation recognises the file as
    // the one it wrote and puts the old content back.
    std::string expandedContent;
    if (wholeInMemory && size < kExpandLimit) {
        const std::string raw(data, size_t(size));
        std::unique_ptr<char[]> buffer(new char[kExpandLimit]);
        buffer[0] = 0;
        expandText(raw.c_str(), buffer.get(), kExpandLimit);
        buffer[kExpandLimit - 1] = 0;
        expandedContent = buffer.get();
        data = expandedContent.data();
        size = int64_t(expandedContent.size());
    }

    const bool flush = index % 32 == 31;
    // The write, in the folder held since the walk; through the path only
    // when the walk did not reach it (the write then reports why). A new
    // file whose record the journal holds is written in place: a kill
    // mid-write leaves a name that the undo deletes. Not the saved
    // description: the undo of a killed run reads it when it is there, so
    // it appears whole or not at all. With `onlyIfFree` a name that is
    // taken is left as it is (the write's code is then FileExists).
    const std::string parent = path.substr(0, path.rfind('/'));
    const std::string leaf = path.substr(path.rfind('/') + 1);
    const char* folderPath = parent.empty() ? "/" : parent.c_str();
    bool journalled = false;
    bool readFailed = false;
    const auto write = [&](ErrorChain& writeError, bool onlyIfFree) -> ErrorChain& {
        // Never by its path where the walk found a made folder replaced.
        if (replacedOnTheWay && !target) {
            newError(writeError, "writeFile", int32_t(platform::err::FolderReplaced), "%s", path.c_str());
            return writeError;
        }
        if (wholeInMemory) {
            // An ELF program or a script is made runnable even when the
            // description does not mark it (where a Windows installer knew
            // a program by its ".exe" name).
            const bool executable = entry.executable || looksExecutable(data, size_t(size));
            if (target)
                return writeInstalledFileIn(writeError, target->folder(), folderPath, leaf.c_str(), data, size_t(size),
                                            executable, journalled, onlyIfFree);
            return writeInstalledFile(writeError, folderPath, leaf.c_str(), data, size_t(size), executable);
        }
        if (target)
            return writePackagedFileIn(writeError, decompressManager, entry.alias, target->folder(), folderPath,
                                       leaf.c_str(), entry.executable != 0, journalled, &readFailed, onlyIfFree);
        return writePackagedFile(writeError, decompressManager, entry.alias, folderPath, leaf.c_str(),
                                 entry.executable != 0, &readFailed);
    };

    // Create first, look only when the name is taken: a new file whose
    // record the batch put on the disk is created exclusively at its name
    // (anything there, a dangling link too, makes that fail), so the common
    // case makes no look at a name where nothing stands. Only a taken name
    // is looked at below and takes the careful path (compared, backed up,
    // its record, replaced or refused), as if the plan had found it there.
    ErrorChain writeError;
    bool written = false;  // the write was made (well or not): writeError says
    if (plan.recorded && target && target->path() != savedDescriptionPath && size <= kLargestWrite) {
        journalled = true;
        write(writeError, true);
        written = !(writeError && !readFailed && writeError.code() == int32_t(platform::err::FileExists));
        if (!written) ErrorChain::release(writeError);
    }

    // What is at the name is looked at without opening it: only a regular
    // file counts as existing (to compare and back up); a link there is
    // replaced by the write, and a FIFO or device is refused by it, never
    // waited on.
    bool existed = false;
    bool differs = true;
    // The owner of a file found there that is not the running user's
    // (another user's file at a packaged path), else -1.
    int64_t foreignOwner = -1;
    platform::EntryStatus there;
    if (plan.there.looked) {
        // Looked at (and saved) with the batch, before its records.
        existed = plan.there.existed;
        differs = plan.there.differs;
        foreignOwner = plan.there.foreignOwner;
    } else if (!written && target && target->status(&there) == platform::err::Success) {
        if (there.type == platform::EntryType::Regular) {
            existed = true;
            // Another user's file, or one others may write, is never
            // kept for the packaged one, whatever it holds: that user
            // could change it after the run, and root may run it.
            const bool ownFile = there.owner == platform::effectiveUserId() && (there.mode & 07022) == 0;
            if (there.owner != platform::effectiveUserId()) foreignOwner = int64_t(there.owner);
            differs = !ownFile || !sameAsPackaged(*target, digest);
        }
    }

    bool backupFailed = false;
    bool backedUp = plan.there.backedUp;  // the old content is in the backup
    // A file an earlier installation of the product made (or replaced
    // without saving it) is its work, not the user's: saving it would give
    // it back at the uninstallation instead of removing it.
    const bool earlierWork = existed && differs && entry.backupExisting && carriedUnsaved.count(path) != 0;
    if (earlierWork && !plan.there.looked)
        log("Nothing to back up at %s: an earlier installation of the product put it there", path.c_str());
    if (existed && differs && entry.backupExisting && !earlierWork && !plan.there.looked) {
        uint32_t checksum = 0;
        if (wholeInMemory) {
            checksum = contentChecksum(reinterpret_cast<const unsigned char*>(data), size);
        } else {
            // One pass over the packaged content before it is written. A
            // content that cannot be read has no checksum to save the old
            // one under (an uninstallation would take the file for the
            // user's and never give the old content back): it is neither
            // saved nor written.
            ContentChecksum sum;
            ErrorChain readError;
            if (decompressManager.streamFile(readError, entry.alias, sum, nullptr)) {
                const std::string line = fileLine("FAILED to overwrite ", path,
                                                  "its packaged content could not be read: " + failureReason(readError));
                log("ERROR: %s", line.c_str());
                if (errorList) errorList->add(line.c_str());
                if (ui) ui->addDetail(line.c_str(), flush);
                if (savingTakenNames) own->there.refused = true;
                return true;
            }
            checksum = sum.value();
        }
        if (ui) ui->keepAlive();
        std::string line;
        bool backupError = false;
        // While the batch saves its taken names, its one Flush makes them durable.
        backedUp = backUpReplacedFile(backup, path, checksum, &line, &backupError, !savingTakenNames);
        if (backupError) failed = backupFailed = true;
        if (ui) ui->addDetail(line.c_str(), flush);
    }
    // A file whose old content could not be saved is not replaced: an
    // uninstallation or revert could not give it back.
    if (backupFailed) {
        const std::string line = fileLine("FAILED to overwrite ", path, "its old content could not be backed up");
        if (errorList) errorList->add(line.c_str());
        if (ui) ui->addDetail(line.c_str(), flush);
        if (savingTakenNames) own->there.refused = true;
        return true;
    }
    if (savingTakenNames) {
        // Nothing is changed before the batch's backup and records are durable.
        own->there.looked = true;
        own->there.existed = existed;
        own->there.differs = differs;
        own->there.backedUp = backedUp;
        own->there.foreignOwner = foreignOwner;
        return false;
    }

    // A new file is written in place once its record is on the disk: with
    // the batch's records (a file the plan found there too, saved in the
    // backup before them), or (a name taken or a folder gone since the
    // plan, saved above first) on its own, now.
    journalled = (entry.logFlags & 1) != 0 && !existed && target && target->path() != savedDescriptionPath;
    if ((entry.logFlags & 1) && !plan.recorded && !plan.there.recorded) {
        const platform::ErrorCode recorded = journalRecord(
            &actionLogWriter, std::string("FILE\t") + (entry.backupExisting ? "OVER" : "CREATE") + "\t" + path);
        if (recorded.failed()) {
            // A change no record names is never made.
            const std::string line =
                fileLine(existed ? "FAILED to overwrite " : "FAILED to create ", path, systemReason(recorded));
            log("ERROR: The record of %s could not be written; it is not changed", path.c_str());
            if (errorList) errorList->add(line.c_str());
            if (ui) ui->addDetail(line.c_str(), true);
            return true;
        }
    }
    if (entry.logFlags & 2) cleanupLog.addFile(path.c_str());
    if (ui) ui->keepAlive();

    bool entryFailed = false;
    std::string failureText;  // the reason a failed write gives
    if (written || !existed || differs) {
        if (!written && size > kLargestWrite) {
            log("ERROR: File too big to be installed (size %lld).", static_cast<long long>(size));
            entryFailed = true;
            failureText = "the file is too big";
        } else {
            if (!written) {
                write(writeError, false);
                if (writeError && !readFailed && existed && forceDeleteFile(ui, path.c_str(), 2000))
                    write(writeError, false);
            }
            // The error's text only when it is shown: a file written well
            // in a run without tracing has none to show.
            const RefString text = writeError || debugLevel >= 3 ? writeError.toString() : RefString();
            if (debugLevel >= 3) {
                log("+ Creating file \"%s\" (size = %lld, iores = %s)", path.c_str(), static_cast<long long>(size),
                    text.c_str());
            }
            if (writeError) {
                // The held folder may be what failed (removed meanwhile):
                // the next file walks to its folder afresh.
                fileTargets.forget();
                if (debugLevel >= 3) log("- ERROR: Writing file failed (iores = %s)", text.c_str());
                entryFailed = true;
                // A walk that never reached the folder failed on what
                // stands in the way (a dangling link the making of the
                // folders took for one): that is the reason, not the
                // write's code.
                if (folderReason.empty() && !target) folderReason = whatIsInTheWay(folder);
                failureText = folderReason.empty() ? failureReason(writeError) : folderReason;
                if (debugLevel < 3) log("ERROR: Writing file \"%s\" failed: %s", path.c_str(), failureText.c_str());
            }
        }
    }
    if (entryFailed) failed = true;
    if (!entryFailed) afterFileWritten(path.c_str(), entry);
    if (!entryFailed && !uninstallerPath.empty() &&
        (target ? target->path() : platform::normalizePath(path)) == uninstallerPath) {
        // The content the uninstaller got: the packaged bytes, or the
        // expanded ones.
        uint8_t written[16];
        if (wholeInMemory) Md5(data, int(size), written);
        noteInstalledFile(path, wholeInMemory ? written : digest);
    }

    if (ui) {
        float percent = float(index) / float(entryCount) * 100.0f;
        ui->setProgress(int(std::ceil(percent)));
    }
    // Whose file the run replaced, when it was another user's: the new
    // file is root's (written new, never taking the old one's owner).
    std::string whose;
    if (!entryFailed && foreignOwner >= 0) {
        whose = replacedOwnerNote(uint32_t(foreignOwner), backedUp);
        log("WARNING: Replaced %s: %s", path.c_str(), whose.c_str());
    }
    // The file's line, for the progress page and the error list: a run
    // that shows neither makes none.
    if (!ui && !(entryFailed && errorList)) return failed;
    std::string verb = entryFailed ? "FAILED to " : "";
    verb += (existed && differs) ? (entryFailed ? "overwrite " : "Overwrite ") : (entryFailed ? "create " : "Create ");
    const std::string line = fileLine(verb, path, entryFailed ? failureText : whose);
    if (entryFailed && errorList) errorList->add(line.c_str());
    if (ui) ui->addDetail(line.c_str(), flush);
    return failed;
}

bool Wini::backUpReplacedFile(BackupFile& backup, const std::string& path, uint32_t checksum, std::string* line,
                              bool* failed, bool durableNow) {
    *failed = false;
    ErrorChain backupError;
    if (backup.failed || backup.mode != 2) {
        // Why the backup file failed before: the reason of this file's line.
        newError(backupError, "BackupFile::addFile", -1, "%s",
                 backup.failure.empty() ? "There is a previous error"
                                        : ("the backup file could not be written: " + backup.failure).c_str());
    } else if (!backup.addFile(backupError, path.c_str(), kPathSize, checksum, true) && durableNow) {
        // On disk before the file is replaced.
        ErrorChain synced;
        if (backup.Flush(synced)) {
            newError(backupError, "BackupFile::addFile", -1, "The backup could not be synced: %s",
                     failureReason(synced).c_str());
            backup.failed = true;
        }
    }
    if (backupError) {
        if (backup.failure.empty()) backup.failure = failureReason(backupError);
        *line = fileLine("FAILED to back up ", path, failureReason(backupError));
        if (errorList) errorList->add(line->c_str());
        *failed = true;
        return false;
    }
    if (!backup.passedOver.empty()) {
        *line = "Nothing to back up at " + path + ": " + backup.passedOver;
        log("%s", line->c_str());
        return false;
    }
    *line = "Back up " + path;
    return true;
}

std::string Wini::replacedOwnerNote(uint32_t owner, bool saved) {
    return "it belonged to " + platform::userDescription(owner) + (saved ? " (saved, to be given back)" : "") +
           ", the new file to " + platform::userDescription(platform::effectiveUserId());
}

bool Wini::forceDeleteFile(InstallerUI* ui, const char* path, int timeoutMs) {
    if (!path || !isChangeablePath(path)) {
        log("WARNING: Refusing to delete \"%s\"", path ? path : "");
        return false;
    }
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    char processName[200];
    copyBounded(processName, name, sizeof processName);
    // A program is known by its ".exe" name on Windows; here by being an
    // executable file.
    const bool executable = std::strstr(path, ".exe") != nullptr || platform::isExecutableFile(path);
    if (!executable) return false;
    if (isAppRunning(processName, nullptr)) {
        bool stopped = stopApplication(processName, false, nullptr) != 0;
        if (!stopped) stopped = stopApplication(processName, true, nullptr) != 0;
        if (stopped) {
            const unsigned timeout = unsigned(timeoutMs < 0 ? 0 : timeoutMs);
            const unsigned interval = timeout >= 1000 ? 50 : timeout / 20;
            unsigned waited = 0;
            while (isAppRunning(processName, nullptr) && waited <= timeout) {
                platform::sleepMs(interval);
                if (ui) ui->processEvents();
                waited += interval;
                if (interval == 0) break;
            }
        }
    }
    return platform::deleteFile(path) == platform::err::Success;
}
