// New files that get their names later, many at a time.
//
// The install run writes a new file only once the journal record that names
// it is on the disk: a power loss must never leave a file behind that no
// record accounts for. Syncing the journal for each file makes a run of
// many small files wait on the disk once per file. Instead, such a file is
// written unnamed in its folder (an anonymous file of the folder's
// filesystem, which vanishes with the process that holds it), and the names
// are given many at a time, after one sync has put every record that names
// them on the disk. A process killed before the naming leaves no file; one
// killed after it leaves files whose records are durable.
//
// A folder whose filesystem cannot make anonymous files gets its file named
// at once, the records made durable first: the order record, then name,
// holds either way.
//
// Used through ReplaceOptions::nameLater (platform/file_replace.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/error_codes.h"

namespace platform {

class DeferredNames {
public:
    // `makeRecordsDurable` puts every record written so far on the disk;
    // the reason when it could not.
    explicit DeferredNames(std::function<ErrorCode()> makeRecordsDurable);
    // Files still waiting for their names are dropped: they vanish.
    ~DeferredNames();
    DeferredNames(const DeferredNames&) = delete;
    DeferredNames& operator=(const DeferredNames&) = delete;

    // Files waiting for their names.
    size_t waiting() const noexcept { return files_.size(); }
    // How many may wait at once: each holds a descriptor (and its folder
    // may hold one), so at most 1,024 and half of what the process may
    // open beyond a reserve for everything else.
    size_t capacity() const noexcept { return capacity_; }
    // True when a file waiting for its name was written under `label` (the
    // path the caller gave it): a second write to the same path must wait
    // until the first has its name.
    bool holds(const std::string& label) const { return labels_.count(label) != 0; }

    // Makes the records durable, then names every waiting file in the order
    // written. A name taken meanwhile (a file or link put there) is replaced
    // in one step, never written through. `failed` is called for each file
    // that could not be named (the records could not be synced, a folder
    // took the name), with its label and the reason; such a file is
    // dropped. True when all were named.
    [[nodiscard]] bool nameAll(const std::function<void(const std::string& label, ErrorCode code)>& failed);

    // For the platform's writers: an unnamed file in the folder `dirFd`
    // with `mode` (before the umask), or -1 when the folder's filesystem
    // cannot make one.
    int createUnnamed(int dirFd, unsigned mode);
    // Takes the written unnamed file `fd`, to be named `name` in `dirFd`.
    ErrorCode keep(int dirFd, const char* name, int fd, const char* label);
    // The records made durable before a file is named at once.
    ErrorCode makeRecordsDurable() { return makeRecordsDurable_ ? makeRecordsDurable_() : err::Success; }

private:
    struct Waiting {
        int folder;  // index into folders_
        std::string name;
        std::string label;
        int fd;
    };
    std::function<ErrorCode()> makeRecordsDurable_;
    std::vector<Waiting> files_;
    // Held folders, one per folder in a row of files (a descriptor of its own:
    // the caller's may be closed before the names are given).
    std::vector<int> folders_;
    unsigned long long lastDevice_ = 0, lastInode_ = 0;
    std::unordered_set<std::string> labels_;
    bool unsupported_ = false;
    size_t capacity_ = 16;

    void drop();
};

}  // namespace platform
