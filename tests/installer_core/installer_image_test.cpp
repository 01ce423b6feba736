/*
 * Checks the path from packaging to extraction with real files and processes. The writer tool
 * appends a package to an executable, which is then run and reports what it finds in itself; the
 * same image with one changed bit must fail its checksum. The offset patching behind this is also
 * called directly, at the limit of its field and with images that hold the field twice or not at
 * all. The last test extracts single files and checks that neither a packaged name nor a
 * replacement name leads out of the target folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "installer/core/package_extract.h"
#include "package_test_support.h"

namespace {

using namespace package_test;

// Returns what the command prints, followed by "exit=" and the status from pclose. That is the
// wait status and not the plain exit code: a program ending with 1 shows as 256 on Linux. Standard
// error is caught if the command redirects it. If the pipe cannot be opened the result is empty
// and matches no expected text.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    output += "exit=" + std::to_string(pclose(pipe));
    return output;
}

// The writer's tool appends a package to the stand-in executable, patches
// its offset field and override block and adds the trailer; the stand-in
// then finds its package through its own patched field.
TEST(InstallerImage, StandInReadsItsOwnPackage) {
    TempDir dir;
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("install.xml"), text("<NordaGroupInstallation/>")));
    ASSERT_TRUE(pkgwriter::writeFile(dir.file("readme"), text("hello")));
    const std::string tool = PACKAGE_WRITER_TOOL;
    const std::string out = dir.file("installer");
    // The single quotes keep the shell from taking the > in the override rule for a redirection.
    // The paths are not quoted, so the temporary folder's name must hold no blanks.
    const std::string write = tool + " --exe " PACKAGE_STANDIN " --file1 install.xml=" + dir.file("install.xml") +
                              " --file2 readme=" + dir.file("readme") + " --solid2 --override 'quiet=>gui=0,auto'" +
                              " -o " + out + " 2>&1";
    // The comparison is exact, so the tool must also print nothing when it succeeds.
    ASSERT_EQ(run(write), "exit=0");

    Bytes standin;
    ASSERT_TRUE(pkgwriter::readFile(PACKAGE_STANDIN, &standin));
    const std::string report = run(out + " install.xml readme");
    // The package starts right behind the executable, hence the expected offset is the size of the
    // unpatched file.
    EXPECT_EQ(report, "patched=1\noffset=" + std::to_string(standin.size()) +
                          "\noverride rules=1 first=quiet\nchecksum=1\n"
                          "install.xml=<NordaGroupInstallation/>\nreadme=hello\nexit=0");

    // The unpatched stand-in carries no package.
    EXPECT_EQ(run(std::string(PACKAGE_STANDIN)), "patched=0\nexit=0");

    // A damaged download fails the trailer check.
    Bytes image;
    ASSERT_TRUE(pkgwriter::readFile(out, &image));
    // Flipping one bit is sure to change the byte, whatever it was, and the position 100 bytes
    // before the end lies in the appended part.
    image[image.size() - 100] ^= 0x40;
    ASSERT_TRUE(pkgwriter::writeFile(out, image));
    EXPECT_NE(run(out).find("checksum=0\n"), std::string::npos);
}

TEST(InstallerImage, WriterRefusesWhatTheFieldCannotHold) {
    Bytes standin;
    ASSERT_TRUE(pkgwriter::readFile(PACKAGE_STANDIN, &standin));
    std::string error;
    Bytes copy = standin;
    EXPECT_TRUE(pkgwriter::patchPackageOffset(copy, INT32_MAX, &error)) << error;
    // The call before has patched the copy, so a fresh one is needed to show that a refused offset
    // leaves the image as it was.
    copy = standin;
    EXPECT_FALSE(pkgwriter::patchPackageOffset(copy, int64_t(INT32_MAX) + 1, &error)) << "2 GiB must not be cut";
    EXPECT_EQ(copy, standin);
    // Two copies of the executable hold the field twice. The place to patch is then ambiguous, and
    // this is refused just like an image without the field.
    Bytes twice = standin;
    twice.insert(twice.end(), standin.begin(), standin.end());
    EXPECT_FALSE(pkgwriter::patchPackageOffset(twice, 10, &error));
    Bytes none(100, 0);
    EXPECT_FALSE(pkgwriter::patchPackageOffset(none, 10, &error));
    for (pkgwriter::Fault fault : pkgwriter::allFaults()) {
        pkgwriter::Fault back = pkgwriter::Fault::None;
        EXPECT_TRUE(pkgwriter::faultFromName(pkgwriter::faultName(fault), &back) && back == fault)
            << pkgwriter::faultName(fault);
    }
    // The writer's own image must not hold the field's text, or it would be
    // taken for an installer.
    Bytes tool;
    ASSERT_TRUE(pkgwriter::readFile(PACKAGE_WRITER_TOOL, &tool));
    EXPECT_FALSE(pkgwriter::patchPackageOffset(tool, 10, &error));
}

TEST(PackageExtract, RefusesNamesOutsideTheFolder) {
    // A name is split at both kinds of separator and refused if a whole part is "..": sub\..\x
    // fails although it would stay inside, while a..b and ..x/y pass. Absolute paths, drive
    // letters and the empty name are refused as well.
    struct Case {
        const char* name;
        bool contained;
    } cases[] = {
        {"file", true},          {"sub/file", true},     {"a..b", true},        {"..x/y", true},
        {"../file", false},      {"sub/../../x", false}, {"..", false},         {"sub\\..\\x", false},
        {"/etc/passwd", false},  {"\\x", false},         {"C:\\x", false},      {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isContainedRelativePath(c.name), c.contained) << c.name;
    EXPECT_FALSE(isContainedRelativePath(nullptr));

    TempDir dir;
    pkgwriter::PackageLayout pkg;
    // Packing a name that leads outside succeeds; the refusal comes at extraction.
    pkg.blob2.files = {file("../escape", text("x")), file("good", text("content"))};
    const std::string path = writePackage(dir, "p.bin", pkg);
    std::filesystem::create_directory(dir.file("target"));
    DecompressManager manager;
    ErrorChain err;
    ASSERT_FALSE(manager.init(err, path.c_str(), 0, 1));
    EXPECT_EQ(head(extractPackagedFile(err, manager, "../escape", dir.file("target").c_str(), nullptr)),
              "[extractPackagedFile] -1");
    // target/../escape would have landed here, one level above the target folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("escape")));
    // The packaged name is harmless here; the replacement name goes through the same check and is
    // refused.
    EXPECT_EQ(head(extractPackagedFile(err, manager, "good", dir.file("target").c_str(), "/tmp/abs")),
              "[extractPackagedFile] -1");
    // The chain of the two refused calls is passed on, and this call must still come back without
    // an error.
    ASSERT_FALSE(extractPackagedFile(err, manager, "good", dir.file("target").c_str(), "renamed"))
        << err.toString().c_str();
    Bytes written;
    ASSERT_TRUE(pkgwriter::readFile(dir.file("target/renamed"), &written));
    EXPECT_EQ(written, text("content"));
    // An acceptable name that the package does not hold gives -7, which sets it apart from the -1
    // of a refused name.
    EXPECT_EQ(head(extractPackagedFile(err, manager, "absent", dir.file("target").c_str(), nullptr)),
              "[extractPackagedFile] -7");
}

}  // namespace
