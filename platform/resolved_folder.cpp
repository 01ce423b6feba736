/*
 * Turns a path into the real folder path behind it, going through the file system one name at a
 * time from "/" with each folder reached held open. Existing folders are entered, links are
 * replaced by what they lead to, and names that do not exist yet are kept to be appended at the
 * end. The walk calls a step per name, and the step calls the walk again for a link's text, so
 * both share one result and one link count. The first obstacle ends everything: it is recorded in
 * the result, and the path returned is then just the normalised input.
 */
#include "platform/resolved_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/link_rule.h"
#include "platform/normal_path.h"
#include "platform/unique_descriptor.h"
#include "platform/status_calls.h"

namespace platform {

namespace {

using detail::Descriptor;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Empty pieces are dropped, so "/a//b/" gives "a" and "b", and "/" gives an empty list.
std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The root is the one folder whose path already ends in a slash; without this case a name in it
// would come out as "//name".
std::string below(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Where the resolution stands: the deepest existing folder reached (held
// open, with its real path) and the names below it that are not there.
struct Place {
    // `real` must always name the folder held by `folder`, so the two change together.
    Descriptor folder;
    std::string real;
    std::vector<std::string> missing;
};

class Resolver {
public:
    explicit Resolver(ResolvedFolder& out) : out_(out) {}

    // Walks `parts` on from `place`; false when something stopped it (out_
    // says what).
    bool walk(Place& place, const std::vector<std::string>& parts) {
        for (const std::string& part : parts) {
            if (part == ".") continue;
            if (part == "..") {
                // Below a missing level ".." only takes a missing name back;
                // in the folders that are there it is the real parent.
                if (!place.missing.empty()) {
                    place.missing.pop_back();
                } else if (place.real != "/") {
                    const int parent = ::openat(place.folder.get(), "..", kFolderFlags);
                    if (parent < 0) return stop(FolderObstacle::Unreadable, below(place.real, ".."), fromErrno(errno));
                    place.folder.reset(parent);
                    const size_t slash = place.real.rfind('/');
                    // "/a/b" is cut to "/a"; for "/a" the last slash is at 0, and one character is
                    // kept so that the root stays "/".
                    place.real.resize(slash == 0 ? 1 : slash);
                }
                continue;
            }
            if (!place.missing.empty()) {
                // Nothing can exist below a missing folder, so later names are collected without a
                // lookup. In "/a/none/../b" the ".." removes "none" again, and "b" is then looked
                // up in "/a".
                place.missing.push_back(part);
                continue;
            }
            if (!step(place, part)) return false;
        }
        return true;
    }

private:
    // Always returns false, so a caller can record the obstacle and leave in one statement.
    bool stop(FolderObstacle obstacle, const std::string& at, ErrorCode code = err::Success) {
        out_.obstacle = obstacle;
        out_.at = at;
        out_.code = code;
        return false;
    }

    // One name in the folder reached: a folder is entered, a missing name
    // starts the missing part, a link is replaced by what it leads to.
    bool step(Place& place, const std::string& name) {
        const std::string at = below(place.real, name);
        // O_NOFOLLOW makes the open fail on a link instead of passing through it, so links reach
        // the checks further down.
        const int next = ::openat(place.folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next >= 0) {
            place.folder.reset(next);
            place.real = at;
            return true;
        }
        const int e = errno;
        if (e == ENOENT) {
            place.missing.push_back(name);
            return true;
        }
        // With these flags a link or a non-folder fails with ELOOP or ENOTDIR; the entry's own
        // status then tells which it is.
        if (e != ELOOP && e != ENOTDIR) return stop(FolderObstacle::Unreadable, at, fromErrno(e));
        struct stat st{};
        if (detail::statAt(place.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return stop(FolderObstacle::Unreadable, at, fromErrno(errno));
        if (!S_ISLNK(st.st_mode)) {
            out_.type = S_ISREG(st.st_mode)    ? EntryType::Regular
                        : S_ISFIFO(st.st_mode) ? EntryType::Fifo
                        : S_ISSOCK(st.st_mode) ? EntryType::Socket
                                               : EntryType::Device;
            return stop(FolderObstacle::NotAFolder, at);
        }
        // The count covers the whole resolution, nested links included, so two links pointing at
        // each other end here instead of recursing without limit.
        if (++links_ > detail::kMaxLinks) return stop(FolderObstacle::TooManyLinks, at);
        uid_t owner = 0;
        std::string text;
        const ErrorCode read = detail::readTrustedLink(place.folder.get(), name.c_str(), &owner, &text);
        if (read == err::StoppedOnLink) {
            out_.linkText = linkText(place, name);
            return stop(FolderObstacle::RefusedLink, at);
        }
        if (read != err::Success) return stop(FolderObstacle::Unreadable, at, read);
        // The target is walked in a place of its own, starting at "/" for an absolute text and
        // otherwise at a duplicate of the folder holding the link. `place` moves only once every
        // check has passed.
        Place target;
        target.folder.reset(text[0] == '/' ? ::open("/", kFolderFlags)
                                           : ::fcntl(place.folder.get(), F_DUPFD_CLOEXEC, 0));
        if (target.folder.get() < 0) return stop(FolderObstacle::Unreadable, at, fromErrno(errno));
        target.real = text[0] == '/' ? "/" : place.real;
        if (!walk(target, componentsOf(text))) return false;
        // Set after the nested walk, because a link followed inside it clears this field on
        // success.
        out_.linkText = text;
        if (!target.missing.empty()) return stop(FolderObstacle::DanglingLink, at);
        // The owner is read from the open descriptor, so it belongs to the very folder that is
        // entered next.
        struct stat reached{};
        if (::fstat(target.folder.get(), &reached) != 0) return stop(FolderObstacle::Unreadable, at, fromErrno(errno));
        // As the install run's walk: a link leads only where its owner
        // could go anyway.
        if (owner != 0 && owner != reached.st_uid) return stop(FolderObstacle::RefusedLink, at);
        out_.linkText.clear();
        place.folder.reset(target.folder.release());
        place.real = std::move(target.real);
        return true;
    }

    static std::string linkText(const Place& place, const std::string& name) {
        char text[4096];
        const ssize_t n = ::readlinkat(place.folder.get(), name.c_str(), text, sizeof text);
        return n > 0 ? std::string(text, size_t(n)) : std::string();
    }

    ResolvedFolder& out_;
    int links_ = 0;
};

}  // namespace

ResolvedFolder resolveFolder(const std::string& path) {
    ResolvedFolder out;
    const std::string native = path.empty() ? path : nativePath(path.c_str());
    // A path that is empty or not absolute is only normalised; no folder is opened and no obstacle
    // is set.
    if (native.empty() || native[0] != '/') {
        out.path = normalizePath(native);
        return out;
    }
    Place place;
    place.folder.reset(::open("/", kFolderFlags));
    // One character assigned as such: GCC 12 warns (-Wrestrict, wrongly) on
    // the assignment of the literal "/" at -O2.
    place.real = '/';
    if (place.folder.get() < 0) {
        out.obstacle = FolderObstacle::Unreadable;
        out.at = '/';
        out.code = fromErrno(errno);
        out.path = normalizePath(native);
        return out;
    }
    Resolver resolver(out);
    if (!resolver.walk(place, componentsOf(native))) {
        out.path = normalizePath(native);
        return out;
    }
    out.path = place.real;
    // With "/srv/l" linking to "/data", the path "/srv/l/new/x" gives "/data/new/x" when "new"
    // does not exist.
    for (const std::string& name : place.missing) out.path = below(out.path, name);
    return out;
}

}  // namespace platform
