// The initialisation of the installer object: binding to a package or an
// action log, reading the description once, and the fixed order of the
// description-dependent steps with the control roles they set.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "installer/core/startup_installer.h"
#include "package_test_support.h"
#include "recording_installer.h"
#include "recording_ui.h"

namespace {

using installer_test::RecordingInstaller;
using package_test::TempDir;

// Holds what the tests look up again later: the name Demo appears in the message about the action
// log, 3 and 4 make up the version "3.4", and INSTALL_DIR must reach the disk space evaluator.
constexpr const char* kSmall = R"(<NordaGroupInstallation>
  <ProductDesc><Fullname>Demo</Fullname><MajorVersion>3</MajorVersion><MinorVersion>4</MinorVersion></ProductDesc>
  <DiskSpaceInfo><Track>INSTALL_DIR</Track></DiskSpaceInfo>
  <Dialogs/>
<DefValues/></NordaGroupInstallation>)";

// Turns each result other than kVariableStored into "<unset>", so that a variable that was not
// written can be told from one that holds an empty text or "0".
std::string value(Installer& installer, const char* name) {
    char buffer[256] = {};
    if (installer.variables.getValue(name, buffer, sizeof buffer) != kVariableStored) return "<unset>";
    return buffer;
}

// A role holds the name of a variable, and initialize stores its finding in the variable so named.
// The names are put in by hand before initialize runs, so a test can then read COUNT, SHOULD,
// PREVIOUS and LEGACY.
void nameRoles(Installer& installer) {
    copyBounded(installer.getControlVariableName(InstallationsCountRole), "COUNT", Installer::kControlVariableSize);
    copyBounded(installer.getControlVariableName(ShouldUninstallRole), "SHOULD", Installer::kControlVariableSize);
    copyBounded(installer.getControlVariableName(PreviousInstallationRole), "PREVIOUS",
                Installer::kControlVariableSize);
    copyBounded(installer.getControlVariableName(LegacyInstallationRole), "LEGACY", Installer::kControlVariableSize);
}

TEST(InstallerInitialize, RunsItsStepsInTheFixedOrder) {
    RecordingInstaller installer;
    installer.load(kSmall);
    nameRoles(installer);
    // Two installations of the maker and a previous one of this product, but nothing legacy: COUNT
    // becomes "2", SHOULD and PREVIOUS become "1", and LEGACY is not written at all.
    installer.makerInstallations = 2;
    installer.forcedPreviousType = 1;
    RecordingUI ui;
    ui.journal->graphical = 1;

    ASSERT_EQ(installer.initialize(&ui), 0);
    // Console messages and calls of steps, the latter in angle brackets, share one timeline. It is
    // compared whole, so an added, lost or moved step fails the test. The dialogs are read before
    // the theme is initialised, which works on their colours, and the previous log's values come
    // before the default values. The error about the action log name does not end the run.
    const std::vector<std::string> expected = {
        "Getting product description",
        "Getting information about the disk space evaluation",
        "Getting file sets",
        "Getting GUI colour theme info",
        "Getting UI dialogs",
        "<readDialogs(0)>",
        "Getting control variables names",
        "<readControlVariableNames>",
        "WARNING: There are no control variable names provided in the installation xml!",
        "<readExcludedVariables>",
        "Initializing GUI colour theme",
        "<countMakerInstallations>",
        "NordaGroup installations found: 2",
        "Checking for previous and legacy installations for this product",
        "<findLegacyApplications(0)>",
        "Initializing previous install's variable values from log",
        "<readPreviousLogVariables(null)>",
        "ERROR: Obtaining actionlog filename (Demo)",
        "Initializing default values",
        "<loadConfigurationFile>",
        "<findPreviousInstallation(0)>",
        "<findExternalLegacyApplications>",
    };
    EXPECT_EQ(installer.timeline, expected);
    EXPECT_EQ(value(installer, "COUNT"), "2");
    EXPECT_EQ(value(installer, "SHOULD"), "1");
    EXPECT_EQ(value(installer, "PREVIOUS"), "1");
    EXPECT_EQ(value(installer, "LEGACY"), "<unset>");
    EXPECT_TRUE(installer.diskSpaceEvaluator.tracked.contains("INSTALL_DIR"));
}

TEST(InstallerInitialize, AConsoleRunNeitherReadsNorAppliesTheTheme) {
    RecordingInstaller installer;
    installer.load(R"(<NordaGroupInstallation><ProductDesc/>
      <ColourTheme><Colours><Background>#102030</Background></Colours></ColourTheme><Dialogs/><DefValues/></NordaGroupInstallation>)");
    // This dialog has a background of its own, which in a graphical run would switch the theme on.
    // The journal's graphical flag is not set here, so neither the theme in the document nor this
    // colour has an effect.
    installer.dialogs.append(DialogDescriptor("A", 1, 10, 10, 0xFF000000, kColourUnset, 0, "", nullptr, nullptr));
    RecordingUI ui;
    ASSERT_EQ(installer.initialize(&ui), 0);
    // The words occur in the messages of both theme steps, reading and initialising, so one search
    // covers the two.
    EXPECT_FALSE(installer.console.contains("colour theme"));
    EXPECT_EQ(installer.themeEnabled, 0);
}

TEST(InstallerInitialize, AGraphicalRunEnablesTheThemeForAColouredDialog) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
    installer.dialogs.append(DialogDescriptor("A", 1, 10, 10, kColourUnset, kColourUnset, 0, "", nullptr, nullptr));
    // The document has no ColourTheme. One colour on one dialog is enough to enable the theme,
    // even if it is not the background and the first dialog has none.
    installer.dialogs.append(DialogDescriptor("B", 2, 10, 10, kColourUnset, 0xFF00FF00, 0, "", nullptr, nullptr));
    RecordingUI ui;
    ui.journal->graphical = 1;
    ASSERT_EQ(installer.initialize(&ui), 0);
    EXPECT_EQ(installer.themeEnabled, 1);
}

TEST(InstallerInitialize, AnEnabledThemeColoursEveryDialogAndTheExitConfirmation) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
    // Enabled beforehand, so the run has colours to hand out whatever the dialogs carry.
    installer.themeEnabled = 1;
    installer.themeColours[DialogBackground] = 0xFF123456;
    installer.dialogs.append(DialogDescriptor("A", 1, 10, 10, kColourUnset, kColourUnset, 0, "", nullptr, nullptr));
    installer.dialogs.append(DialogDescriptor("B", 2, 10, 10, 0xFF00FF00, kColourUnset, 0, "", nullptr, nullptr));
    RecordingUI ui;
    ui.journal->graphical = 1;
    ASSERT_EQ(installer.initialize(&ui), 0);
    EXPECT_EQ(installer.dialogs[0].background, 0xFF123456u);
    // The theme fills in colours that are unset and does not replace a dialog's own: A takes
    // 0xFF123456, B keeps 0xFF00FF00. The exit confirmation is no entry of the dialogs table and
    // has to be coloured separately.
    EXPECT_EQ(installer.dialogs[1].background, 0xFF00FF00u);
    EXPECT_EQ(installer.exitConfirmationDialog.background, 0xFF123456u);
}

TEST(InstallerInitialize, LegacyFindingsSetTheirRoles) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
    nameRoles(installer);
    // Legacy applications and legacy logs lead to one answer: LEGACY becomes "1" and not 1 + 2 =
    // 3.
    installer.forcedLegacyApplications = 1;
    installer.forcedLegacyLogs = 2;
    // A null front end is accepted.
    ASSERT_EQ(installer.initialize(nullptr), 0);
    // The count is stored even when it is zero, whereas PREVIOUS without a finding stays unset. A
    // description must therefore not expect "0" there.
    EXPECT_EQ(value(installer, "COUNT"), "0");
    // Legacy findings alone are enough to ask for an uninstallation.
    EXPECT_EQ(value(installer, "SHOULD"), "1");
    EXPECT_EQ(value(installer, "LEGACY"), "1");
    EXPECT_EQ(value(installer, "PREVIOUS"), "<unset>");
    // No previous installation: its log is not read.
    for (const std::string& entry : installer.timeline)
        EXPECT_EQ(entry.find("readPreviousLogVariables"), std::string::npos);
}

TEST(InstallerInitialize, PreviousInstallationCheckSetting) {
    struct Case {
        const char* setting;  // null: no setting
        bool checks;
    };
    // The setting is evaluated as a condition. Absent or empty means that the check runs, as does
    // "1"; "0", a comparison that does not hold and a malformed one such as "1 ==" turn it off.
    const Case cases[] = {
        {nullptr, true}, {"", true}, {"1", true}, {"0", false}, {"[NOT_SET] == 1", false}, {"1 ==", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "<none>");
        RecordingInstaller installer;
        std::string xml = "<NordaGroupInstallation><ProductDesc/><Installation><GlobalSettings>";
        // A null case leaves the element out, while "" writes an empty one; the two reach
        // getGlobalSetting as null and as an empty string.
        if (c.setting) xml += std::string("<PreviousInstallationCheck>") + c.setting + "</PreviousInstallationCheck>";
        xml += "</GlobalSettings></Installation><Dialogs/><DefValues/></NordaGroupInstallation>";
        installer.load(xml.c_str());
        ASSERT_EQ(installer.initialize(nullptr), 0);
        bool counted = false, found = false;
        // The setting governs two steps that lie far apart in the fixed order: the count near the
        // start and the search for the previous installation near the end. Both must run or both
        // must be left out.
        for (const std::string& entry : installer.timeline) {
            counted |= entry == "<countMakerInstallations>";
            found |= entry == "<findPreviousInstallation(0)>";
        }
        EXPECT_EQ(counted, c.checks);
        EXPECT_EQ(found, c.checks);
    }
}

// Three failures at different depths: the product description, the dialogs and the configuration.
// Each must return -1 and keep the step behind it from running, since the later steps build on
// what the earlier ones have read.
TEST(InstallerInitialize, FailingStepsStopWithTheirResult) {
    {
        RecordingInstaller installer;  // no ProductDesc
        installer.load("<NordaGroupInstallation><Dialogs/><DefValues/></NordaGroupInstallation>");
        EXPECT_EQ(installer.initialize(nullptr), -1);
        EXPECT_FALSE(installer.console.contains("Getting file sets"));
    }
    {
        RecordingInstaller installer;
        installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
        installer.forcedDialogs = -1;
        EXPECT_EQ(installer.initialize(nullptr), -1);
        EXPECT_TRUE(installer.console.contains("ERROR: Getting dialogs info. Aborting!"));
        EXPECT_FALSE(installer.console.contains("Getting control variables names"));
    }
    {
        RecordingInstaller installer;
        installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
        installer.forcedConfiguration = -1;
        EXPECT_EQ(installer.initialize(nullptr), -1);
        EXPECT_TRUE(installer.console.contains(
            "ERROR: Parsing XML Default values (This may indicate wrong configuration file format)"));
        // In the fixed order this search comes directly after the configuration is loaded, so it
        // would be the next entry if the run went on.
        EXPECT_NE(installer.timeline.back(), "<findPreviousInstallation(0)>");
    }
}

TEST(InstallerInitialize, WarningsAndCaughtErrorsDoNotStopIt) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>");
    // A result of 1 from this step is a warning; the -1 forced on the dialogs above ends the run.
    installer.forcedControlNames = 1;
    // Any finding other than 0 will do: without a previous installation its log is not read, and
    // the failure set on the next line would not come up.
    installer.forcedPreviousType = 2;
    installer.previousLogFailure = "ERROR: the previous log is unreadable";
    ASSERT_EQ(installer.initialize(nullptr), 0);
    EXPECT_TRUE(
        installer.console.contains("WARNING: There are no control variable names provided in the installation xml!"));
    EXPECT_TRUE(installer.console.contains("ERROR: the previous log is unreadable"));
    // The last step of the fixed order was reached, so neither the warning nor the log's error cut
    // the run short.
    EXPECT_EQ(installer.timeline.back(), "<findExternalLegacyApplications>");
}

TEST(InstallerInitialize, UninstallModeReadsTheLogFirstAndSkipsTheRegistrationSearch) {
    TempDir dir;
    const std::string description = dir.file("saved.xml");
    // Saved descriptions are read without the strictness checks: the
    // mismatched closing tag is accepted.
    ASSERT_TRUE(pkgwriter::writeFile(description, package_test::text("<NordaGroupInstallation><ProductDesc>"
                                                                     "<Fullname>Saved</Fullname></ProductDesc>"
                                                                     "<UninstallDialogs/><X>y</Z><DefValues/></NordaGroupInstallation>")));
    const std::string log = dir.file("install.log");
    // The first line of an action log names the saved description. Blanks, tabs and the carriage
    // return behind the path must be dropped, or the file would not be found. The VAR line lies
    // beyond the stated number of 0 variables.
    ASSERT_TRUE(pkgwriter::writeFile(log, package_test::text(description + " \t \r\nbackup\r\nNUMVARS\t0\r\nVAR\tx\r\n")));

    RecordingInstaller installer;
    ErrorChain err;
    // With the Uninstall flag the path is taken for an action log and not for a package, and the
    // offset of 0 plays no part.
    installer.init(err, log.c_str(), 0, InstallerMode::Uninstall);
    ASSERT_FALSE(err) << err.toString().c_str();
    EXPECT_TRUE(installer.hasActionLog());
    EXPECT_EQ(installer.document.count(), 0) << "init only opens the log";
    ASSERT_EQ(installer.initialize(nullptr), 0);
    char name[64];
    ASSERT_EQ(installer.getFullname(name, sizeof name), 0);
    EXPECT_STREQ(name, "Saved");
    // The description has to be parsed from the file named by the log before the log's variables
    // are read, and both come before the product description. In an installation the product
    // description is the first entry.
    const std::vector<std::string> head(installer.timeline.begin(), installer.timeline.begin() + 6);
    const std::vector<std::string> expectedHead = {
        "Reading installation file name from action log", "Reading installation file", "Parsing installation file",
        "Reading previous installation variables",        "<readOpenLogVariables>",    "Getting product description"};
    EXPECT_EQ(head, expectedHead);
    bool skipped = false;
    // The step is still called, but with 1 in place of the 0 that an installation passes.
    for (const std::string& entry : installer.timeline) skipped |= entry == "<findLegacyApplications(1)>";
    EXPECT_TRUE(skipped);
}

// The document an uninstallation reads from a saved description in one
// front end: every node but the packaged files' entries, as "path=text
// [Name|Dest|Condition]" (a FileSet's own text left out), the number of
// FN elements, and the file sets and file records made.
struct UninstallReading {
    std::vector<std::string> nodes;
    int entries = 0;
    // The two counts stay at -1 if the reading stopped before initialize had succeeded, which
    // differs from a document without file sets.
    int fileSets = -1;
    int files = -1;
};

// Writes a description and a log naming it, then runs init and initialize in uninstall mode and
// lists the resulting document. A failure returns the reading as it was made, with no nodes and
// counts of -1, because the fatal assertions cannot be used in a function that returns a value.
// Callers have to check that nodes is not empty.
UninstallReading readForUninstall(const std::string& body, bool graphical) {
    TempDir dir;
    const std::string description = dir.file("saved.xml");
    const std::string text = "<NordaGroupInstallation><ProductDesc><Fullname>Saved</Fullname></ProductDesc>" + body +
                             "<UninstallDialogs/><DefValues/></NordaGroupInstallation>";
    UninstallReading reading;
    if (!pkgwriter::writeFile(description, package_test::text(text))) return reading;
    const std::string log = dir.file("install.log");
    if (!pkgwriter::writeFile(log, package_test::text(description + "\r\nbackup\r\nNUMVARS\t0\r\n"))) return reading;
    RecordingInstaller installer;
    // Has to come before init and initialize, as it decides how the description is read.
    // initialize gets no front end here, so this call alone makes the difference between wizard
    // and console.
    installer.setGraphical(graphical ? 1 : 0);
    ErrorChain err;
    if (installer.init(err, log.c_str(), 0, InstallerMode::Uninstall) || installer.initialize(nullptr) != 0)
        return reading;
    const PXML& document = installer.document;
    for (int i = 0; i < document.count(); ++i) {
        const std::string name = document[i].name ? document[i].name : "";
        // Entries are counted but kept out of the list, so that the lists of the two front ends
        // can be equal although one of them lacks the entries.
        if (name == "FN") {
            ++reading.entries;
            continue;
        }
        std::string path = name;
        // Walks up through the parents until a negative index and puts each name in front. The X
        // inside PreUninstall thus ends up as a path ending in "PreUninstall/X=1", and an element
        // that moved to another parent shows as a difference.
        for (int up = document[i].parent; up >= 0; up = document[up].parent)
            path = std::string(document[up].name ? document[up].name : "") + "/" + path;
        // The blanks between the entries are text of the FileSet, and they need not survive when
        // the entries are dropped, so this text is not compared.
        if (name != "FileSet" && document[i].text) path += std::string("=") + document[i].text;
        // Absent attributes are null and add nothing. Name and Condition of a FileSet do get into
        // the list, so a set that lost its entries must still carry them.
        for (const char* attribute : {"Name", "Dest", "Condition"})
            if (const char* value = document.GetAttribute(i, attribute)) path += std::string(" ") + attribute + "=" + value;
        reading.nodes.push_back(path);
    }
    reading.fileSets = installer.fileSets.count;
    reading.files = installer.files.count;
    return reading;
}

TEST(InstallerInitialize, AConsoleUninstallationReadsTheSavedDescriptionWithoutItsFileEntries) {
    struct Case {
        const char* what;
        const char* body;
        bool emptied;  // the console reads no FN element
    };
    // The first body has three entries in two sets, an empty set and a FileSet inside a comment
    // that must not be mistaken for a real one. The other bodies each break the plain form in one
    // way: a foreign element in the set, a blank in the closing tag, an element in the entry, no
    // closing tag. There the entries must stay, as leaving them out could take other parts of the
    // document along.
    const Case cases[] = {
        {"file sets of entries, comments and blanks",
         "<!-- <FileSet Name=\"InAComment\"><FN>c</FN></FileSet> -->"
         "<FileSet Name=\"Program\" Condition=\"[A] == 1\">\r\n  <FN Alias=\"a\" Dest=\"/opt/p\">a &amp; b</FN>\r\n"
         "  <!-- a note --><FN Alias=\"b\" Dest=\"/opt/p\"/>\r\n</FileSet><PreUninstall><X>1</X></PreUninstall>"
         "<FileSet Name=\"Docs\"><FN Dest=\"/opt/d\">d</FN></FileSet><FileSet Name=\"Empty\"/>",
         true},
        {"a file set that holds another element is read whole",
         "<FileSet Name=\"Odd\"><FN Dest=\"/o\">a</FN><PreUninstall><X>2</X></PreUninstall></FileSet>", false},
        {"an entry closed in another way is read whole", "<FileSet Name=\"Spaced\"><FN Dest=\"/s\">a</FN ></FileSet>",
         false},
        {"an entry that holds an element is read whole",
         "<FileSet Name=\"Nested\"><FN Dest=\"/n\"><X/>a</FN></FileSet>", false},
        {"a file set never closed is read whole", "<FileSet Name=\"Open\"><FN Dest=\"/u\">a</FN>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UninstallReading wizard = readForUninstall(c.body, true);
        const UninstallReading console = readForUninstall(c.body, false);
        // Two failed readings would both have empty lists and compare equal, so a failure must be
        // caught here first.
        ASSERT_GT(wizard.nodes.size(), 0u);
        EXPECT_GT(wizard.entries, 0) << "the wizard's pages may show a packaged file by its alias";
        // Everything else is the same document in both front ends.
        EXPECT_EQ(console.nodes, wizard.nodes);
        // In the first case the wizard reads the entries and the console 0 of them; in the others
        // both must find the same number.
        EXPECT_EQ(console.entries, c.emptied ? 0 : wizard.entries);
        // The file sets are known in both; the console makes no file record.
        EXPECT_EQ(console.fileSets, wizard.fileSets);
        EXPECT_GT(console.fileSets, 0);
        EXPECT_EQ(console.files, c.emptied ? 0 : wizard.files);
    }
}

TEST(InstallerInitialize, UninstallModeWithoutProductStopsAfterTheLogVariables) {
    TempDir dir;
    const std::string description = dir.file("saved.xml");
    ASSERT_TRUE(pkgwriter::writeFile(description, package_test::text("<NordaGroupInstallation/>")));
    const std::string log = dir.file("install.log");
    // Plain line feeds end the lines here; the logs of the tests above use carriage return and
    // line feed.
    ASSERT_TRUE(pkgwriter::writeFile(log, package_test::text(description + "\nbackup\nNUMVARS\t0\n")));
    RecordingInstaller installer;
    ErrorChain err;
    ASSERT_FALSE(installer.init(err, log.c_str(), 0, InstallerMode::Uninstall));
    EXPECT_EQ(installer.initialize(nullptr), -1);
    // The message is written before the step looks for the element, so it is the last entry of a
    // run that ends there. The log's variables were read earlier and remain set even though the
    // run failed.
    EXPECT_EQ(installer.timeline.back(), "Getting product description");
    bool readLog = false;
    for (const std::string& entry : installer.timeline) readLog |= entry == "<readOpenLogVariables>";
    EXPECT_TRUE(readLog);
}

TEST(InstallerInitialize, AFailingLogReadIsReturned) {
    TempDir dir;
    const std::string description = dir.file("saved.xml");
    ASSERT_TRUE(pkgwriter::writeFile(
        description, package_test::text("<NordaGroupInstallation><ProductDesc/><Dialogs/><UninstallDialogs/><DefValues/></NordaGroupInstallation>")));
    const std::string log = dir.file("install.log");
    ASSERT_TRUE(pkgwriter::writeFile(log, package_test::text(description + "\n")));
    RecordingInstaller installer;
    ErrorChain err;
    ASSERT_FALSE(installer.init(err, log.c_str(), 0, InstallerMode::Uninstall));
    // 7 is neither 1 nor -1, so finding it again shows that the step's own result is handed
    // through. A positive result ends the run here, while for the control variable names it is a
    // mere warning.
    installer.forcedOpenLog = 7;
    EXPECT_EQ(installer.initialize(nullptr), 7);
}

TEST(InstallerInit, UnreadableActionLogs) {
    TempDir dir;
    RecordingInstaller installer;
    ErrorChain err;
    const std::string missing = dir.file("missing.log");
    installer.init(err, missing.c_str(), 0, InstallerMode::Uninstall);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.code(), -1);
    // The chain must hold both layers: what init was trying to do, and below it the reason why the
    // log was refused.
    EXPECT_NE(std::string(err.toString().c_str())
                  .find("Failed to open the uninstallation log file: " + missing),
              std::string::npos)
        << err.toString().c_str();
    EXPECT_NE(std::string(err.toString().c_str()).find("The action log " + missing + " is refused: it does not exist"),
              std::string::npos)
        << err.toString().c_str();

    // An empty log names no description.
    const std::string empty = dir.file("empty.log");
    // The braces create an unnamed stream, which makes the empty file and closes it at once. With
    // parentheses the line would declare a variable called empty instead.
    std::ofstream{empty};
    // The installer and the chain of the failed call are used again, and the earlier error must
    // not show. Opening an empty log succeeds; the lack of a description comes out when initialize
    // tries to read its name.
    ASSERT_FALSE(installer.init(err, empty.c_str(), 0, InstallerMode::Uninstall));
    EXPECT_NE(installer.initialize(nullptr), 0);
    EXPECT_TRUE(installer.console.contains("ERROR: Failed parsing the XML installation file: "));
    EXPECT_TRUE(installer.console.contains("Could not obtain XML file name from action log"));
}

TEST(InstallerInit, ReadsTheDescriptionFromAPackageOnce) {
    TempDir dir;
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(kSmall)));
    layout.blob2.files.push_back(package_test::file("app.bin", package_test::makeContent(300, 1, true)));
    const std::string path = dir.file("setup.bin");
    // The package is written at offset 4096, and init below must be given the same number to find
    // it.
    ASSERT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 4096));

    RecordingInstaller installer;
    ErrorChain err;
    // For a package, init also parses the description, so the document is filled before initialize
    // runs. For an action log it is still empty at that point.
    installer.init(err, path.c_str(), 4096, InstallerMode::BackupPrevious);
    ASSERT_FALSE(err) << err.toString().c_str();
    EXPECT_STREQ(installer.packageFile, path.c_str());
    EXPECT_EQ(installer.packageOffset, 4096);
    EXPECT_EQ(installer.modeFlags, InstallerMode::BackupPrevious);
    EXPECT_FALSE(installer.decompressManager.hasAlias("app.bin")) << "blob 2 waits for the dialogs";
    // Kept for the comparison after initialize: a second parse would change the count if it added
    // to the document.
    const int nodes = installer.document.count();
    ASSERT_GT(nodes, 0);

    ASSERT_FALSE(installer.loadRemainingPackageData(err)) << err.toString().c_str();
    EXPECT_TRUE(installer.decompressManager.hasAlias("app.bin"));
    ASSERT_EQ(installer.initialize(nullptr), 0);
    EXPECT_EQ(installer.document.count(), nodes);
    int decompressed = 0;
    // The node count alone would not show a description that was read again and replaced, so the
    // message is counted too.
    for (const std::string& line : installer.console.lines) decompressed += line == "Decompressing installation file";
    EXPECT_EQ(decompressed, 1);
    char version[32];
    ASSERT_EQ(installer.getVersion(version, sizeof version), 0);
    // Major 3 and minor 4 from the description, joined by a dot.
    EXPECT_STREQ(version, "3.4");
}

TEST(InstallerInit, LoadFilesFlagLoadsBlobTwoAtOnce) {
    TempDir dir;
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(kSmall)));
    layout.blob2.files.push_back(package_test::file("app.bin", package_test::makeContent(300, 1, true)));
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);
    RecordingInstaller installer;
    ErrorChain err;
    // With the flag the files are there directly after init, and loadRemainingPackageData is not
    // needed.
    ASSERT_FALSE(installer.init(err, path.c_str(), 0, InstallerMode::LoadFiles)) << err.toString().c_str();
    EXPECT_TRUE(installer.decompressManager.hasAlias("app.bin"));
}

TEST(InstallerInit, PackageFailures) {
    TempDir dir;
    struct Case {
        const char* name;
        pkgwriter::PackageLayout layout;
        std::string expected;  // a piece of the chain's text
    };
    // Three stages of init fail in turn: the package is sound but holds no install.xml, the
    // package itself cannot be opened, and the description is found but not well formed. In the
    // second the description's content does not matter, because reading ends before it.
    pkgwriter::PackageLayout noDescription;
    noDescription.blob1.files.push_back(package_test::file("other.txt", package_test::text("x")));
    pkgwriter::PackageLayout broken;
    broken.blob1.files.push_back(package_test::file("install.xml", package_test::text("x")));
    broken.fault = pkgwriter::Fault::BadControlWord;
    pkgwriter::PackageLayout unparsable;
    // The unclosed B is an error here, since a description from a package is parsed strictly. A
    // saved description read through an action log may have such flaws.
    unparsable.blob1.files.push_back(package_test::file("install.xml", package_test::text("<A><B></A>")));
    const Case cases[] = {
        {"no description", noDescription, "[DecompressManager::decompressFile]"},
        {"bad header", broken, "[Installer::init] -1: Failed to initialize decompression."},
        {"strict parse", unparsable, "[Installer::unpackAndParseXML] -1: Failed parsing the installation file!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = package_test::writePackage(dir, std::string(c.name) + ".bin", c.layout);
        RecordingInstaller installer;
        ErrorChain err;
        installer.init(err, path.c_str(), 0, 0);
        ASSERT_TRUE(err);
        EXPECT_NE(std::string(err.toString().c_str()).find(c.expected), std::string::npos) << err.toString().c_str();
        // Nothing half-read is taken for the description later.
        EXPECT_EQ(installer.document.count(), 0);
        EXPECT_NE(installer.initialize(nullptr), 0);
    }
}

TEST(InstallerInit, AnActionLogNamingATooLongPathIsRefused) {
    TempDir dir;
    const std::string log = dir.file("install.log");
    // A slash and kPathSize letters are one character more than kPathSize, too long for a path
    // even before the terminator is counted.
    ASSERT_TRUE(pkgwriter::writeFile(log, package_test::text("/" + std::string(Installer::kPathSize, 'a') + "\n")));
    RecordingInstaller installer;
    ErrorChain err;
    ASSERT_FALSE(installer.init(err, log.c_str(), 0, InstallerMode::Uninstall));
    // Called directly and not through initialize, which would put the error on the console; here
    // the chain itself can be examined. init has succeeded before, because it opens the log
    // without reading the name in it.
    installer.unpackAndParseXML(err);
    ASSERT_TRUE(err);
    EXPECT_NE(std::string(err.toString().c_str()).find("longer than 1559 bytes"), std::string::npos)
        << err.toString().c_str();
}

TEST(InstallerInit, RefusesAPathItWouldHaveToCut) {
    RecordingInstaller installer;
    ErrorChain err;
    const std::string longPath = "/" + std::string(Installer::kPathSize, 'a');
    installer.init(err, longPath.c_str(), 0, 0);
    ASSERT_TRUE(err);
    // The field stays empty: a shortened path could name another file, so nothing of it is kept.
    EXPECT_EQ(installer.packageFile[0], 0);
}

TEST(InstallerProductDesc, ReadAndFontWeights) {
    RecordingInstaller installer;
    // Without a loaded document there is no ProductDesc, which gives -1. Below, an empty element
    // nested inside Desc is enough for 0.
    EXPECT_EQ(installer.readProductDesc(), -1);
    installer.load("<NordaGroupInstallation><Desc><ProductDesc/></Desc><DefValues/></NordaGroupInstallation>");
    EXPECT_EQ(installer.readProductDesc(), 0);

    // The words must match exactly: "bold" in lower case and "Bold " with a blank give 0, the same
    // as a null or unknown text.
    const std::pair<const char*, int> weights[] = {
        {"Normal", 1}, {"Light", 2}, {"Bold", 3}, {"bold", 0}, {"Bold ", 0}, {"", 0}, {nullptr, 0}, {"Heavy", 0},
    };
    for (const auto& [text, weight] : weights)
        EXPECT_EQ(Installer::parseFontWeight(text), weight) << (text ? text : "<null>");
}

// The three flags map to separate bits, so the last case with all of them set must give their
// union.
TEST(StartupBridge, TurnsStartupFlagsIntoModeBits) {
    struct Case {
        bool uninstall, backup, load;
        uint8_t mode;
    };
    const Case cases[] = {
        {false, true, false, InstallerMode::BackupPrevious},
        {true, false, false, InstallerMode::Uninstall},
        {false, false, true, InstallerMode::LoadFiles},
        {true, true, true, InstallerMode::Uninstall | InstallerMode::BackupPrevious | InstallerMode::LoadFiles},
    };
    for (const Case& c : cases) {
        // All three flags are assigned in each round, because a fresh InitFlags is not blank: used
        // as it stands in the next test, it leads to BackupPrevious.
        StartupInstaller::InitFlags flags;
        flags.uninstall = c.uninstall;
        flags.backup = c.backup;
        flags.loadPackagedFiles = c.load;
        EXPECT_EQ(StartupInstallerBridge::modeFlags(flags), c.mode);
    }
}

TEST(StartupBridge, DrivesTheInstallerItOwns) {
    TempDir dir;
    pkgwriter::PackageLayout layout;
    layout.blob1.files.push_back(package_test::file("install.xml", package_test::text(kSmall)));
    const std::string path = package_test::writePackage(dir, "setup.bin", layout);
    auto owned = std::make_unique<RecordingInstaller>();
    // Taken before the pointer moves into the bridge. The object itself stays where it is, so the
    // reference is good for as long as the bridge lives.
    RecordingInstaller& installer = *owned;
    StartupInstallerBridge bridge(std::move(owned));
    // Holds as soon as the bridge is made, before init has run.
    EXPECT_TRUE(installer.isElevated());
    ErrorChain err;
    StartupInstaller::InitFlags flags;
    // The flags are left at their defaults, which ask for a backup and for neither an
    // uninstallation nor blob 2.
    ASSERT_FALSE(bridge.init(err, path.c_str(), 0, flags)) << err.toString().c_str();
    EXPECT_EQ(installer.modeFlags, InstallerMode::BackupPrevious);
    EXPECT_GT(installer.document.count(), 0);
    bridge.closeActionLog();
    // No action log was opened in this run, yet closeActionLog also gives up blob 1. Packaged
    // files from that blob have to be fetched before the call.
    EXPECT_EQ(installer.decompressManager.loadedBits() & DecompressManager::Blob1Loaded, 0u);
}

}  // namespace
