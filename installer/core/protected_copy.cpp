#include "installer/core/protected_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "common/error.h"
#include "common/md5.h"
#include "common/memory.h"
#include "installer/core/action_log.h"
#include "installer/core/backup_file.h"
#include "installer/core/placed_file.h"
#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/safe_path.h"
#include "platform/state_dir.h"

namespace protected_copy {

namespace {

constexpr const char* kFolder = "protected";

const char* fileName(Kind kind) {
    switch (kind) {
        case Kind::Log: return "install.log";
        case Kind::Backup: return "backup.bin";
        case Kind::Description: return "install.xml";
        case Kind::Uninstaller: return "uninstaller";
    }
    return "install.log";
}

// The registration as one folder name: letters, digits, blanks and "-_."
// stay, every other byte (and a leading dot) becomes %XX; a long name is
// cut and ends with the MD5 of the whole, so two names never share one.
std::string folderName(const std::string& registration) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < registration.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(registration[i]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                           c == '-' || c == '_' || (c == '.' && i > 0);
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (out.size() > 200) {
        uint8_t digest[16];
        Md5(registration.data(), int(registration.size()), digest);
        out.resize(160);
        out += '~';
        for (uint8_t b : digest) {
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

// A folder of the state directory for root (or the installing user)
// alone: made when missing, given mode 0700, and refused when someone
// else could change it.
platform::ErrorCode privateFolder(const std::string& path) {
    platform::ErrorCode code = platform::createDirectory(path.c_str(), 0700);
    if (code != platform::err::Success && code != platform::err::AlreadyExists) return code;
    code = platform::setFolderMode(path, 0700);
    if (code != platform::err::Success) return code;
    return platform::checkPrivateFolder(path);
}

// The registration's folder, made when `create`.
platform::ErrorCode folderOf(const std::string& registration, bool create, std::string* out) {
    out->clear();
    if (registration.empty()) return platform::err::InvalidParameter;
    std::string state;
    platform::ErrorCode code = platform::openStateDirectory(create, &state);
    if (code != platform::err::Success) return code;
    const std::string top = state + "/" + kFolder;
    const std::string own = top + "/" + folderName(registration);
    if (create) {
        if ((code = privateFolder(top)) != platform::err::Success) return code;
        if ((code = privateFolder(own)) != platform::err::Success) return code;
    }
    *out = own;
    return platform::err::Success;
}

}  // namespace

std::string previousFolder(const std::string& registration, bool create, platform::ErrorCode* why) {
    platform::ErrorCode code = platform::err::Success;
    auto none = [&why](platform::ErrorCode failed) {
        if (why) *why = failed;
        return std::string();
    };
    if (registration.empty()) return none(platform::err::InvalidParameter);
    std::string state;
    if ((code = platform::openStateDirectory(create, &state)) != platform::err::Success) return none(code);
    const std::string top = state + "/" + kFolder;
    // A registration's own folder never begins with a dot (folderName
    // escapes a leading one), so this name is no registration's.
    const std::string own = top + "/.previous-" + folderName(registration);
    if (create && ((code = privateFolder(top)) != platform::err::Success ||
                   (code = privateFolder(own)) != platform::err::Success))
        return none(code);
    if (why) *why = platform::err::Success;
    return own;
}

std::string pathOf(const std::string& registration, Kind kind) {
    std::string folder;
    if (folderOf(registration, false, &folder) != platform::err::Success) return {};
    return folder + "/" + fileName(kind);
}

bool hasLog(const std::string& registration) {
    const std::string path = pathOf(registration, Kind::Log);
    return !path.empty() && platform::pathExists(path.c_str());
}

platform::ErrorCode keepLog(const std::string& registration, std::string_view content, bool syncFolder) {
    return keepLog(registration, {content}, syncFolder);
}

platform::ErrorCode keepLog(const std::string& registration, std::initializer_list<std::string_view> pieces,
                            bool syncFolder) {
    std::string folder;
    platform::ErrorCode code = folderOf(registration, true, &folder);
    if (code != platform::err::Success) return code;
    return platform::writeFileAtomic(folder + "/" + fileName(Kind::Log), pieces, 0600, syncFolder);
}

platform::ErrorCode syncFolder(const std::string& registration) {
    std::string folder;
    const platform::ErrorCode code = folderOf(registration, false, &folder);
    if (code != platform::err::Success) return code;
    return platform::syncFolderOf((folder + "/" + fileName(Kind::Log)).c_str());
}

platform::ErrorCode keepText(const std::string& registration, Kind kind, std::string_view content) {
    std::string folder;
    platform::ErrorCode code = folderOf(registration, true, &folder);
    if (code != platform::err::Success) return code;
    return platform::writeFileAtomic(folder + "/" + fileName(kind), content, 0600);
}

platform::ErrorCode keepFile(const std::string& registration, Kind kind, const char* source, bool syncFolder) {
    if (!source || !*source) return platform::err::InvalidParameter;
    platform::SafePath from;
    platform::FileHandle in = platform::kInvalidFile;
    platform::ErrorCode code = from.open(source);
    if (code == platform::err::Success) code = from.openForRead(&in);
    if (code != platform::err::Success) return code;
    platform::FileOwnership owner;
    code = platform::handleOwnership(in, &owner);
    if (code == platform::err::Success &&
        (!owner.regular || (owner.owner != 0 && owner.owner != platform::effectiveUserId()) || (owner.mode & 022) ||
         owner.names > 1))
        code = platform::err::AccessDenied;
    std::string folder;
    if (code == platform::err::Success) code = folderOf(registration, true, &folder);
    PlacedFile out;
    if (code == platform::err::Success) code = out.create((folder + "/" + fileName(kind)).c_str());
    if (code == platform::err::Success) code = out.writeFrom(in);
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(in);
    if (!syncFolder) out.leaveFolderToCaller();
    if (code == platform::err::Success) code = out.commit(0600u);
    return code;
}

platform::ErrorCode keepUninstaller(const std::string& registration, const char* source, const uint8_t digest[16]) {
    if (!source || !*source || !digest) return platform::err::InvalidParameter;
    platform::SafePath from;
    platform::FileHandle in = platform::kInvalidFile;
    platform::ErrorCode code = from.open(source);
    if (code == platform::err::Success) code = from.openForRead(&in);
    if (code != platform::err::Success) return code;
    struct Closer {
        platform::FileHandle fd;
        // Only read through here: a failed close loses nothing.
        ~Closer() { (void)platform::closeFile(fd); }
    } closer{in};
    platform::FileOwnership owner;
    code = platform::handleOwnership(in, &owner);
    if (code == platform::err::Success &&
        (!owner.regular || (owner.owner != 0 && owner.owner != platform::effectiveUserId()) || (owner.mode & 022)))
        code = platform::err::AccessDenied;
    std::string folder;
    if (code == platform::err::Success) code = folderOf(registration, true, &folder);
    PlacedFile out;
    if (code == platform::err::Success) code = out.create((folder + "/" + fileName(Kind::Uninstaller)).c_str());
    if (code != platform::err::Success) return code;
    // Hashed as it is copied: what is kept is exactly what was compared.
    Md5Context context;
    context.init();
    constexpr size_t kChunk = size_t(1) << 16;
    struct CopyChunk;
    uint8_t* const chunk = threadBuffer<CopyChunk, uint8_t, kChunk>();
    for (;;) {
        size_t got = 0;
        if ((code = platform::readFile(in, chunk, kChunk, &got)) != platform::err::Success) return code;
        if (got == 0) break;
        context.update(chunk, got);
        if ((code = out.write(chunk, got)) != platform::err::Success) return code;
    }
    uint8_t actual[16];
    context.finish(actual);
    if (std::memcmp(actual, digest, 16) != 0) return platform::err::AccessDenied;
    return out.commit(0700u);
}

platform::ErrorCode makeFolder(const std::string& registration) {
    std::string folder;
    return folderOf(registration, true, &folder);
}

std::string unfinishedBackupPath(const std::string& registration) {
    std::string folder;
    if (folderOf(registration, true, &folder) != platform::err::Success) return {};
    return nameBeside((folder + "/" + fileName(Kind::Backup)).c_str());
}

bool isUnfinishedBackupPath(const std::string& registration, const std::string& path) {
    const std::string final = pathOf(registration, Kind::Backup);
    if (final.empty()) return false;
    // nameBeside's form: "." name "." and eight characters, in the folder.
    const size_t slash = final.rfind('/');
    const std::string beside = final.substr(0, slash + 1) + "." + final.substr(slash + 1) + ".";
    return path.size() == beside.size() + 8 && path.compare(0, beside.size(), beside) == 0 &&
           path.find('/', beside.size()) == std::string::npos;
}

platform::ErrorCode forget(const std::string& registration, Kind kind) {
    const std::string path = pathOf(registration, kind);
    if (path.empty()) return platform::err::Success;
    if (kind == Kind::Backup) {
        // The owners, modes and times of a backup not ended whole, beside
        // it: they go with it (best effort: without the backup they name
        // nothing that is restored).
        const std::string beside = BackupFile::attributesPathOf(path);
        if (platform::pathExists(beside.c_str())) (void)platform::deleteFile(beside.c_str());
    }
    if (!platform::pathExists(path.c_str())) return platform::err::Success;
    return platform::deleteFile(path.c_str());
}

void removeAll(const std::string& registration) {
    std::string folder;
    if (folderOf(registration, false, &folder) != platform::err::Success) return;
    // The log last: while it is there, the others are what it goes by.
    for (Kind kind : {Kind::Backup, Kind::Description, Kind::Uninstaller, Kind::Log}) {
        // Best effort by design: what is left names a product that is not
        // registered, and the next run removes it.
        (void)forget(registration, kind);
        // What a killed run left beside it (an unfinished backup file).
        platform::removeStaleSiblings(folder + "/" + fileName(kind));
    }
    // Best effort too: one that stays (not empty) is removed by a later run.
    (void)platform::removeDirectory(folder.c_str());
}

namespace {

// The installed copy compared, piece by piece, with what `next` gives of
// the protected one (up to the given count into the buffer; 0 at its end):
// a log of every file of a large installation is never held twice.
bool installedCopyMatchesBy(const char* installedPath, const std::function<size_t(char*, size_t)>& next,
                            std::string* why) {
    auto say = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (!installedPath || !*installedPath) return say("no installation-folder copy is named");
    auto unreadable = [&](platform::ErrorCode code) {
        RefString text = win32ErrorText(uint32_t(code));
        return say(std::string("it cannot be read (") + (text.c_str() ? text.c_str() : "unknown error") + ")");
    };
    platform::SafePath at;
    platform::ErrorCode code = at.open(installedPath);
    platform::EntryStatus status;
    // Refused before a byte is read: the bound is what the file may cost.
    if (code == platform::err::Success && at.status(&status) == platform::err::Success &&
        status.size > ActionLogFormat::kMaxLogBytes)
        code = platform::err::FileTooLarge;
    platform::FileHandle handle = platform::kInvalidFile;
    if (code == platform::err::Success) code = at.openForRead(&handle);
    if (code != platform::err::Success) return unreadable(code);
    constexpr size_t kPiece = 65536;
    std::unique_ptr<char[]> ours(new char[kPiece]), theirs(new char[kPiece]);
    uint64_t total = 0;
    bool same = true;
    for (;;) {
        const size_t wanted = next(ours.get(), kPiece);
        // As many of the installed copy's bytes, or fewer at its end; one
        // more when the protected copy has ended (the installed one must too).
        const size_t asked = wanted > 0 ? wanted : 1;
        size_t got = 0;
        while (got < asked) {
            size_t n = 0;
            code = platform::readFile(handle, theirs.get() + got, asked - got, &n);
            if (code != platform::err::Success || n == 0) break;
            got += n;
        }
        if (code != platform::err::Success) break;
        total += got;
        if (total > ActionLogFormat::kMaxLogBytes) {
            code = platform::err::FileTooLarge;
            break;
        }
        if (wanted == 0) {
            same = got == 0;
            break;
        }
        if (got != wanted || std::memcmp(ours.get(), theirs.get(), wanted) != 0) {
            same = false;
            break;
        }
    }
    (void)platform::closeFile(handle);  // read only: nothing to lose
    if (code != platform::err::Success) return unreadable(code);
    if (!same) return say("its content differs");
    return true;
}

}  // namespace

bool installedCopyMatches(const char* installedPath, const std::string& protectedContent, std::string* why) {
    size_t at = 0;
    return installedCopyMatchesBy(
        installedPath,
        [&](char* buffer, size_t size) {
            const size_t n = std::min(size, protectedContent.size() - at);
            std::memcpy(buffer, protectedContent.data() + at, n);
            at += n;
            return n;
        },
        why);
}

bool installedCopyMatches(const char* installedPath, std::FILE* protectedCopy, std::string* why) {
    return installedCopyMatchesBy(
        installedPath, [&](char* buffer, size_t size) { return std::fread(buffer, 1, size, protectedCopy); }, why);
}

}  // namespace protected_copy
