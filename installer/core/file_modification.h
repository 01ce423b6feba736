// File modifications: lines inserted into existing text files of the
// user's system after known anchor lines, and taken out again at
// uninstallation by reading the same modification source.
//
// A modification source is a sequence of blocks: a line beginning with a
// count N, N anchor lines, a line beginning with a count M, M lines to
// insert. The whole source must read as complete blocks; anything else
// makes it invalid, so a truncated download never applies half a change.
//
// The target is read whole and written back through the safe rewrite
// (a new file renamed over the old one under the file's lock, owner and
// mode kept, a link's target edited only when the link may be trusted):
// a failure leaves the old file. Lines are compared without their line
// ends, and the file keeps its own line ends (CR LF stays CR LF, LF stays
// LF); lines are kept whole, however long.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace platform {
class RewriteLock;
}

// The lines of one block half (anchors or additions).
struct LineList {
    std::vector<std::string> lines;
    int count() const { return int(lines.size()); }
    bool equals(const LineList& other) const { return lines == other.lines; }
    void clear() { lines.clear(); }
};

// A text split into lines without their line ends ("\n" or "\r\n"); a last
// line without a break is a line too.
std::vector<std::string> splitTextLines(std::string_view text);

class ModifyFileSource {
public:
    // Parses the source text; false when it is not one or more complete
    // blocks.
    bool load(std::string_view text);
    std::vector<LineList> anchors;
    std::vector<LineList> additions;
};

// One rewrite of a target: the target's lines read at construction, the
// new content built by applyAddAfter/undoAddAfter.
class ModifyFileSession {
public:
    explicit ModifyFileSession(const std::string& targetPath);
    // 0 every pair found, 2 some pair not found, 1 the target could not be
    // read.
    int applyAddAfter(const ModifyFileSource& source);
    int undoAddAfter(const ModifyFileSource& source);
    // A session over a text in memory (no file; commit refuses): the
    // reader's entry for fuzzing and tests.
    static ModifyFileSession overText(std::string_view text);
    ModifyFileSession(ModifyFileSession&&) noexcept;
    // Holds the target's lock from the read to the write.
    ~ModifyFileSession();
    // Writes the new content over the target through the safe rewrite;
    // false (with the reason in `error`) when it could not be written.
    [[nodiscard]] bool commit(std::string& error);

    bool readable() const { return read_; }
    // Why the target could not be read (Success when it was).
    platform::ErrorCode readError() const { return readError_; }
    const std::string& content() const { return out_; }

private:
    ModifyFileSession() = default;
    void useText(std::string_view text);
    void put(const std::string& line);
    std::string targetPath_;
    std::unique_ptr<platform::RewriteLock> lock_;
    std::vector<std::string> copy_;
    std::string lineEnd_ = "\n";
    std::string out_;
    bool read_ = false;
    platform::ErrorCode readError_ = platform::err::Success;
};

// The largest modification source read.
inline constexpr size_t kMaxModificationSourceBytes = size_t(16) << 20;

// The source path of a "MODIFYFILE" record's fields ("ADDAFTER" TAB target
// TAB source); empty when the record has none.
std::string modificationSourceOf(const std::string& entry);

