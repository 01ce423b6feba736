#include <gtest/gtest.h>

#include <string>

#include "platform/normal_path.h"

using namespace platform;

namespace {

// The normal forms: every text that names a path by the same letters comes
// out as one text, and ".." is read from the text alone.
TEST(NormalizePath, OneNormalFormForEveryWayOfWritingAPath) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        // "." components, separator runs, backslashes, trailing separators.
        {"/a/./x", "/a/x"},
        {"/a//x", "/a/x"},
        {"/a/x/", "/a/x"},
        {"\\a\\x\\", "/a/x"},
        {"/a/./b//c/", "/a/b/c"},
        {"/a/b/.", "/a/b"},
        {"/a/./.", "/a"},
        {"a/./x", "a/x"},
        {"a//x", "a/x"},
        {"a/x/", "a/x"},
        // The root: no network-path pair here, nothing above it.
        {"/", "/"},
        {"\\", "/"},
        {"//", "/"},
        {"/.", "/"},
        {"/..", "/"},
        {"/tmp/..", "/"},
        {"/a/../..", "/"},
        {"/../x", "/x"},
        {"//srv/share/dir/", "/srv/share/dir"},
        {"\\\\srv\\share\\..\\x", "/srv/x"},
        {"///x", "/x"},
        // ".." takes back the name before it, whatever that name is: the
        // text's reading. A link's ".." is the system's to resolve
        // (resolved_folder.h), which this does not pretend to do.
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/./../b", "/b"},
        {"/a/b/c/./..", "/a/b"},
        {"/opt/app/../../etc", "/etc"},
        {"/srv/link/../app", "/srv/app"},
        {"victim/sub/..", "victim"},
        // A relative path: its first name is a folder like any other, the
        // ".." that climb above its start stay, a leading "." stays.
        {"a/../b", "b"},
        {"a/..", "."},
        {"a/../..", ".."},
        {"a/../../b", "../b"},
        {"../x", "../x"},
        {"..\\..\\x", "../../x"},
        {"../a/../b", "../b"},
        {"./tool", "./tool"},
        {"./a/../b", "./b"},
        {"./a/..", "."},
        {"./..", ".."},
        {".", "."},
        {"..", ".."},
        {"", ""},
        // Names that only begin or end with dots are names.
        {"/a/.../b", "/a/.../b"},
        {"/a/...", "/a/..."},
        {"/a/.b/..c/c.", "/a/.b/..c/c."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizePath(c.in), c.out) << c.in;
        // Normal already: the same again.
        EXPECT_EQ(normalizePath(c.out), c.out) << c.in;
        // The shortcut for paths already normal agrees with the full work.
        const std::string in = c.in;
        EXPECT_EQ(isNormalAbsolutePath(in), in.size() > 1 && in[0] == '/' && in == c.out) << c.in;
    }
}

}  // namespace
