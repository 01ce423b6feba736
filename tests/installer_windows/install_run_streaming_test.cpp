// The install run streams each packaged file from the package into its
// destination: the bytes, modes and action log are those of the packaged
// files whatever the blob's form (plain or solid, duplicates, a file larger
// than the reader's buffer, an empty file), and a package that fails under
// the run (cut short in the middle of a file) fails the run without a
// partial file, and its revert leaves the tree as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/core/package_stream.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;
using package_test::makeContent;

constexpr size_t kBeyondTheBuffer = PackageFileReader::kBufferSize * 2 + 12345;

struct Layout {
    const char* name;
    bool solid;
    int stripes;
};

class StreamedInstall : public InstallRunTest, public ::testing::WithParamInterface<Layout> {
protected:
    // Writes the package with the files in blob 1 laid out as the case
    // says, and initialises the installer on it.
    void openWith(TestWini& wini, const std::string& fileSets, const std::vector<pkgwriter::PackageFile>& files,
                  const Layout& layout) {
        const std::string xml = description(sandbox, fileSets, installationExtra);
        pkgwriter::PackageLayout pkg;
        pkg.blob1.solid = layout.solid;
        pkg.blob1.stripes = layout.stripes;
        pkg.fault = fault;
        if (!filesFirst) pkg.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        for (const auto& file : files) pkg.blob1.files.push_back(file);
        if (filesFirst) pkg.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        packagePath = state.root() + "/setup.bin";
        ASSERT_TRUE(pkgwriter::writeFile(packagePath, package_test::build(pkg), 0));
        ErrorChain err;
        ASSERT_FALSE(wini.init(err, packagePath.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
        ASSERT_FALSE(wini.loadRemainingPackageData(err)) << err.toString().c_str();
        ASSERT_EQ(wini.initialize(nullptr), 0);
    }

    std::string packagePath;
    // The package's defect, and whether the files come before the
    // description (a record defect falls on the first file).
    pkgwriter::Fault fault = pkgwriter::Fault::None;
    bool filesFirst = false;
};

std::string asText(const package_test::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

unsigned modeOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return 07777 + 1;
    return unsigned(st.st_mode & 07777);
}

// Every kind of file in every blob form lands with its bytes and mode, and
// the action log holds the same records as for any other form.
TEST_P(StreamedInstall, WritesThePackagedBytesModesAndLog) {
    const package_test::Bytes big = makeContent(kBeyondTheBuffer, 5, false);
    const package_test::Bytes bigText = makeContent(kBeyondTheBuffer * 3, 6, true);
    package_test::Bytes elf = makeContent(kBeyondTheBuffer, 7, false);
    std::memcpy(elf.data(), "\x7f" "ELF", 4);
    fs::create_directories(at("app/etc"));
    {
        std::FILE* f = std::fopen(at("app/etc/old.bin").c_str(), "wb");
        std::fputs("old content", f);
        std::fclose(f);
        ::chmod(at("app/etc/old.bin").c_str(), 0640);
    }
    const auto before = snapshot(sandbox);

    TestWini wini;
    openWith(wini,
             "<FN Alias=\"big\" Dest=\"@/app/data\">big.bin</FN>"
             "<FN Alias=\"text\" Dest=\"@/app/data\">text.txt</FN>"
             "<FN Alias=\"copy\" Dest=\"@/app/data\">copy.bin</FN>"
             "<FN Alias=\"twice\" Dest=\"@/app/data\">twice.txt</FN>"
             "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
             "<FN Alias=\"elf\" Dest=\"@/app/bin\">elf</FN>"
             "<FN Alias=\"big\" Dest=\"@/app/etc\" BackupExisting=\"1\">old.bin</FN>",
             {package_test::file("big", big), package_test::file("text", bigText),
              package_test::duplicate("copy", "big"), package_test::file("twice", text("first")),
              package_test::file("tool", text(kScript)), package_test::file("elf", elf),
              package_test::file("twice", text("second"))},
             GetParam());
    RecordingUI ui;
    ASSERT_EQ(wini.install(&ui), 0) << logText(wini);

    EXPECT_EQ(md5Hex(readText(at("app/data/big.bin"))), md5Hex(asText(big)));
    EXPECT_EQ(md5Hex(readText(at("app/data/text.txt"))), md5Hex(asText(bigText)));
    EXPECT_EQ(md5Hex(readText(at("app/data/copy.bin"))), md5Hex(asText(big))) << "a duplicate gets its target's data";
    EXPECT_EQ(readText(at("app/data/twice.txt")), "second") << "of two records with one alias the last counts";
    EXPECT_EQ(readText(at("app/bin/tool")), kScript);
    EXPECT_EQ(md5Hex(readText(at("app/etc/old.bin"))), md5Hex(asText(big)));

    EXPECT_EQ(modeOf(at("app/data/big.bin")) & 0111, 0u);
    EXPECT_EQ(modeOf(at("app/bin/tool")) & 0111, (modeOf(at("app/bin/tool")) & 0444) >> 2) << "a script runs";
    EXPECT_EQ(modeOf(at("app/bin/elf")) & 0111, (modeOf(at("app/bin/elf")) & 0444) >> 2) << "a program runs";
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    EXPECT_EQ(modeOf(at("app/etc/old.bin")), 0644u & ~unsigned(umaskNow))
        << "a replaced file is a new one with the package's mode, not the mode of what it replaced";

    const std::string log = readText(at("app/uninstall/install.log"));
    for (const std::string& record :
         {"DIR\t1\t" + at("app/data/"), "FILE\tCREATE\t" + at("app/data/big.bin"),
          "FILE\tCREATE\t" + at("app/data/copy.bin"), "DIR\t1\t" + at("app/bin/"),
          "FILE\tCREATE\t" + at("app/bin/elf"), "FILE\tOVER\t" + at("app/etc/old.bin")}) {
        EXPECT_NE(log.find(record + "\r\n"), std::string::npos) << record << "\n" << log;
    }
    EXPECT_TRUE(hasDetail(ui, "Back up " + at("app/etc/old.bin")));

    // The backup holds the old file: the uninstallation gives it back.
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(snapshot(sandbox), before);
}

// An empty packaged file is made empty, whether streamed or expanded, and
// an empty one over a user's file replaces it: each is recorded as any
// other file, the uninstallation removes the new ones and gives the
// user's file back. The same when the package stores nothing at all for
// the empty file (its record's stored size is 0).
TEST_P(StreamedInstall, AnEmptyFileIsMadeAndUndoneAsAnyOther) {
    fs::create_directories(at("app/etc"));
    {
        std::FILE* f = std::fopen(at("app/etc/user.conf").c_str(), "wb");
        std::fputs("the user's own settings\n", f);
        std::fclose(f);
    }
    const auto before = snapshot(sandbox);

    for (const bool storedNothing : {false, true}) {
        SCOPED_TRACE(storedNothing ? "nothing stored" : "empty content stored");
        fault = storedNothing ? pkgwriter::Fault::StoredSizeZero : pkgwriter::Fault::None;
        filesFirst = storedNothing;
        TestWini wini;
        openWith(wini,
                 "<FN Alias=\"empty\" Dest=\"@/app/data\">marker</FN>"
                 "<FN Alias=\"empty\" Dest=\"@/app/etc\" ExpandVarsInFile=\"1\">blank.conf</FN>"
                 "<FN Alias=\"empty\" Dest=\"@/app/etc\" BackupExisting=\"1\">user.conf</FN>",
                 {package_test::file("empty", text(""))}, GetParam());
        RecordingUI ui;
        ASSERT_EQ(wini.install(&ui), 0) << logText(wini);

        const std::string log = readText(at("app/uninstall/install.log"));
        for (const char* name : {"app/data/marker", "app/etc/blank.conf", "app/etc/user.conf"}) {
            ASSERT_TRUE(fs::is_regular_file(at(name))) << name << "\n" << logText(wini);
            EXPECT_EQ(fs::file_size(at(name)), 0u) << name;
        }
        for (const std::string& record : {"FILE\tCREATE\t" + at("app/data/marker"),
                                          "FILE\tCREATE\t" + at("app/etc/blank.conf"),
                                          "FILE\tOVER\t" + at("app/etc/user.conf")}) {
            EXPECT_NE(log.find(record + "\r\n"), std::string::npos) << record << "\n" << log;
        }
        EXPECT_TRUE(hasDetail(ui, "Create " + at("app/data/marker")));
        EXPECT_TRUE(hasDetail(ui, "Back up " + at("app/etc/user.conf")));
        EXPECT_TRUE(hasDetail(ui, "Overwrite " + at("app/etc/user.conf")));

        EXPECT_EQ(uninstall(), 0);
        EXPECT_EQ(readText(at("app/etc/user.conf")), "the user's own settings\n");
        EXPECT_EQ(snapshot(sandbox), before);
    }
}

// The package is cut short in the middle of the large file after it was
// loaded: that file fails without leaving a partial or temporary file, the
// run reports the failure, and its revert leaves the tree as before.
TEST_P(StreamedInstall, APackageCutShortMidFileFailsTheRunAndReverts) {
    const package_test::Bytes small = text("small file");
    const package_test::Bytes big = makeContent(kBeyondTheBuffer * 8, 9, false);
    fs::create_directories(at("app/data"));
    {
        std::FILE* f = std::fopen(at("app/data/big.bin").c_str(), "wb");
        std::fputs("the old big file", f);
        std::fclose(f);
    }
    const auto before = snapshot(sandbox);

    TestWini wini;
    // The big file is the last one in the package: the cut falls inside
    // it, behind the records and the other files.
    openWith(wini,
             "<FN Alias=\"small\" Dest=\"@/app/data\">small.txt</FN>"
             "<FN Alias=\"big\" Dest=\"@/app/data\" BackupExisting=\"1\">big.bin</FN>",
             {package_test::file("small", small), package_test::file("big", big)}, GetParam());
    const auto packageSize = fs::file_size(packagePath);
    ASSERT_EQ(::truncate(packagePath.c_str(), off_t(packageSize - big.size() / 2)), 0);

    RecordingUI ui;
    EXPECT_EQ(wini.install(&ui), -1) << logText(wini);
    EXPECT_EQ(readText(at("app/data/big.bin")), "the old big file") << "the old file stays";
    EXPECT_EQ(readText(at("app/data/small.txt")), "small file");
    EXPECT_TRUE(hasDetailStarting(ui, "FAILED to overwrite " + at("app/data/big.bin") + ": ")) << logText(wini);
    for (const auto& entry : fs::directory_iterator(at("app/data"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "small.txt" || name == "big.bin") << "left behind: " << name;
    }

    wini.revertInstallation(nullptr);
    EXPECT_EQ(snapshot(sandbox), before) << logText(wini);
}

// Hundreds of files to a stripe, some of them replacing files with a
// backup (their content is read twice): the run reads each stripe last
// file first, and every file lands with its bytes; the action log is the
// one the plain package gives.
TEST_P(StreamedInstall, ManyFilesToAStripeLandWithTheirBytesAndThePlainLog) {
    std::string fileSets;
    std::vector<pkgwriter::PackageFile> files;
    std::vector<std::pair<std::string, std::string>> wanted;
    for (int i = 0; i < 400; ++i) {
        const std::string alias = "f" + std::to_string(i);
        const std::string folder = "app/d" + std::to_string(i / 100);
        const package_test::Bytes content = makeContent(size_t(1500 + (i * 7919) % 20000), uint32_t(40 + i), i % 2 == 0);
        const char* backup = i % 50 == 7 ? " BackupExisting=\"1\"" : "";
        fileSets += "<FN Alias=\"" + alias + "\" Dest=\"@/" + folder + "\"" + backup + ">" + alias + ".dat</FN>";
        files.push_back(package_test::file(alias, content));
        wanted.emplace_back(folder + "/" + alias + ".dat", asText(content));
    }
    const auto install = [&](const Layout& layout, std::string* log) {
        fs::create_directories(at("app/d0"));
        std::FILE* f = std::fopen(at("app/d0/f7.dat").c_str(), "wb");
        std::fputs("old", f);
        std::fclose(f);
        TestWini wini;
        openWith(wini, fileSets, files, layout);
        RecordingUI ui;
        ASSERT_EQ(wini.install(&ui), 0) << logText(wini);
        for (const auto& [path, content] : wanted) {
            ASSERT_EQ(md5Hex(readText(at(path))), md5Hex(content)) << path;
        }
        *log = withoutFolderIdentities(readText(at("app/uninstall/install.log")));
        // The in-progress mark names the backup's temporary name (beside
        // its protected copy), which is random: only the name differs from
        // one run to the next.
        const std::string mark = "JOURNAL\tINSTALL\t" + state.root() + "/state/protected/Demo/.backup.bin.";
        if (const size_t pos = log->find(mark); pos != std::string::npos) {
            const size_t end = log->find('\r', pos);
            if (end != std::string::npos) log->replace(pos + mark.size(), end - pos - mark.size(), "*");
        }
        EXPECT_EQ(uninstall(), 0);
        EXPECT_EQ(readText(at("app/d0/f7.dat")), "old");
        fs::remove_all(at("app"));
    };
    std::string plainLog, log;
    install(Layout{"plain", false, 1}, &plainLog);
    install(GetParam(), &log);
    EXPECT_EQ(log, plainLog);
    EXPECT_NE(log.find("FILE\tOVER\t" + at("app/d0/f7.dat") + "\r\n"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Blobs, StreamedInstall,
                         ::testing::Values(Layout{"plain", false, 1}, Layout{"solid", true, 1},
                                           Layout{"solid4", true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
