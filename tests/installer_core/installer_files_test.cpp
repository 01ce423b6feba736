// File sets and packaged files: the tables the install run walks, the
// packaged-file accessors of the front ends, global settings and the splash
// screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package_test_support.h"
#include "recording_installer.h"
#include "recording_ui.h"

namespace {

using installer_test::RecordingInstaller;
using package_test::TempDir;

// The nameless FileSet is passed over together with its file, while Core is found although it sits
// inside a Group. The last FN of Core has no Alias, so its alias is derived from the text by
// dropping the separators: bin/x64/tool.exe becomes binx64tool.exe. The odd attribute values, such
// as OkIfMissing="no", show which flags go by the attribute's presence and which by its value.
constexpr const char* kFileSets = R"(<NordaGroupInstallation><ProductDesc/>
  <FileSet Desc="no name"><FN Dest="[APPDIR]">ignored.txt</FN></FileSet>
  <Group>
    <FileSet Name="Core" Desc="The program" Condition="[COMP]==1">
      <FN Dest="[APPDIR]\bin" Alias="a.exe" Executable="" StripExeExt="1" Log="Uninstall;Cleanup">bin\a.exe</FN>
      <FN Dest="[APPDIR]\bin" Alias="b.dll" StripExeExt="1" BackupExisting="" Condition="[X]==2">bin\b.dll</FN>
      <FN Dest="[APPDIR]"></FN>
      <Other Alias="c.txt">c.txt</Other>
      <FN Dest="[APPDIR]/doc" OkIfMissing="no" ExpandVarsInFile="0" Log="None">bin/x64/tool.exe</FN>
    </FileSet>
  </Group>
  <FileSet Name="Empty"/>
  <FileSet Name="Extra"><FN Dest="[DATA]" Alias="data.bin" Executable="1" StripExeExt="0">data.bin</FN></FileSet>
</NordaGroupInstallation>)";

// Keeps the table's order, so that one comparison checks the aliases and their sequence together.
std::vector<std::string> aliases(const Installer& installer) {
    std::vector<std::string> out;
    for (const FileDescriptor& file : installer.files) out.push_back(file.alias);
    return out;
}

TEST(InstallerFileSets, ReadsNamedSetsWithTheirFilesLastToFirst) {
    RecordingInstaller installer;
    installer.load(kFileSets);
    installer.modeFlags = InstallerMode::Uninstall;  // no package lookups
    ASSERT_EQ(installer.readFileSets(), 0);

    // Three and not four: the set without a Name takes no index, which is why the file of Extra
    // carries fileSetIndex 2 further down.
    ASSERT_EQ(installer.fileSets.count, 3);
    EXPECT_STREQ(installer.fileSets[0].name, "Core");
    EXPECT_STREQ(installer.fileSets[0].desc, "The program");
    EXPECT_STREQ(installer.fileSets[0].condition, "[COMP]==1");
    EXPECT_STREQ(installer.fileSets[1].name, "Empty");
    EXPECT_STREQ(installer.fileSets[1].desc, "");
    EXPECT_STREQ(installer.fileSets[2].name, "Extra");

    // The FN elements of one set in reverse document order; an FN without
    // text and elements of another name are not files.
    EXPECT_EQ(aliases(installer), (std::vector<std::string>{"binx64tool.exe", "b.dll", "a.exe", "data.bin"}));
    // Index 0 holds the last FN of Core, because the sets are taken in document order but the
    // files inside one set backwards. The name is the last part of the path, whereas the derived
    // alias keeps the folder names.
    const FileDescriptor& tool = installer.files[0];
    EXPECT_EQ(tool.fileSetIndex, 0);
    EXPECT_STREQ(tool.name, "tool.exe");
    EXPECT_STREQ(tool.dest, "[APPDIR]/doc");
    // The value "no" still sets the flag: the attribute's presence counts, not what it says.
    EXPECT_EQ(tool.okIfMissing, 1);
    EXPECT_EQ(tool.expandVarsInFile, 1) << "present with any value";
    // Log="None" clears both bits. Without a Log attribute, as on b.dll, the result is 1, and
    // "Uninstall;Cleanup" on a.exe gives 1 + 2 = 3.
    EXPECT_EQ(tool.logFlags, 0);
    EXPECT_EQ(tool.size, 0) << "no sizes in uninstall mode";

    const FileDescriptor& b = installer.files[1];
    EXPECT_STREQ(b.name, "b.dll");
    EXPECT_STREQ(b.condition, "[X]==2");
    EXPECT_EQ(b.backupExisting, 1);
    EXPECT_EQ(b.executable, 0);
    EXPECT_EQ(b.stripExeExt, 0) << "StripExeExt needs Executable";
    EXPECT_EQ(b.logFlags, 1);

    const FileDescriptor& a = installer.files[2];
    // An empty Executable attribute counts as set, and with it StripExeExt="1" takes effect; the
    // same StripExeExt on b.dll has none.
    EXPECT_EQ(a.executable, 1);
    EXPECT_EQ(a.stripExeExt, 1);
    EXPECT_EQ(a.logFlags, 3);

    const FileDescriptor& data = installer.files[3];
    EXPECT_EQ(data.fileSetIndex, 2);
    EXPECT_EQ(data.executable, 1);
    EXPECT_EQ(data.stripExeExt, 0) << "a false StripExeExt condition";

    // The tables grow: a second read appends.
    ASSERT_EQ(installer.readFileSets(), 0);
    // Neither table is cleared before a read: 3 + 3 sets and 4 + 4 files, so reading twice yields
    // duplicates.
    EXPECT_EQ(installer.fileSets.count, 6);
    EXPECT_EQ(installer.files.count, 8);
}

TEST(InstallerFileSets, LongTextsAreCutToTheirFields) {
    RecordingInstaller installer;
    // Both texts are longer than their fields: the 300 characters of the set name are cut to 198,
    // the 400 of the file text to 258. The records are still made, so a long text loses its tail
    // and not its entry.
    const std::string longName(300, 'n');
    const std::string xml = "<NordaGroupInstallation><FileSet Name=\"" + longName + "\"><FN>" + std::string(400, 'f') +
                            "</FN></FileSet></NordaGroupInstallation>";
    installer.load(xml.c_str());
    installer.modeFlags = InstallerMode::Uninstall;
    installer.readFileSets();
    ASSERT_EQ(installer.fileSets.count, 1);
    EXPECT_EQ(std::string(installer.fileSets[0].name), std::string(198, 'n'));
    ASSERT_EQ(installer.files.count, 1);
    // With neither an Alias nor a separator in the text, alias and name come from the same
    // characters and end up equal.
    EXPECT_EQ(std::string(installer.files[0].alias), std::string(258, 'f'));
    EXPECT_EQ(std::string(installer.files[0].name), std::string(258, 'f'));
}

// Records point at their kept texts: thousands of files (texts over many
// blocks, a table grown many times) keep each its own texts, also those of
// a text longer than a block.
TEST(InstallerFileSets, ManyFilesKeepTheirOwnTexts) {
    RecordingInstaller installer;
    std::string xml = "<NordaGroupInstallation><FileSet Name=\"all\">";
    // 5 + 1500 = 1505 characters, given to file 1234 alone. The short texts around it show that
    // storing the long one disturbs neither those kept before it nor those kept after it.
    const std::string longDest = "/opt/" + std::string(1500, 'd');
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        xml += "<FN Alias=\"a" + n + "\" Dest=\"" + (i == 1234 ? longDest : "/opt/d" + n) + "\" Condition=\"[C" + n +
               "]==1\">f" + n + ".dat</FN>";
    }
    xml += "</FileSet></NordaGroupInstallation>";
    installer.load(xml.c_str());
    installer.modeFlags = InstallerMode::Uninstall;
    ASSERT_EQ(installer.readFileSets(), 0);
    ASSERT_EQ(installer.files.count, 3000);
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        // File 0 is found at index 2999 and file 1234 at 2999 - 1234 = 1765. The assertions below
        // are fatal, so a shifted table reports one mismatch instead of thousands.
        const FileDescriptor& file = installer.files[2999 - i];  // kept last to first
        ASSERT_EQ(std::string(file.alias), "a" + n);
        ASSERT_EQ(std::string(file.name), "f" + n + ".dat");
        ASSERT_EQ(std::string(file.dest), i == 1234 ? longDest : "/opt/d" + n);
        ASSERT_EQ(std::string(file.condition), "[C" + n + "]==1");
    }
}

TEST(InstallerFileSets, SizesComeFromThePackage) {
    TempDir dir;
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(R"(<NordaGroupInstallation>
      <ProductDesc/>
      <FileSet Name="S"><FN Alias="big.bin">big.bin</FN><FN Alias="gone.bin">gone.bin</FN><FN>sub/small.txt</FN></FileSet>
    </NordaGroupInstallation>)")));
    // Sizes are looked up by alias. The FN text sub/small.txt has no Alias and loses its
    // separator, so the packaged entry must be called subsmall.txt to be found.
    layout.blob2.files.push_back(package_test::file("subsmall.txt", package_test::text("twelve bytes")));
    pkgwriter::PackageFile big = package_test::file("big.bin", package_test::text("x"));
    big.contentSize = int64_t(0x7FFFFFFF);  // stated, not stored
    layout.blob2.files.push_back(big);
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);

    RecordingInstaller installer;
    ErrorChain err;
    // LoadFiles makes init read blob 2 too. The file entries lie there, so without the flag
    // readFileSets would find no sizes for them.
    ASSERT_FALSE(installer.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
    ASSERT_EQ(installer.readFileSets(), 0);
    ASSERT_EQ(installer.files.count, 3);
    EXPECT_STREQ(installer.files[0].alias, "subsmall.txt");
    EXPECT_EQ(installer.files[0].size, 12);
    // gone.bin is not in the package: its record stays in the table with size 0, the error goes to
    // the console, and readFileSets still returns 0.
    EXPECT_EQ(installer.files[1].size, 0);
    EXPECT_TRUE(installer.console.contains("ERROR: Could not find info for file: "));
    // The largest signed 32-bit value draws the warning, yet it is recorded unchanged.
    EXPECT_EQ(installer.files[2].size, 0x7FFFFFFF);
    EXPECT_TRUE(installer.console.contains("WARNING: Unsupported file size encountered with alias big.bin"));
}

TEST(InstallerFileSets, UninstallFlags) {
    // Uninstall is bit 1 and Cleanup bit 2, joined by "or", so a repeated word changes nothing. A
    // null or empty text means 1, but a text of unknown words gives 0. None wins wherever it
    // stands, empty pieces between semicolons are passed over, and a leading blank keeps a word
    // from matching.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 1},    {"", 1},        {"Uninstall;Cleanup", 3}, {"Cleanup;None;Uninstall", 0}, {"uninstall", 1},
        {" Cleanup", 0}, {"Cleanup", 2}, {";;Cleanup;;", 2},       {"Uninstall;Uninstall", 1},    {"none", 0},
        {"Other", 0},
    };
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(Installer::parseUninstallFlags(text), flags) << (text ? text : "<null>");
}

// The lookup works on the document itself, as readFileSets is not called here. app.exe occurs in
// both sets and the one in A is taken, so /second does not show up. An FN without a Dest gives no
// path.
TEST(InstallerFileSets, AliasDestination) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation>
      <FileSet Name="A">
        <FN Dest="[APPDIR]\bin\" Alias="app.exe">files\app.exe</FN>
        <FN Dest="[APPDIR]" Alias="plain.txt">plain.txt</FN>
        <FN Alias="nodest">x</FN>
        <FN>derived.txt</FN>
      </FileSet>
      <FileSet Name="B"><FN Dest="/second" Alias="app.exe">app.exe</FN></FileSet>
    </NordaGroupInstallation>)");
    // Needed before the lookup, because [APPDIR] in Dest is replaced by this value. The
    // backslashes become slashes and the trailing one is not doubled, which gives
    // /opt/App/bin/app.exe.
    installer.variables.setValue("APPDIR", "/opt/App");

    struct Case {
        const char* alias;
        int size;
        const char* expected;  // the buffer afterwards
    };
    // The path for app.exe has 20 characters and needs 21 bytes with its terminator. It fits into
    // 64; with a size of 10 the buffer is left alone.
    const Case cases[] = {
        {"app.exe", 64, "/opt/App/bin/app.exe"},
        {"plain.txt", 64, "/opt/App/plain.txt"},
        {"nodest", 64, "untouched"},
        {"derivedtxt", 64, "untouched"},  // derived aliases are not looked at
        {"derived.txt", 64, "untouched"},
        {"missing", 64, "untouched"},
        {"app.exe", 10, "untouched"},  // never a cut path
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        char buffer[64] = "untouched";
        // The result is -1 in all these cases, also where a path was written, so a caller learns
        // of success from the buffer and has to fill it with a known text first.
        EXPECT_EQ(installer.getAliasDestination(c.alias, buffer, c.size), -1);
        EXPECT_STREQ(buffer, c.expected);
    }
    // A null alias, a null buffer and a size of 0 are turned away before anything is written.
    char buffer[8] = "x";
    EXPECT_EQ(installer.getAliasDestination(nullptr, buffer, 8), -1);
    EXPECT_EQ(installer.getAliasDestination("app.exe", nullptr, 8), -1);
    EXPECT_EQ(installer.getAliasDestination("app.exe", buffer, 0), -1);
    EXPECT_STREQ(buffer, "x");
}

TEST(InstallerFileSets, GlobalSettings) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation><Installation><GlobalSettings>
      <CreateConfigFile>1</CreateConfigFile><UpdateCleanupLog/></GlobalSettings></Installation>
    </NordaGroupInstallation>)");
    EXPECT_STREQ(installer.getGlobalSetting("CreateConfigFile").c_str(), "1");
    // An element without text gives an empty string that is not null, an absent one gives null.
    // Callers can thus tell a setting left blank from one not made.
    RefString empty = installer.getGlobalSetting("UpdateCleanupLog");
    EXPECT_FALSE(empty.isNull());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(installer.getGlobalSetting("PreviousInstallationCheck").isNull());
    EXPECT_TRUE(installer.getGlobalSetting("").isNull());
    EXPECT_TRUE(installer.getGlobalSetting(nullptr).isNull());
}

// A front end that keeps the splash screen it is shown.
class SplashUI : public RecordingUI {
public:
    void showSplashScreen(const ImageData* image, int width, int height) override {
        // The bytes are copied by their stated size, without relying on a terminator, and can be
        // compared after the call has returned.
        shown.assign(reinterpret_cast<const char*>(image->bytes), size_t(image->size));
        this->width = width;
        this->height = height;
    }
    std::string shown;
    int width = 0, height = 0;
};

TEST(InstallerFileSets, SplashScreen) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* element;  // the SplashScreen element, empty for none
        int graphical;
        const char* shown;
        const char* warning;  // null: none
    };
    // A console run shows nothing and does not warn, even with a valid element. In a graphical run
    // a width of 0 is refused although the image exists, and an alias that is not in the package
    // is reported with size=0.
    const Case cases[] = {
        {"shown", R"(<SplashScreen width="300" height="200">splash.png</SplashScreen>)", 1, "PNGDATA", nullptr},
        {"console", R"(<SplashScreen width="300" height="200">splash.png</SplashScreen>)", 0, "", nullptr},
        {"none", "", 1, "", nullptr},
        {"zero width", R"(<SplashScreen width="0" height="200">splash.png</SplashScreen>)", 1, "",
         "WARNING: SplashScreen dimensions are invalid or not specified."},
        {"missing", R"(<SplashScreen width="3" height="2">nothing.png</SplashScreen>)", 1, "",
         "WARNING: SplashScreen specified but splash image data was not found or is empty: alias=nothing.png, size=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file(
            "install.xml", package_test::text(std::string("<NordaGroupInstallation><Installation>") + c.element +
                                              "</Installation></NordaGroupInstallation>")));
        // The image lies in blob 1 beside the description, so init with no mode flags is enough to
        // reach it.
        layout.blob1.files.push_back(package_test::file("splash.png", package_test::text("PNGDATA")));
        const std::string path = package_test::writePackage(dir, std::string(c.name) + ".bin", layout);
        RecordingInstaller installer;
        ErrorChain err;
        ASSERT_FALSE(installer.init(err, path.c_str(), 0, 0)) << err.toString().c_str();
        SplashUI ui;
        ui.journal->graphical = c.graphical;
        installer.readSplashScreen(&ui);
        EXPECT_EQ(ui.shown, c.shown);
        // The dimensions are compared where an image is expected; in the other cases
        // showSplashScreen must not have run and shown stays empty.
        if (*c.shown) {
            EXPECT_EQ(ui.width, 300);
            EXPECT_EQ(ui.height, 200);
        }
        if (c.warning)
            EXPECT_TRUE(installer.console.contains(c.warning));
        else
            EXPECT_FALSE(installer.console.contains("WARNING"));
    }
}

}  // namespace
