/*
 * Checks the owner, mode and kind reported for a file by path, by open stream and by descriptor,
 * then the search for the folder on a path that another user could change. Expected values come
 * from files made with plain POSIX calls in a temporary folder. The first test reuses one result
 * struct, so each group of checks must follow its own call. The second builds a tree of mixed
 * owners and modes and needs root for it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "temp_state.h"

TEST(FileOwnership, ByNameByStreamAndByHandle) {
    TempState state;
    const std::string file = state.root() + "/f";
    std::ofstream(file) << "x";
    // The umask decides the mode ofstream leaves, so chmod sets 0640 explicitly for the
    // comparisons below.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    platform::FileOwnership owner;
    ASSERT_EQ(platform::fileOwnership(file.c_str(), &owner), platform::err::Success);
    EXPECT_EQ(owner.owner, uint32_t(::geteuid()));
    EXPECT_EQ(owner.mode, 0640u);
    EXPECT_TRUE(owner.regular);
    EXPECT_FALSE(owner.link);

    const std::string link = state.root() + "/l";
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(platform::fileOwnership(link.c_str(), &owner), platform::err::Success);
    EXPECT_TRUE(owner.link) << "a link is not followed";
    EXPECT_FALSE(owner.regular);
    EXPECT_EQ(platform::fileOwnership((state.root() + "/none").c_str(), &owner), platform::err::FileNotFound);

    // Opening through the link resolves it, so the stream must report the regular file with mode
    // 0640, where the path query above reported the link itself.
    std::FILE* stream = platform::openCFile(link.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(platform::streamOwnership(stream, &owner), platform::err::Success);
    EXPECT_TRUE(owner.regular) << "the stream answers for the file it reads";
    EXPECT_EQ(owner.mode, 0640u);
    std::fclose(stream);
    EXPECT_EQ(platform::streamOwnership(nullptr, &owner), platform::err::InvalidHandle);

    int fd = ::open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::setHandleMode(fd, 0600), platform::err::Success);
    ASSERT_EQ(platform::handleOwnership(fd, &owner), platform::err::Success);
    EXPECT_EQ(owner.mode, 0600u);
    ::close(fd);
    EXPECT_EQ(platform::effectiveUserId(), uint32_t(::geteuid()));
}

// Folders another user can change, from "/" down: owned by that user,
// writable by group or others without the sticky bit, or reached through a
// link that user owns.
TEST(FileOwnership, FolderOthersCanChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders away";
    TempState st;
    namespace fs = std::filesystem;
    const std::string r = st.root();
    const uid_t nobody = 65534;
    // The umask trims the mode of a new folder, so chmod sets it exactly, sticky bit included. A
    // failed ASSERT in here leaves only the lambda, not the test.
    auto folder = [&](const std::string& path, unsigned mode, uid_t owner = 0) {
        fs::create_directories(path);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
    };
    folder(r + "/safe/inner", 0755);
    folder(r + "/usertree", 0755, nobody);
    folder(r + "/usertree/rootowned", 0755);
    folder(r + "/open", 0777);
    folder(r + "/open/sub", 0755);
    folder(r + "/sticky", 01777);
    folder(r + "/sticky/rootowned", 0755);
    folder(r + "/sticky/users", 0755, nobody);
    folder(r + "/groupw", 0775);
    fs::create_directory_symlink(r + "/safe", r + "/sticky/userlink");
    // lchown gives away the link itself; chown would follow it and change the folder behind it.
    ASSERT_EQ(::lchown((r + "/sticky/userlink").c_str(), nobody, nobody), 0);
    fs::create_directory_symlink(r + "/usertree", r + "/safe/rootlink");
    fs::create_directory_symlink("inner", r + "/safe/relative");
    // An empty changeable means no such folder was found. For "/open/sub" the answer is "/open":
    // sub is root's with mode 0755, but anyone can write its parent, which has no sticky bit, and
    // so can swap sub for another folder.
    struct Case {
        std::string folder;
        std::string changeable;
    } cases[] = {
        {r + "/safe/inner", ""},
        {r + "/safe/inner/missing/deeper", ""},
        {r + "/usertree/rootowned", r + "/usertree"},
        {r + "/open/sub", r + "/open"},
        {r + "/sticky/rootowned", ""},           // a sticky folder alone is no way in
        {r + "/sticky/users", r + "/sticky/users"},
        {r + "/groupw", r + "/groupw"},
        {r + "/sticky/userlink/inner", r + "/sticky/userlink"},
        {r + "/safe/rootlink/rootowned", r + "/usertree"},  // a root link leads on, checked there
        {r + "/safe/relative", ""},
        {"relative/path", "relative/path"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::folderOthersCanChange(c.folder), c.changeable) << c.folder;
}
