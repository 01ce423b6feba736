// The install run writes new files unnamed and names them many at a time,
// after one sync of the journal records that name them. What a run leaves
// must not show it: every file, its content and its record are as if each
// had been named at once, also across more files than one naming round and
// for a path that two entries of the run write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include <string>
#include <vector>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

// Fewer descriptors for the process make the rounds of names smaller (a
// few hundred files then take several rounds); restored after the test.
class NamedLater : public InstallRunTest {
protected:
    void SetUp() override {
        InstallRunTest::SetUp();
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        struct rlimit fewer = saved;
        fewer.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 400);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &fewer), 0);
    }
    void TearDown() override { ::setrlimit(RLIMIT_NOFILE, &saved); }
    struct rlimit saved{};
};

TEST_F(NamedLater, ManyFilesAndRepeatedPathsEndAsIfEachWereNamedAtOnce) {
    const auto before = snapshot(sandbox);
    // More files than a round of names (about 136 here), in two folders. The run takes the
    // entries last first: the entry at 5 writes the path that entry 2 writes
    // again while the first is still waiting for its name, the last entry
    // the path that entry 10 writes again one round later.
    constexpr int kFiles = 600;
    std::string sets;
    std::vector<pkgwriter::PackageFile> files;
    for (int i = 0; i < kFiles; ++i) {
        const std::string alias = "f" + std::to_string(i);
        const int written = i == 5 ? 2 : i == kFiles - 1 ? 10 : i;
        const std::string folder = written < kFiles / 2 ? "@/app/a" : "@/app/b";
        sets += "<FN Alias=\"" + alias + "\" Dest=\"" + folder + "\">n" + std::to_string(written) + ".txt</FN>";
        files.push_back(package_test::file(alias, text("content " + std::to_string(i))));
    }
    TestWini wini;
    open(wini, sets, files);
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);

    for (int i = 0; i < kFiles - 1; ++i) {
        if (i == 2 || i == 5 || i == 10) continue;
        const std::string path = at(std::string(i < kFiles / 2 ? "app/a/n" : "app/b/n") + std::to_string(i) + ".txt");
        ASSERT_EQ(readText(path), "content " + std::to_string(i)) << path;
    }
    EXPECT_EQ(readText(at("app/a/n2.txt")), "content 2") << "the entry written last wins";
    EXPECT_EQ(readText(at("app/a/n10.txt")), "content 10");
    EXPECT_FALSE(fs::exists(at("app/a/n5.txt")));
    // Nothing but the named files (no temporary names) in the folders.
    size_t inA = 0, inB = 0;
    for (const auto& entry : fs::directory_iterator(at("app/a"))) inA += entry.path().filename().string()[0] == 'n';
    for (const auto& entry : fs::directory_iterator(at("app/b"))) inB += entry.path().filename().string()[0] == 'n';
    EXPECT_EQ(inA, size_t(kFiles / 2 - 1));
    EXPECT_EQ(inB, size_t(kFiles / 2 - 1));
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(at("app/a")), fs::directory_iterator())), inA);

    // One record per entry, in the order written.
    const std::string log = readText(at("app/uninstall/install.log"));
    size_t from = 0;
    for (int i = kFiles - 1; i >= 0; --i) {
        const int written = i == 5 ? 2 : i == kFiles - 1 ? 10 : i;
        const std::string record = "FILE\tCREATE\t" +
                                   at(std::string(written < kFiles / 2 ? "app/a/n" : "app/b/n") +
                                      std::to_string(written) + ".txt") +
                                   "\r\n";
        const size_t found = log.find(record, from);
        ASSERT_NE(found, std::string::npos) << record;
        from = found + record.size();
    }

    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(snapshot(sandbox), before);
}

}  // namespace
