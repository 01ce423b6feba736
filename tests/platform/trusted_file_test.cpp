#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "platform/filesystem.h"
#include "platform/trusted_file.h"
#include "temp_state.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A log of many pieces' worth (the readers take 64 KiB at a time) written
// at `path`; its text.
std::string writeLongLog(const std::string& path) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "FILE\tCREATE\t/x/" + std::to_string(i) + "\r\n";
    std::ofstream(path, std::ios::binary) << text;
    return text;
}

}  // namespace

// Every reason a file of the uninstallation is refused, and the ones it is
// not: each case builds `target` below a fresh folder and opens it with a
// cap of 16 bytes.
TEST(TrustedFile, RefusesEveryFileSomeoneElseCouldHaveChosen) {
    if (::geteuid() != 0) GTEST_SKIP() << "owners other than the tester need root";
    struct Case {
        const char* name;
        std::function<std::string(const std::string& dir)> make;  // returns the path to open
        platform::ErrorCode code;
        const char* reason;  // a part of the reason; null for success
    } cases[] = {
        {"a plain file of root", [](const std::string& d) {
             std::ofstream(d + "/log") << "content";
             return d + "/log";
         }, platform::err::Success, nullptr},
        {"a file of another user", [](const std::string& d) {
             std::ofstream(d + "/log") << "content";
             (void)::chown((d + "/log").c_str(), kNobody, kNobody);
             return d + "/log";
         }, platform::err::AccessDenied, "belongs to user 65534"},
        {"a file others can write", [](const std::string& d) {
             std::ofstream(d + "/log") << "content";
             ::chmod((d + "/log").c_str(), 0666);
             return d + "/log";
         }, platform::err::AccessDenied, "it can be changed by users other than its owner (mode 0666)"},
        {"a file its group can write", [](const std::string& d) {
             std::ofstream(d + "/log") << "content";
             ::chmod((d + "/log").c_str(), 0660);
             return d + "/log";
         }, platform::err::AccessDenied, "mode 0660"},
        {"a link to a trusted file", [](const std::string& d) {
             std::ofstream(d + "/real") << "content";
             (void)::symlink((d + "/real").c_str(), (d + "/log").c_str());
             return d + "/log";
         }, platform::err::StoppedOnLink, "it is a symbolic link"},
        {"a link to /dev/zero", [](const std::string& d) {
             (void)::symlink("/dev/zero", (d + "/log").c_str());
             return d + "/log";
         }, platform::err::StoppedOnLink, "it is a symbolic link"},
        {"a FIFO", [](const std::string& d) {
             (void)::mkfifo((d + "/log").c_str(), 0600);
             return d + "/log";
         }, platform::err::BadFileType, "it is a FIFO, not a plain file"},
        {"a device", [](const std::string&) { return std::string("/dev/null"); }, platform::err::BadFileType,
         "it is a device"},
        {"a folder", [](const std::string& d) {
             std::filesystem::create_directory(d + "/log");
             return d + "/log";
         }, platform::err::BadFileType, "it is a folder"},
        {"a file over the cap", [](const std::string& d) {
             std::ofstream(d + "/log") << "seventeen bytes!!";
             return d + "/log";
         }, platform::err::FileTooLarge, "larger than 16 bytes (17 bytes)"},
        {"a file at the cap", [](const std::string& d) {
             std::ofstream(d + "/log") << "sixteen bytes!!!";
             return d + "/log";
         }, platform::err::Success, nullptr},
        {"a missing file", [](const std::string& d) { return d + "/log"; }, platform::err::FileNotFound,
         "it does not exist"},
        {"a second name of a file of root's (a hard link)", [](const std::string& d) {
             std::ofstream(d + "/secret") << "content";
             (void)::link((d + "/secret").c_str(), (d + "/log").c_str());
             return d + "/log";
         }, platform::err::AccessDenied, "it has 2 names (hard links), not one"},
        {"a folder above of another user", [](const std::string& d) {
             std::filesystem::create_directories(d + "/app/sub");
             std::ofstream(d + "/app/sub/log") << "content";
             (void)::chown((d + "/app").c_str(), kNobody, kNobody);
             return d + "/app/sub/log";
         }, platform::err::AccessDenied, "/app above it belongs to user 65534"},
        {"a folder above that others can write", [](const std::string& d) {
             std::filesystem::create_directories(d + "/app");
             std::ofstream(d + "/app/log") << "content";
             ::chmod((d + "/app").c_str(), 0777);
             return d + "/app/log";
         }, platform::err::AccessDenied, "/app above it can be changed by users other than its owner (mode 0777)"},
        {"a sticky folder above (as /tmp)", [](const std::string& d) {
             std::filesystem::create_directories(d + "/app");
             std::ofstream(d + "/app/log") << "content";
             ::chmod((d + "/app").c_str(), 01777);
             return d + "/app/log";
         }, platform::err::Success, nullptr},
        {"a folder on the path that is another user's link", [](const std::string& d) {
             std::filesystem::create_directories(d + "/real");
             std::ofstream(d + "/real/log") << "content";
             (void)::symlink((d + "/real").c_str(), (d + "/app").c_str());
             (void)::lchown((d + "/app").c_str(), kNobody, kNobody);
             return d + "/app/log";
         }, platform::err::StoppedOnLink, "a folder on its path is a symbolic link that is not trusted"},
        {"a folder on the path that is root's link", [](const std::string& d) {
             std::filesystem::create_directories(d + "/real");
             std::ofstream(d + "/real/log") << "content";
             (void)::symlink((d + "/real").c_str(), (d + "/app").c_str());
             return d + "/app/log";
         }, platform::err::Success, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempState state;
        const std::string path = c.make(state.root());
        platform::FileHandle handle = platform::kInvalidFile;
        std::uint64_t size = 0;
        std::string reason;
        const auto start = std::chrono::steady_clock::now();
        const platform::ErrorCode code = platform::openTrustedFile(path.c_str(), 16, &handle, &size, &reason);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "nothing is waited on";
        EXPECT_EQ(code, c.code) << reason;
        if (c.reason) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
            EXPECT_EQ(handle, platform::kInvalidFile);
        } else {
            EXPECT_NE(handle, platform::kInvalidFile);
            EXPECT_GT(size, 0u);
            // Only read through here.
            (void)platform::closeFile(handle);
        }
    }
}

TEST(TrustedFile, ReadsAndCopiesFromTheCheckedFileOnly) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    std::ofstream(log) << "FILE\tCREATE\t/x\r\n";
    std::string content, reason;
    ASSERT_EQ(platform::readTrustedFile(log.c_str(), 64, &content, &reason), platform::err::Success) << reason;
    EXPECT_EQ(content, "FILE\tCREATE\t/x\r\n");

    // A fresh copy, and an empty reserved name of ours, take the content
    // with mode 0600.
    const std::string copy = state.root() + "/copy";
    ASSERT_EQ(platform::copyTrustedFile(log.c_str(), 64, copy.c_str(), &reason), platform::err::Success) << reason;
    EXPECT_EQ(slurp(copy), content);
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string reserved = state.root() + "/reserved";
    std::ofstream(reserved).close();
    ASSERT_EQ(platform::copyTrustedFile(log.c_str(), 64, reserved.c_str(), &reason), platform::err::Success);
    EXPECT_EQ(slurp(reserved), content);

    // A destination that holds something, or is a link, is not written.
    EXPECT_NE(platform::copyTrustedFile(log.c_str(), 64, copy.c_str(), &reason), platform::err::Success);
    const std::string victim = state.root() + "/victim";
    std::ofstream(victim) << "keep";
    const std::string planted = state.root() + "/planted";
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    EXPECT_NE(platform::copyTrustedFile(log.c_str(), 64, planted.c_str(), &reason), platform::err::Success);
    EXPECT_EQ(slurp(victim), "keep");

    // A refused source makes no copy, and an over-cap one leaves none.
    ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
    const std::string none = state.root() + "/none";
    EXPECT_EQ(platform::copyTrustedFile(log.c_str(), 64, none.c_str(), &reason), platform::err::AccessDenied);
    EXPECT_FALSE(std::filesystem::exists(none));
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    EXPECT_EQ(platform::copyTrustedFile(log.c_str(), 4, none.c_str(), &reason), platform::err::FileTooLarge);
    EXPECT_FALSE(std::filesystem::exists(none));
}

// A file compared with the text a run holds: the same only when every byte
// and the length agree (a text that differs in one byte, after the first
// piece read, or that is a prefix of the file or longer than it is not);
// a refused file answers as its read would, never "the same".
TEST(TrustedFile, ComparesWithAHeldTextByteForByte) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    const std::string text = writeLongLog(log);
    std::string later = text;
    later[later.size() - 3] = 'y';  // past the first 64 KiB piece
    const struct {
        const char* name;
        std::string held;
        bool same;
    } cases[] = {
        {"equal", text, true},
        {"one byte differs late", later, false},
        {"a prefix", text.substr(0, text.size() - 1), false},
        {"longer", text + "x", false},
        {"empty", std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool same = !c.same;
        std::string reason;
        ASSERT_EQ(platform::trustedFileEquals(log.c_str(), 1 << 24, c.held, &same, &reason), platform::err::Success)
            << reason;
        EXPECT_EQ(same, c.same);
    }
    bool same = true;
    std::string reason;
    ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
    EXPECT_EQ(platform::trustedFileEquals(log.c_str(), 1 << 24, text, &same, &reason), platform::err::AccessDenied);
    EXPECT_FALSE(same);
    EXPECT_FALSE(reason.empty());
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    same = true;
    EXPECT_EQ(platform::trustedFileEquals(log.c_str(), 64, text, &same, &reason), platform::err::FileTooLarge);
    EXPECT_FALSE(same);
}

TEST(TrustedFile, HandsOverItsPiecesInOrderAndRefusesAsTheWholeRead) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    const std::string text = writeLongLog(log);
    std::string joined;
    int pieces = 0;
    std::string reason;
    ASSERT_EQ(platform::readTrustedFilePieces(
                  log.c_str(), 1 << 24,
                  [&](std::string_view piece) {
                      joined += piece;
                      ++pieces;
                  },
                  &reason),
              platform::err::Success)
        << reason;
    EXPECT_EQ(joined, text);
    EXPECT_GT(pieces, 1);
    const auto refusal = [&](std::uint64_t cap) {
        reason.clear();
        return platform::readTrustedFilePieces(log.c_str(), cap, [](std::string_view) {}, &reason);
    };
    EXPECT_EQ(refusal(64), platform::err::FileTooLarge);
    EXPECT_FALSE(reason.empty());
    ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
    EXPECT_EQ(refusal(1 << 24), platform::err::AccessDenied);
    EXPECT_FALSE(reason.empty());
}

// A view holds the file's bytes as they were when it was made: the ways
// this system changes a trusted file (a new file renamed over the name, an
// append) leave it as it was; an empty file is an empty view; a stream's
// view leaves the stream where it was; refusals are the whole read's.
TEST(TrustedFile, AViewIsTheFileAsItWasAndRefusesAsTheWholeRead) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    const std::string text = writeLongLog(log);
    platform::TrustedFileView view;
    std::string reason;
    ASSERT_EQ(platform::viewTrustedFile(log.c_str(), 1 << 24, &view, &reason), platform::err::Success) << reason;
    EXPECT_EQ(view.bytes(), text);
    {
        std::ofstream(log, std::ios::binary | std::ios::app) << "FILE\tCREATE\t/appended\r\n";
    }
    EXPECT_EQ(view.bytes(), text);
    const std::string replacement = state.root() + "/install.log.new";
    std::ofstream(replacement, std::ios::binary) << "another log\r\n";
    ASSERT_EQ(::rename(replacement.c_str(), log.c_str()), 0);
    EXPECT_EQ(view.bytes(), text);

    // The stream's position and buffer stay where its reader left them.
    std::FILE* stream = platform::openTrustedStream(log.c_str(), 1 << 24, &reason);
    ASSERT_NE(stream, nullptr) << reason;
    char first[8] = {};
    ASSERT_EQ(std::fread(first, 1, 7, stream), 7u);
    platform::TrustedFileView streamView;
    ASSERT_EQ(platform::viewTrustedStream(stream, 1 << 24, &streamView, &reason), platform::err::Success) << reason;
    EXPECT_EQ(streamView.bytes(), "another log\r\n");
    char rest[8] = {};
    EXPECT_EQ(std::fread(rest, 1, 4, stream), 4u);
    EXPECT_STREQ(rest, " log");
    std::fclose(stream);

    std::ofstream(log, std::ios::binary | std::ios::trunc).flush();
    ASSERT_EQ(platform::viewTrustedFile(log.c_str(), 1 << 24, &view, &reason), platform::err::Success) << reason;
    EXPECT_TRUE(view.bytes().empty());

    std::ofstream(log, std::ios::binary) << text;
    EXPECT_EQ(platform::viewTrustedFile(log.c_str(), 64, &view, &reason), platform::err::FileTooLarge);
    EXPECT_TRUE(view.bytes().empty());
    ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
    std::string wholeReason, content;
    EXPECT_EQ(platform::readTrustedFile(log.c_str(), 1 << 24, &content, &wholeReason), platform::err::AccessDenied);
    EXPECT_EQ(platform::viewTrustedFile(log.c_str(), 1 << 24, &view, &reason), platform::err::AccessDenied);
    EXPECT_EQ(reason, wholeReason);
    EXPECT_TRUE(view.bytes().empty());
}

// Every way the installer opens a file by path, on a FIFO nobody writes
// to (and on a device): each returns at once, refusing it, so no run waits
// on what another user put at a name. A regression fails here instead of
// hanging: the watchdog lets a blocked open go.
TEST(TrustedFile, NoOpenByPathWaitsOnAFifo) {
    TempState state;
    const std::string fifo = state.root() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    namespace f = platform::file;
    const struct {
        const char* name;
        std::function<bool(const std::string& path)> refused;
    } opens[] = {
        {"openFile for reading",
         [](const std::string& p) {
             platform::FileHandle h = platform::kInvalidFile;
             const bool refused = platform::openFile(p.c_str(), f::GenericRead, f::ShareRead, f::OpenExisting, 0, &h) ==
                                  platform::err::BadFileType;
             // Only read through here.
             if (h != platform::kInvalidFile) (void)platform::closeFile(h);
             return refused;
         }},
        {"openFile for writing",
         [](const std::string& p) {
             platform::FileHandle h = platform::kInvalidFile;
             const bool refused = platform::openFile(p.c_str(), f::GenericWrite, 0, f::OpenAlways, 0, &h) != 0;
             // Only read through here.
             if (h != platform::kInvalidFile) (void)platform::closeFile(h);
             return refused;
         }},
        {"openCFile",
         [](const std::string& p) {
             std::FILE* file = platform::openCFile(p.c_str(), "rb");
             if (file) std::fclose(file);
             return file == nullptr;
         }},
        {"openPlainFile",
         [](const std::string& p) {
             platform::FileHandle h = platform::kInvalidFile;
             std::string reason;
             const bool refused = platform::openPlainFile(p.c_str(), 1 << 20, &h, nullptr, &reason) ==
                                  platform::err::BadFileType;
             // Only read through here.
             if (h != platform::kInvalidFile) (void)platform::closeFile(h);
             return refused;
         }},
        {"openTrustedForAppend",
         [](const std::string& p) {
             platform::FileHandle h = platform::kInvalidFile;
             std::string reason;
             const bool refused = platform::openTrustedForAppend(p.c_str(), &h, &reason) != platform::err::Success;
             // Only read through here.
             if (h != platform::kInvalidFile) (void)platform::closeFile(h);
             return refused;
         }},
    };
    for (const auto& open : opens) {
        for (const std::string& path : {fifo, std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(open.name) + " on " + path);
            auto run = std::async(std::launch::async, [&] { return open.refused(path); });
            if (run.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << "the open waited";
                while (run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
                    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
                    if (fd >= 0) ::close(fd);
                }
            }
            EXPECT_TRUE(run.get());
        }
    }
}

// The installed log is appended to only when what was opened is a plain
// file of root's with one name: a second name of another file of root's
// (a hard link renamed over the log) gets nothing.
TEST(TrustedFile, AppendingRefusesASecondName) {
    TempState state;
    const std::string log = state.root() + "/install.log";
    std::ofstream(state.root() + "/secret") << "secret\n";
    ::chmod((state.root() + "/secret").c_str(), 0600);
    ASSERT_EQ(::link((state.root() + "/secret").c_str(), log.c_str()), 0);
    platform::FileHandle handle = platform::kInvalidFile;
    std::string reason;
    EXPECT_EQ(platform::openTrustedForAppend(log.c_str(), &handle, &reason), platform::err::AccessDenied);
    EXPECT_NE(reason.find("2 names"), std::string::npos) << reason;
    EXPECT_EQ(handle, platform::kInvalidFile);
    ASSERT_EQ(::unlink(log.c_str()), 0);
    std::ofstream(log) << "head\n";
    ::chmod(log.c_str(), 0600);
    ASSERT_EQ(platform::openTrustedForAppend(log.c_str(), &handle, &reason), platform::err::Success) << reason;
    size_t put = 0;
    EXPECT_EQ(platform::writeFile(handle, "record\n", 7, &put), platform::err::Success);
    // Only read through here.
    (void)platform::closeFile(handle);
    EXPECT_EQ(slurp(log), "head\nrecord\n");
    EXPECT_EQ(slurp(state.root() + "/secret"), "secret\n");
}
