// Every file the installer and its common code write, delete or read goes
// through platform/: its path-based calls walk the folders by the safe
// path's rule (platform/safe_path.h). These checks read the sources and fail
// when a direct system call on a path appears outside that door, so a new
// caller cannot quietly open, unlink or rename by whole path again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Allowed {
    const char* file;    // relative to the source folder
    const char* text;    // a piece of the allowed line
    const char* reason;  // why it may stay
};

struct Finding {
    std::string where;
    std::string line;
};

// The line without a trailing // comment (good enough for our sources: no
// "//" inside the strings these patterns care about).
std::string code(const std::string& line) {
    const size_t comment = line.find("//");
    return comment == std::string::npos ? line : line.substr(0, comment);
}

std::vector<Finding> scan(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                          const std::regex& pattern, const std::vector<Allowed>& allowed) {
    const fs::path root = NORDA_SOURCE_DIR;
    std::vector<fs::path> sources;
    for (const std::string& folder : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) sources.push_back(entry.path());
        }
    }
    for (const std::string& file : files) sources.push_back(root / file);
    std::vector<Finding> found;
    for (const fs::path& source : sources) {
        std::ifstream in(source);
        std::string line;
        int number = 0;
        const std::string relative = fs::relative(source, root).string();
        while (std::getline(in, line)) {
            ++number;
            if (!std::regex_search(code(line), pattern)) continue;
            bool excused = false;
            for (const Allowed& a : allowed) {
                if (relative == a.file && line.find(a.text) != std::string::npos) excused = true;
            }
            if (!excused) found.push_back({relative + ":" + std::to_string(number), line});
        }
    }
    return found;
}

std::string show(const std::vector<Finding>& found) {
    std::string text;
    for (const Finding& f : found) text += "  " + f.where + ": " + f.line + "\n";
    return text;
}

// Direct system calls on a path (or a stream class that opens one): in
// installer/ and common/ none at all, whatever the file.
TEST(OneWayToAPath, InstallerAndCommonCodeNeverCallTheSystemOnAPath) {
    // Names that members share (open, rename, link, remove) count with the
    // global-scope "::" only; the others count bare too.
    const std::regex pattern(
        "(^|[^A-Za-z0-9_:.>])::(open|openat|openat2|creat|fopen|freopen|unlink|unlinkat|rename|renameat|renameat2|"
        "remove|rmdir|mkdir|mkdirat|chmod|fchmodat|chown|lchown|truncate|symlink|symlinkat|link|linkat|mkfifo|"
        "mknod|opendir|realpath)\\s*\\(|"
        "(^|[^A-Za-z0-9_:.>])(openat|openat2|creat|fopen|freopen|unlink|unlinkat|renameat|renameat2|rmdir|mkdir|"
        "mkdirat|chmod|fchmodat|chown|lchown|symlink|symlinkat|linkat|mkfifo|mknod|opendir|realpath)\\s*\\(|"
        "std::(fopen|freopen|remove|rename|ofstream|ifstream|fstream|filesystem)\\b");
    const std::vector<Allowed> allowed = {};
    const auto found = scan({"installer", "common"}, {}, pattern, allowed);
    EXPECT_TRUE(found.empty()) << "path-based system calls outside platform/:\n" << show(found);
}

// Files that installer/ and common/ read by path (inside an installation,
// a temporary folder, anywhere another user could have replaced them) are
// opened by the trusted reader (platform/trusted_file.h): never waiting,
// checked with fstat, a plain file only. The platform's general opens by
// path are left to what makes or writes a file, each named here with why.
TEST(OneWayToAPath, InstallerAndCommonCodeReadThroughTheTrustedReader) {
    const std::regex pattern("(^|[^A-Za-z0-9_])(platform::)?(openCFile|openFile)\\s*\\(");
    const std::vector<Allowed> allowed = {
        {"installer/windows/wini_process.cpp", "openFile(pipe.file.c_str()",
         "a started program's stream the description names (FlagAnyType: never waited on, never read here)"},
        {"installer/core/placed_file.cpp", "platform::openFile(path.c_str(), platform::file::GenericWrite, 0, "
                                           "platform::file::CreateNew,",
         "a new run-folder name, created exclusively without following a link"},
        {"installer/core/placed_file.cpp", "platform::openFile(temporaryPath, platform::file::GenericRead, 0,",
         "the caller's own fresh file, opened without following a link only to set its mode"},
        {"installer/core/placed_file.cpp", "code = platform::openFile(temporary_.c_str(),",
         "a new file beside the final path, created exclusively without following a link"},
        {"installer/core/backup_file_attributes.cpp", "return platform::openFile(beside.c_str(), platform::file::GenericWrite,",
         "the attributes file beside a backup being written, created exclusively without following a link"},
        {"installer/core/installer_checksum.cpp", "if (platform::openFile(path, platform::file::GenericRead,",
         "the installer's own program file, named by a link such as /proc/self/exe; never waited on"},
        {"installer/core/installer.cpp", "if (noted(platform::openFile(source, platform::file::GenericRead,",
         "a copy's source its caller chose (the program itself through a link, a CopyFile action's source); "
         "never waited on, a plain file only"},
        {"installer/core/installer.cpp", "platform::openFile(destination, platform::file::GenericWrite",
         "the description's copy destination, written, not read"},
        {"common/streams.cpp", "platform::openFile(name, desired, shareMode, disposition, extra, mode, &opened)",
         "the stream class's own open (the files it creates, files the description names); the platform's open "
         "never waits and hands out plain files only"},
        {"common/strings.cpp", "return platform::openCFile(name, mode);",
         "a general wrapper; the platform's open never waits and hands out plain files only"},
        {"common/file_utils.cpp", "return platform::openCFile(path, mode);",
         "a general wrapper; the platform's open never waits and hands out plain files only"},
        {"common/file_utils.h", "FILE* openFile(const char* path, const char* mode);", "the wrapper's declaration"},
    };
    const auto found = scan({"installer", "common"}, {}, pattern, allowed);
    EXPECT_TRUE(found.empty()) << "opens by path outside the trusted reader:\n" << show(found);
}

// The platform's path-based calls that installer/ and common/ use act
// relative to the folder the safe path walked to: no whole-path open,
// unlink or rename is left in them.
TEST(OneWayToAPath, PlatformPathCallsActOnTheWalkedFolder) {
    const std::regex pattern(
        "(^|[^A-Za-z0-9_])::(open|creat|unlink|rename|rmdir|mkdir|chmod|opendir)\\s*\\(|std::fopen\\s*\\(");
    const std::vector<Allowed> allowed = {
        {"platform/filesystem.cpp", "::opendir(dir.c_str())",
         "findFiles lists names only: nothing is read or changed through the listing"},
        {"platform/filesystem.cpp", "std::fopen(\"/proc/self/mountinfo\"",
         "the kernel's own table of mounts, not a file anyone can plant"},
        {"platform/filesystem.cpp", "openFolderAt(AT_FDCWD, p.c_str(), &fd_)",
         "only for \"/\", \".\" and \"..\", which hold no link to walk"},
        {"platform/safe_path.cpp", "::open(\"/\", kFolderFlags)", "the walk starts at the root"},
        {"platform/safe_path.cpp", "::open(\".\", kFolderFlags)", "a relative path starts at the current folder"},
        {"platform/safe_path.cpp", "fd = ::open(normal.c_str(), kFolderFlags)",
         "only for \"/\", \".\" and \"..\", which hold no link to walk"},
    };
    const auto found = scan({}, {"platform/files.cpp", "platform/filesystem.cpp", "platform/file_replace.cpp",
                                 "platform/safe_path.cpp"},
                            pattern, allowed);
    EXPECT_TRUE(found.empty()) << "whole-path calls in the platform's path functions:\n" << show(found);
}

}  // namespace
