#include "installer/core/placed_file.h"

#include <functional>

#include <atomic>
#include <cstdint>

#include "common/error.h"
#include "common/paths.h"
#include "common/memory.h"
#include "common/strings.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/random.h"
#include "platform/run_folder.h"
#include "platform/safe_path.h"
#include "platform/trusted_file.h"

std::string nameBeside(const char* finalPath) {
    if (!finalPath || !*finalPath) return {};
    std::string path = finalPath;
    size_t cut = path.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty()) return {};
    char random[8];
    if (platform::randomName(random, sizeof random) != platform::err::Success) return {};
    return folder + "." + name + "." + std::string(random, sizeof random);
}

int makeRunTempFileName(char* buffer, int size) {
    std::string folder;
    if (platform::runFolder(&folder) != platform::err::Success) return -1;
    return makeTempFileNameIn(folder, buffer, size);
}

int makeTempFileNameIn(const std::string& folder, char* buffer, int size, platform::ErrorCode* why) {
    // Process-wide, as every installer of the run shares the one run folder.
    static std::atomic<uint32_t> counter{0};
    platform::ErrorCode ignored;
    platform::ErrorCode& failure = why ? *why : ignored;
    failure = platform::err::InvalidParameter;
    if (!buffer || size <= 0 || folder.empty()) return -1;
    // A name that is taken (a file left by an earlier name of this run) is
    // passed over; the counter never gives a name twice otherwise.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const uint32_t number = ++counter;
        char name[32];
        formatBounded(name, sizeof name, "/tdi%X.tmp", number);
        const std::string path = folder + name;
        platform::FileHandle file = platform::kInvalidFile;
        const platform::ErrorCode made =
            platform::openFile(path.c_str(), platform::file::GenericWrite, 0, platform::file::CreateNew,
                               platform::file::FlagNoFollow, 0600, &file);
        if (made == platform::err::FileExists) continue;
        if (made != platform::err::Success) {
            failure = made;
            return -1;
        }
        // Only read through here: a failed close loses nothing.
        (void)platform::closeFile(file);
        // A path is never shortened: one that does not fit is no name.
        if (path.size() + 1 > size_t(size)) {
            // The file this call made exclusively and could not fill: one left is named by nothing.
            (void)platform::deleteFile(path.c_str());
            failure = platform::err::FilenameTooLong;
            return -1;
        }
        copyBounded(buffer, path.c_str(), size);
        failure = platform::err::Success;
        return 0;
    }
    failure = platform::err::FileExists;
    return -1;
}

platform::ErrorCode putFileInPlace(const char* temporaryPath, const char* finalPath, unsigned mode) {
    if (!temporaryPath || !finalPath) return platform::err::InvalidParameter;
    platform::FileHandle handle = platform::kInvalidFile;
    platform::ErrorCode code = platform::openFile(temporaryPath, platform::file::GenericRead, 0,
                                                  platform::file::OpenExisting, platform::file::FlagNoFollow, &handle);
    if (code != platform::err::Success) return code;
    code = platform::setHandleMode(handle, mode);
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(handle);
    if (code != platform::err::Success) return code;
    return platform::replaceFileByRename(temporaryPath, finalPath);
}

platform::ErrorCode PlacedFile::create(const char* finalPath) {
    abandon();
    error_ = platform::err::Success;
    if (!finalPath || !*finalPath) return platform::err::PathNotFound;
    final_ = finalPath;
    platform::ErrorCode code = platform::err::FileExists;
    // A taken name is tried again with new random characters; anything
    // else is a real failure.
    for (int attempt = 0; attempt < 16 && code == platform::err::FileExists; ++attempt) {
        temporary_ = nameBeside(finalPath);
        if (temporary_.empty()) return platform::err::InvalidName;
        code = platform::openFile(temporary_.c_str(), platform::file::GenericRead | platform::file::GenericWrite, 0,
                                  platform::file::CreateNew, platform::file::FlagNoFollow, 0600, &handle_);
    }
    if (code != platform::err::Success) {
        handle_ = platform::kInvalidFile;
        temporary_.clear();
        return code;
    }
    // The umask may have taken bits off; 0600 is what is meant.
    // The file was made 0600; this only takes off what a umask did not.
    (void)platform::setHandleMode(handle_, 0600);
    return code;
}

platform::ErrorCode PlacedFile::write(const void* data, std::size_t size) {
    if (handle_ == platform::kInvalidFile) return error_ = platform::err::InvalidHandle;
    if (error_ != platform::err::Success) return error_;
    std::size_t put = 0;
    platform::ErrorCode code = platform::writeFile(handle_, data, size, &put);
    if (code == platform::err::Success && put != size) code = platform::err::DiskFull;
    if (code != platform::err::Success) error_ = code;
    return code;
}

platform::ErrorCode PlacedFile::writeFrom(platform::FileHandle in) {
    constexpr size_t kBlock = 64 * 1024;
    struct WriteBlock;
    char* const block = threadBuffer<WriteBlock, char, kBlock>();
    for (;;) {
        size_t got = 0;
        if (platform::ErrorCode code = platform::readFile(in, block, kBlock, &got); code.failed()) return code;
        if (got == 0) return platform::err::Success;
        if (platform::ErrorCode code = write(block, got); code.failed()) return code;
    }
}

platform::ErrorCode PlacedFile::commit(unsigned mode) {
    platform::FileAttributes attributes;
    attributes.ownership.mode = mode;
    return commitAs(attributes, false);
}

platform::ErrorCode PlacedFile::commit(const platform::FileAttributes& attributes) {
    return commitAs(attributes, true);
}

platform::ErrorCode PlacedFile::commit(unsigned mode, platform::FileHandle* kept) {
    platform::FileAttributes attributes;
    attributes.ownership.mode = mode;
    return commitAs(attributes, false, kept);
}

platform::ErrorCode PlacedFile::commitAs(const platform::FileAttributes& attributes, bool owner,
                                         platform::FileHandle* kept) {
    if (kept) *kept = platform::kInvalidFile;
    if (handle_ == platform::kInvalidFile) return platform::err::InvalidHandle;
    platform::ErrorCode code = error_;
    // The owner, mode and times are set before the content is synced, so
    // what reaches the final name is whole in every respect.
    if (code == platform::err::Success)
        code = owner ? platform::setHandleAttributes(handle_, attributes)
                     : platform::setHandleMode(handle_, attributes.ownership.mode);
    DurableBatch* const batch = batch_;
    batch_ = nullptr;
    const bool folderLeft = folderLeft_;
    folderLeft_ = false;
    if (code == platform::err::Success) code = batch ? batch->note(handle_) : platform::flushFile(handle_);
    platform::FileHandle open = handle_;
    handle_ = platform::kInvalidFile;
    if (!kept || code != platform::err::Success) {
        platform::ErrorCode closed = platform::closeFile(open);
        open = platform::kInvalidFile;
        if (code == platform::err::Success) code = closed;
    }
    if (code == platform::err::Success) code = platform::replaceFileByRename(temporary_.c_str(), final_.c_str());
    // The name too: a later run goes by such a file. (Should this fail, the
    // whole file is in place all the same, and the caller hears it.)
    if (code == platform::err::Success && !batch && !folderLeft) code = platform::syncFolderOf(final_.c_str());
    if (code != platform::err::Success) {
        // The failure reported is the write's or the rename's; the temporary file is named by nothing.
        if (open != platform::kInvalidFile) (void)platform::closeFile(open);
        (void)platform::deleteFile(temporary_.c_str());
    } else if (kept) {
        *kept = open;
    }
    temporary_.clear();
    return code;
}

void PlacedFile::abandon() {
    if (handle_ != platform::kInvalidFile) {
        // A file given up: nothing written to it is wanted.
        (void)platform::closeFile(handle_);
        handle_ = platform::kInvalidFile;
    }
    if (!temporary_.empty()) {
        (void)platform::deleteFile(temporary_.c_str());
        temporary_.clear();
    }
}

namespace {

// Writes what `fill` writes as `finalPath` (see copyIntoPlace).
platform::ErrorCode placeFilled(const char* finalPath, unsigned mode, const platform::FileAttributes* keep,
                                DurableBatch* batch, const std::function<platform::ErrorCode(PlacedFile&)>& fill) {
    platform::SafePath to;
    platform::EntryStatus there;
    if (to.open(finalPath) == platform::err::Success && to.status(&there) == platform::err::Success &&
        there.type == platform::EntryType::Regular)
        mode = there.mode;
    PlacedFile out;
    out.makeDurableWith(batch);
    platform::ErrorCode code = out.create(finalPath);
    if (code == platform::err::Success) code = fill(out);
    if (code == platform::err::Success) code = keep ? out.commit(*keep) : out.commit(mode);
    return code;
}

}  // namespace

platform::ErrorCode copyIntoPlace(const char* source, const char* finalPath, unsigned mode,
                                  const platform::FileAttributes* keep, DurableBatch* batch) {
    if (!source || !finalPath) return platform::err::InvalidParameter;
    platform::SafePath from;
    platform::FileHandle in = platform::kInvalidFile;
    platform::ErrorCode code = from.open(source);
    if (code == platform::err::Success) code = from.openForRead(&in);
    if (code != platform::err::Success) return code;
    code = placeFilled(finalPath, mode, keep, batch, [in](PlacedFile& out) { return out.writeFrom(in); });
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(in);
    return code;
}

platform::ErrorCode placeText(const std::string& text, const char* finalPath, unsigned mode,
                              const platform::FileAttributes* keep, DurableBatch* batch) {
    if (!finalPath) return platform::err::InvalidParameter;
    return placeFilled(finalPath, mode, keep, batch, [&text](PlacedFile& out) { return out.write(text); });
}

DurableBatch::~DurableBatch() {
    for (const std::unique_ptr<Held>& held : held_) {
        // A sync under way is waited for; what it gave, no one asked.
        (void)held->ahead.end();
        // Only held to be synced: a failed close loses nothing.
        (void)platform::closeFile(held->handle);
    }
}

platform::ErrorCode DurableBatch::note(platform::FileHandle handle) {
    std::uint64_t device = 0;
    platform::ErrorCode code = platform::handleDevice(handle, &device);
    for (const std::unique_ptr<Held>& held : held_)
        if (code == platform::err::Success && held->device == device) return code;
    platform::FileHandle copy = platform::kInvalidFile;
    if (code == platform::err::Success) code = platform::duplicateHandle(handle, &copy);
    if (code == platform::err::Success) {
        held_.push_back(std::make_unique<Held>());
        held_.back()->device = device;
        held_.back()->handle = copy;
        held_.back()->ahead.begin(copy);
    }
    // A file system that could not be noted cannot be synced: the batch
    // fails with it, as a failed sync would.
    if (code.failed() && noteFailure_ == platform::err::Success) noteFailure_ = code;
    return code;
}

platform::ErrorCode DurableBatch::notePath(const char* path) {
    // Opened by the trusted reader, as every file read by name: never
    // through a link, never waiting, a plain file of root's (or of the
    // running user's) only. It is opened only for its file system: no cap.
    platform::FileHandle handle = platform::kInvalidFile;
    std::uint64_t size = 0;
    platform::ErrorCode code = platform::openTrustedFile(path, ~std::uint64_t(0), &handle, &size, nullptr);
    if (code == platform::err::Success) {
        code = note(handle);
        // Only opened to be noted: a failed close loses nothing.
        (void)platform::closeFile(handle);
    } else if (noteFailure_ == platform::err::Success) {
        // A file system that could not be noted cannot be synced.
        noteFailure_ = code;
    }
    return code;
}

platform::ErrorCode DurableBatch::makeDurable() {
    platform::ErrorCode first = noteFailure_;
    noteFailure_ = platform::err::Success;
    for (const std::unique_ptr<Held>& held : held_) {
        // The early sync may have begun before the batch's last file:
        // what it reported counts, and the sync after it covers the rest.
        const platform::ErrorCode early = held->ahead.end();
        if (early.failed() && first == platform::err::Success) first = early;
        const platform::ErrorCode code = platform::syncFileSystemOf(held->handle);
        if (code.failed() && first == platform::err::Success) first = code;
        // Synced or failed: what it held is said either way.
        (void)platform::closeFile(held->handle);
    }
    held_.clear();
    return first;
}
