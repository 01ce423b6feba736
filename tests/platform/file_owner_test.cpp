#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/file_owner.h"
#include "platform/filesystem.h"
#include "temp_state.h"

TEST(FileOwnership, ByNameByStreamAndByHandle) {
    TempState state;
    const std::string file = state.root() + "/f";
    std::ofstream(file) << "x";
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
