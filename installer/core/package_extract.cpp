/*
 * Writes files to disk under a folder, from the package or from the caller's memory. One path
 * accepts a relative name with subfolders, unpacks the content whole into memory, walks down from
 * the target creating missing folders, and then writes. The other accepts a single plain name in
 * an absolute folder and either streams the package content piece by piece or takes a finished
 * buffer. Both end in platform::replaceFileIn on an open folder handle, with the textual path kept
 * for checks and messages. An ErrorChain that tests true means failure, so callers return at once.
 */
#include "installer/core/package_extract.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/safe_path.h"

namespace {
constexpr const char* kOrigin = "extractPackagedFile";
}

// Judges the text alone, without touching the disk; null and empty names fail. "/x", "\x" and
// "C:x" are refused, and so is "a/../b", although it would end up inside. "a/..b", "./a" and
// "a//b" pass, because only a part that is exactly two dots counts as a step up.
bool isContainedRelativePath(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (std::strlen(name) >= 2 && name[1] == ':') return false;
    const char* part = name;
    for (const char* p = name;; ++p) {
        // The terminator shares the branch with the separators so that the last part is tested
        // too: for "a/..", p - part is 2 at the end of the string, and the name is refused before
        // the loop can return true.
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == '\0') return true;
            part = p + 1;
        }
    }
}

namespace {

// Opens, below the target folder, the folders named in front of the last
// part of `name`, creating those that are missing. None is entered through
// a link: a link planted on the way must not lead the write outside.
ErrorChain& openFoldersOnTheWay(ErrorChain& err, platform::DirectoryHandle& folder, const std::string& name,
                                const std::string& shownPath, std::string* lastPart) {
    // For "a//./b.txt" the loop enters a, skips the empty part and the dot, and hands back "b.txt"
    // unopened. A name ending in a separator, such as "a/", gives an empty last part, which the
    // caller has to refuse.
    size_t start = 0;
    for (;;) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) {
            lastPart->assign(name, start, std::string::npos);
            return err;
        }
        const std::string part = name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        platform::DirectoryHandle child;
        const platform::ErrorCode code = child.openOrCreateChild(folder, part.c_str());
        if (code == platform::err::Directory) {
            return newError(err, kOrigin, int32_t(code),
                            "Refusing to write %s: \"%s\" on the way is a link or not a folder", shownPath.c_str(),
                            part.c_str());
        }
        if (code != platform::err::Success) {
            return newError(err, kOrigin, int32_t(code), "Could not create the folder \"%s\" for %s", part.c_str(),
                            shownPath.c_str());
        }
        // The next part is opened relative to this child, so the path walked so far is not
        // resolved again by name.
        folder = std::move(child);
    }
}

}  // namespace

ErrorChain& extractPackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                                const char* relativeName) {
    ErrorChain::release(err);
    // Without a relative name the alias serves both as the key in the package and as the path
    // below the folder, so it has to pass the same containment check.
    const char* name = relativeName ? relativeName : alias;
    if (!folder || !*folder || !isContainedRelativePath(name)) {
        return newError(err, kOrigin, -1, "Refusing to write a packaged file outside its target folder (name: %s)",
                        name ? name : "(null)");
    }
    // This joined path appears in messages only; the write itself goes through the folder handle
    // and the last part.
    std::string path = folder;
    if (path.back() != '/') path += '/';
    path += name;

    int64_t size = 0;
    uint8_t* raw = nullptr;
    FileRecordEntry entry;
    ErrorChain cause;
    // Unpacking comes before any folder is opened or created, so an entry that cannot be
    // decompressed leaves the target untouched.
    if (manager.decompressFile(cause, alias, size, raw, entry)) {
        const int32_t code = cause.code();
        return wrapError(err, cause, kOrigin, code, "Could not decompress %s", alias);
    }
    // Takes over the array so that each return below frees it with delete[].
    const std::unique_ptr<uint8_t[]> content(raw);

    // The target folder is the caller's choice and may be reached through
    // links; what lies below it comes from the package.
    platform::DirectoryHandle target;
    if (const platform::ErrorCode code = platform::openFolderSafely(folder, &target); code.failed()) {
        return newError(err, kOrigin, int32_t(code), "Could not open the target folder %s", folder);
    }
    std::string lastPart;
    if (openFoldersOnTheWay(err, target, name, path, &lastPart)) return err;
    // Names such as "docs/" or "docs/." pass the containment check yet name no file; they are
    // caught here, before the replace.
    if (lastPart.empty() || lastPart == ".") {
        return newError(err, kOrigin, -1, "Refusing to write a packaged file without a file name (name: %s)", name);
    }

    // A fresh file renamed over the name: a link there is replaced, never
    // followed, and a failed write leaves the old file as it was.
    platform::ReplaceOptions options;
    options.newMode = 0644;
    options.exactMode = false;
    options.flushToDisk = false;
    const platform::ErrorCode code = platform::replaceFileIn(
        target, lastPart.c_str(), std::string_view(reinterpret_cast<const char*>(content.get()), size_t(size)), options);
    if (code == platform::err::BadFileType) {
        return newError(err, kOrigin, int32_t(code), "Refusing to replace %s: it is not a regular file", path.c_str());
    }
    if (code != platform::err::Success) {
        return newError(err, kOrigin, int32_t(code), "Could not write %s", path.c_str());
    }
    return err;
}

namespace {

constexpr const char* kWriteOrigin = "writeInstalledFile";

// A packaged file's content passed from the package reader to the file
// being written, piece by piece. Its first bytes are kept: they tell a
// program.
class PackagedContent : public platform::ContentSource, public ByteSink {
public:
    PackagedContent(DecompressManager& manager, const char* alias) : manager_(manager), alias_(alias) {}

    // Called by replaceFileIn when it wants the content. The write function is borrowed for the
    // length of this call, and put() reaches it through write_ while streamFile runs. Head and
    // write code are reset first so that they describe this pass.
    platform::ErrorCode produce(const std::function<platform::ErrorCode(const char*, size_t)>& write) override {
        write_ = &write;
        headSize_ = 0;
        writeCode_ = platform::err::Success;
        if (manager_.streamFile(readError_, alias_, *this, nullptr)) {
            // streamFile fails the same way whether reading or writing went wrong. A write code
            // set by put() means the disk side failed, and that code is returned unchanged.
            // Otherwise the package side failed: InvalidData merely stops the replace, and the
            // real cause waits in readError_.
            if (writeCode_ != platform::err::Success) return writeCode_;
            readFailed_ = true;
            return platform::err::InvalidData;
        }
        return platform::err::Success;
    }

    ErrorChain& put(ErrorChain& err, const uint8_t* data, size_t size) override {
        // The head may be spread over several pieces: after pieces of 1 and 10 bytes, the first
        // fills head_[0], the second head_[1] to head_[3], and the rest is passed on without being
        // kept.
        for (size_t i = 0; i < size && headSize_ < sizeof head_; ++i) head_[headSize_++] = data[i];
        writeCode_ = (*write_)(reinterpret_cast<const char*>(data), size);
        if (writeCode_ != platform::err::Success) {
            return newError(err, kWriteOrigin, int32_t(writeCode_), "Writing the content failed");
        }
        return err;
    }

    // Meaningful only after the content has streamed through; before that the head is empty and
    // the answer is false.
    bool executable() const { return looksExecutable(head_, headSize_); }
    bool readFailed() const { return readFailed_; }
    ErrorChain& readError() { return readError_; }

private:
    // Manager and alias are borrowed, so both must outlive this object.
    DecompressManager& manager_;
    const char* alias_;
    const std::function<platform::ErrorCode(const char*, size_t)>* write_ = nullptr;
    // Four bytes cover the longest signature looksExecutable compares.
    unsigned char head_[4] = {};
    size_t headSize_ = 0;
    platform::ErrorCode writeCode_ = platform::err::Success;
    bool readFailed_ = false;
    ErrorChain readError_;
};

// Stricter than isContainedRelativePath: the folder must be absolute and the name a single part,
// so no folders are created on the way. A backslash is an ordinary character here.
bool validInstalledName(const char* folder, const char* name) {
    return folder && folder[0] == '/' && name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

// The folder a file named `name` is written in, walked by the safe path's
// rule; an error (and nothing opened) for a name that would leave it.
ErrorChain& openTargetFolder(ErrorChain& err, const char* folder, const char* name, platform::DirectoryHandle* target) {
    if (!validInstalledName(folder, name)) {
        return newError(err, kWriteOrigin, -1, "Refusing to write \"%s\" in \"%s\"", name ? name : "(null)",
                        folder ? folder : "(null)");
    }
    if (const platform::ErrorCode code = platform::openFolderSafely(folder, target); code.failed()) {
        return newError(err, kWriteOrigin, int32_t(code), "Could not open the folder %s", folder);
    }
    return err;
}

// The replacing write's outcome as the write's error.
// The path a file written later is reported under.
std::string labelOf(const char* folder, const char* name) {
    // A folder already ending in a slash gets no second one: "/" and "a" give "/a", "/opt" and "a"
    // give "/opt/a".
    std::string label = folder;
    if (label.empty() || label.back() != '/') label += '/';
    return label + name;
}

// Success leaves err as it came, so callers release it beforehand.
ErrorChain& writeOutcome(ErrorChain& err, platform::ErrorCode code, const char* folder, const char* name) {
    if (code == platform::err::BadFileType) {
        return newError(err, kWriteOrigin, int32_t(code), "Refusing to replace %s/%s: it is not a regular file",
                        folder, name);
    }
    if (code != platform::err::Success) {
        // The system's reason (a full disk, no access) is what the user can act on.
        RefString reason = win32ErrorText(code);
        return newError(err, kWriteOrigin, int32_t(code), "Could not write %s/%s: %s", folder, name,
                        reason.isNull() ? "unknown error" : reason.c_str());
    }
    return err;
}

}  // namespace

// Opens the folder itself and writes unjournalled, which also switches off the only-if-free and
// deferred naming options. *readFailed is cleared before the folder is opened, so a folder error
// is not taken for a package error.
ErrorChain& writePackagedFile(ErrorChain& err, DecompressManager& manager, const char* alias, const char* folder,
                              const char* name, bool executable, bool* readFailed) {
    ErrorChain::release(err);
    if (readFailed) *readFailed = false;
    platform::DirectoryHandle target;
    if (openTargetFolder(err, folder, name, &target)) return err;
    return writePackagedFileIn(err, manager, alias, target, folder, name, executable, false, readFailed);
}

// target must already be the open folder that folder names: the text is used for the name check,
// label and messages, while the file goes to the handle.
ErrorChain& writePackagedFileIn(ErrorChain& err, DecompressManager& manager, const char* alias,
                                const platform::DirectoryHandle& target, const char* folder, const char* name,
                                bool executable, bool journalled, bool* readFailed, bool onlyIfFree,
                                platform::DeferredNames* nameLater, bool nameSeenFree) {
    ErrorChain::release(err);
    if (readFailed) *readFailed = false;
    if (!validInstalledName(folder, name)) {
        return newError(err, kWriteOrigin, -1, "Refusing to write \"%s\" in \"%s\"", name ? name : "(null)",
                        folder ? folder : "(null)");
    }
    PackagedContent content(manager, alias);
    platform::ReplaceOptions options;
    options.newMode = 0644;
    options.exactMode = false;
    options.flushToDisk = false;
    options.addExecuteBits = executable;
    options.newFileInPlace = journalled;
    // Both options count only for a journalled write: onlyIfFree true with journalled false still
    // gives false, and nameLater becomes null.
    options.onlyIfFree = journalled && onlyIfFree;
    options.nameLater = journalled ? nameLater : nullptr;
    // The label names a file whose naming waits: only then is it made.
    const std::string label = options.nameLater ? labelOf(folder, name) : std::string();
    // The options hold a bare pointer, so label has to live until replaceFileIn returns.
    options.nameLaterLabel = label.c_str();
    options.nameSeenFree = nameSeenFree;
    // The answer depends on bytes seen while streaming, hence a callback asked after the write. A
    // caller that already passed executable needs no such look.
    if (!executable) options.addExecuteBitsAfterWrite = [&content] { return content.executable(); };
    const platform::ErrorCode code = platform::replaceFileIn(target, name, content, options);
    // Asked before code is judged, since a failed read also comes back as a failed replace and
    // would otherwise be reported as a disk problem.
    if (content.readFailed()) {
        if (readFailed) *readFailed = true;
        const int32_t readCode = content.readError().code();
        return wrapError(err, content.readError(), kWriteOrigin, readCode, "Could not read %s from the package for %s/%s",
                         alias, folder, name);
    }
    return writeOutcome(err, code, folder, name);
}

namespace {

// Common end of the two in-memory writers. Unlike the streaming path it does not inspect the
// content for a program signature; the caller decides through executable and mode.
ErrorChain& writeInstalled(ErrorChain& err, const platform::DirectoryHandle& target, const char* folder,
                           const char* name, const void* data, size_t size, bool executable, int mode,
                           bool journalled, bool onlyIfFree = false, platform::DeferredNames* nameLater = nullptr,
                           bool nameSeenFree = false) {
    ErrorChain::release(err);
    if (!validInstalledName(folder, name)) {
        return newError(err, kWriteOrigin, -1, "Refusing to write \"%s\" in \"%s\"", name ? name : "(null)",
                        folder ? folder : "(null)");
    }
    platform::ReplaceOptions options;
    options.newMode = 0644;
    options.exactMode = false;
    options.flushToDisk = false;
    options.addExecuteBits = executable;
    options.forcedMode = mode;
    options.newFileInPlace = journalled;
    options.onlyIfFree = journalled && onlyIfFree;
    options.nameLater = journalled ? nameLater : nullptr;
    const std::string label = options.nameLater ? labelOf(folder, name) : std::string();
    options.nameLaterLabel = label.c_str();
    options.nameSeenFree = nameSeenFree;
    const platform::ErrorCode code =
        platform::replaceFileIn(target, name, std::string_view(static_cast<const char*>(data), size), options);
    return writeOutcome(err, code, folder, name);
}

}  // namespace

// The unjournalled form that opens its own folder and lets the caller choose a mode.
ErrorChain& writeInstalledFile(ErrorChain& err, const char* folder, const char* name, const void* data, size_t size,
                               bool executable, int mode) {
    ErrorChain::release(err);
    platform::DirectoryHandle target;
    if (openTargetFolder(err, folder, name, &target)) return err;
    return writeInstalled(err, target, folder, name, data, size, executable, mode, false);
}

// For callers holding an open folder; it has no mode parameter and passes -1.
ErrorChain& writeInstalledFileIn(ErrorChain& err, const platform::DirectoryHandle& target, const char* folder,
                                 const char* name, const void* data, size_t size, bool executable, bool journalled,
                                 bool onlyIfFree, platform::DeferredNames* nameLater, bool nameSeenFree) {
    return writeInstalled(err, target, folder, name, data, size, executable, -1, journalled, onlyIfFree, nameLater,
                          nameSeenFree);
}


// Recognises the ELF signature and the "#!" of a script. Size is tested before the bytes are read,
// so a 3-byte "#!/" is true, while a 3-byte start of an ELF file is false.
bool looksExecutable(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (!bytes) return false;
    if (size >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') return true;
    return size >= 2 && bytes[0] == '#' && bytes[1] == '!';
}
