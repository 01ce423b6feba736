/*
 * Exercises Installer through RecordingInstaller, a concrete subclass that notes some operations
 * as text in its calls list. Text getters are fed by load with an XML description, while dialogs,
 * colours and flags are set straight on the object's public members. The checks concentrate on
 * edges: out-of-range indexes, null or short buffers, ownership at destruction and failed copies.
 * Return conventions differ between methods, so each expected code belongs to its own method. The
 * last test needs a real package on disk, opened through decompressManager before a file can be
 * unpacked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../common/temp_dir_fixture.h"
#include "package_test_support.h"
#include "recording_installer.h"

namespace {

using installer_test::RecordingInstaller;

// Has no Title and no MinestVersion. The full name is 17 characters long, so it overflows the
// 10-byte buffer in the getter test but fits the 64-byte one.
constexpr const char* kProduct = R"(<NordaGroupInstallation>
  <ProductDesc>
    <Fullname>Seventeen chars!!</Fullname>
    <MajorVersion>2</MajorVersion>
    <MinorVersion>1</MinorVersion>
    <Website>https://example.test/</Website>
    <Supportemail>help@example.test</Supportemail>
    <InstallHelpURL>https://example.test/help</InstallHelpURL>
  </ProductDesc>
</NordaGroupInstallation>)";

// A description with two dialogs, the first with a sub-dialog and a task.
void addDialogs(Installer& installer) {
    // The two numbers after the id are width and height, and the two colours are background and
    // foreground, in that order; the accessor test reads them back by those roles.
    DialogDescriptor first("Welcome", 1, 800, 600, 0xFF0000FF, 0xFF00FF00, DialogFlags::HasSubDialogs, "", nullptr,
                           nullptr);
    ButtonDescriptor button;
    button.assign("&Next", "", "", "");
    first.buttons.append(button);
    // The same button goes in twice to give a count of 2, so that index 1 is the last valid one
    // and index 2 the first invalid one.
    first.buttons.append(button);
    ElementDescriptor element;
    element.assign("Logo", "", "", nullptr);
    first.elements.append(element);
    DialogFieldDescriptor field;
    field.assign("Folder", "INSTALLDIR", "", "", "", "", "", nullptr, nullptr);
    first.fields.append(field);
    TaskDescriptor task;
    task.assign("Copy", "", "", "", "", "");
    first.tasks.append(task);
    // The sub-dialog differs from its parent in background and element count (two against one), so
    // a lookup that ignored the sub-dialog index would give a visibly wrong answer.
    DialogDescriptor sub("Copy", 5, 760, 520, 0xFFABCDEF, kColourUnset, 0, "", nullptr, nullptr);
    sub.elements.append(element);
    sub.elements.append(element);
    // Built from the inside out: the sub-dialog has its elements before it joins the parent, and
    // the parent is complete before the installer receives it. Changes made to these locals after
    // an append are not something the tests count on.
    first.subDialogs.append(sub);
    installer.dialogs.append(first);
    installer.dialogs.append(DialogDescriptor("Finish", 2, 500, 400, kColourUnset, kColourUnset,
                                              DialogFlags::Finish, "", nullptr, nullptr));
}

TEST(InstallerObject, ConstructionDefaults) {
    RecordingInstaller installer;
    // Equality, not a bit test: a new installer has this one mode and nothing else, which is why
    // isUninstallation is false on the next line.
    EXPECT_EQ(installer.modeFlags, InstallerMode::BackupPrevious);
    EXPECT_FALSE(installer.isUninstallation());
    EXPECT_EQ(installer.fileSets.capacity, 64);
    EXPECT_EQ(installer.fileSets.count, 0);
    EXPECT_EQ(installer.files.capacity, 256);
    EXPECT_EQ(installer.dialogs.step, -1);  // grown by doubling
    EXPECT_NE(installer.getErrorList(), nullptr);
    EXPECT_EQ(installer.getInstallerState(), 0);
    EXPECT_EQ(installer.getPreviousInstallationType(), 0);
    EXPECT_FALSE(installer.isColourThemeEnabled());
    // The dialog member exists from the start and already has a width of 760, but the getter
    // answers null until hasExitConfirmationDialog is set.
    EXPECT_EQ(installer.getExitConfirmationDialog(), nullptr);
    EXPECT_EQ(installer.exitConfirmationDialog.width, 760);
    // The evaluator points back to its owner, so the pointer must be that of this very object.
    EXPECT_EQ(installer.getDiskSpaceEvaluator()->installer, &installer);
    EXPECT_FALSE(installer.hasActionLog());
    EXPECT_FALSE(installer.isElevated());
    for (int i = 0; i < kThemeColourCount; ++i) EXPECT_EQ(installer.getThemeColour(i), kColourUnset);
    const UIConfiguration* ui = installer.getUIConfiguration();
    EXPECT_EQ(ui->dialogsStyle + ui->dialogButtonsVersion + ui->directoryFieldVersion, 0);
    // The role count is one past the last role and gives null, whereas a valid role without a
    // variable gives an empty string. Callers can thus tell a bad role from an unset one.
    EXPECT_EQ(installer.getControlVariableName(kControlRoleCount), nullptr);
    ASSERT_NE(installer.getControlVariableName(DlgConditionRole), nullptr);
    EXPECT_STREQ(installer.getControlVariableName(DlgConditionRole), "");
}

TEST(InstallerObject, StateAndModeAccessors) {
    RecordingInstaller installer;
    EXPECT_EQ(installer.setInstallerState(InstallerState::Busy), 0);
    // Busy has the value 5; the getter returns the state as a plain number.
    EXPECT_EQ(installer.getInstallerState(), 5);
    // Or-ing the bit in keeps BackupPrevious set, so isUninstallation has to test its own bit and
    // not compare the whole value.
    installer.modeFlags |= InstallerMode::Uninstall;
    EXPECT_TRUE(installer.isUninstallation());
    installer.previousInstallationType = 2;
    EXPECT_EQ(installer.getPreviousInstallationType(), 2);
    // This flag alone switches the getter from null to the address of the embedded member; no
    // dialog is created.
    installer.hasExitConfirmationDialog = 1;
    EXPECT_EQ(installer.getExitConfirmationDialog(), &installer.exitConfirmationDialog);
}

TEST(InstallerObject, DialogAccessorsAnswerOutOfRangeWithDefaults) {
    RecordingInstaller installer;
    addDialogs(installer);
    const int count = installer.getDialogCount();
    ASSERT_EQ(count, 2);

    EXPECT_EQ(installer.getDialogWidth(0), 800);
    EXPECT_EQ(installer.getDialogHeight(1), 400);
    // Tries both sides of the valid range 0 to 1, that is -1 and 2. The defaults are not uniform:
    // sizes and the task count give -1, sub-dialog and element counts give 0, and the lookup gives
    // null.
    for (int bad : {-1, count}) {
        EXPECT_EQ(installer.getDialogWidth(bad), -1) << bad;
        EXPECT_EQ(installer.getDialogHeight(bad), -1) << bad;
        EXPECT_EQ(installer.getSubDialogCount(bad), 0) << bad;
        EXPECT_EQ(installer.getTaskCount(bad), -1) << bad;
        EXPECT_EQ(installer.getDialog(bad, -1), nullptr) << bad;
        EXPECT_EQ(installer.getElementCount(bad, -1), 0) << bad;
    }

    // The last argument picks the sub-dialog, with -1 for the dialog itself. In the item getters
    // the order is dialog, item, sub-dialog.
    EXPECT_EQ(installer.getButtonCount(0, -1), 2);
    EXPECT_NE(installer.getButton(0, 1, -1), nullptr);
    EXPECT_EQ(installer.getButton(0, 2, -1), nullptr);  // index equal to the count
    EXPECT_EQ(installer.getButton(0, -1, -1), nullptr);
    // The name is the second value given to assign for a field but the first for a task, as the
    // "Copy" check below shows.
    EXPECT_STREQ(installer.getField(0, 0, -1)->name, "INSTALLDIR");
    EXPECT_EQ(installer.getField(0, 1, -1), nullptr);
    EXPECT_EQ(installer.getFieldCount(0, -1), 1);
    EXPECT_EQ(installer.getTaskCount(0), 1);
    EXPECT_STREQ(installer.getTask(0, 0)->name, "Copy");
    EXPECT_EQ(installer.getTask(0, 1), nullptr);
    // The Finish dialog exists but has no tasks, so even index 0 is out of range there.
    EXPECT_EQ(installer.getTask(1, 0), nullptr);

    // Sub-dialogs: -2 and -1 mean the dialog itself.
    EXPECT_EQ(installer.getSubDialogCount(0), 1);
    EXPECT_EQ(installer.getDialog(0, -2), installer.getDialog(0, -1));
    EXPECT_STREQ(installer.getDialog(0, 0)->name, "Copy");
    EXPECT_EQ(installer.getDialog(0, 1), nullptr);
    EXPECT_EQ(installer.getElementCount(0, 0), 2);
    EXPECT_EQ(installer.getElementCount(0, -1), 1);
    // Element 1 exists only in the sub-dialog, which has two, so the same item index is valid with
    // sub-dialog 0 and null with -1. The third call fails for another reason: there is no
    // sub-dialog 1.
    EXPECT_NE(installer.getElement(0, 1, 0), nullptr);
    EXPECT_EQ(installer.getElement(0, 1, -1), nullptr);
    EXPECT_EQ(installer.getElement(0, 0, 1), nullptr);

    DialogColours colours;
    installer.getDialogColours(colours, 0, -1);
    EXPECT_EQ(colours.background, 0xFF0000FFu);
    EXPECT_EQ(colours.foreground, 0xFF00FF00u);
    installer.getDialogColours(colours, 0, 0);
    EXPECT_EQ(colours.background, 0xFFABCDEFu);
    // The struct still holds 0xFFABCDEF from the call before, so this also shows that an unknown
    // sub-dialog overwrites the background and does not leave the old one.
    installer.getDialogColours(colours, 0, 3);
    EXPECT_EQ(colours.background, kColourUnset);
    EXPECT_EQ(colours.foreground, kColourUnset);

    EXPECT_EQ(installer.getThemeColour(-1), kColourUnset);
    EXPECT_EQ(installer.getThemeColour(30), kColourUnset);
    // All theme colours start unset, so a distinct value is needed to show that slot 29 is really
    // read. Index 30 above is already past the end.
    installer.themeColours[29] = 0xFF123456;
    EXPECT_EQ(installer.getThemeColour(29), 0xFF123456u);
}

TEST(InstallerObject, PlainTextGettersFollowTheirBufferRule) {
    RecordingInstaller installer;
    installer.load(kProduct);
    char buffer[64];

    // A 17-character name into 10 bytes: the copy is bounded at size - 1.
    char small[10];
    // The 'x' fill makes each zero byte visible as written by the getter. Eight characters take
    // indexes 0 to 7, the terminator is at 8, and the last byte at 9 is zeroed as well.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(installer.getFullname(small, sizeof small), 0);
    EXPECT_STREQ(small, "Seventee");
    EXPECT_EQ(small[9], 0);

    // Pairs a pointer to a member function with its expected text, so that getters of the same
    // signature go through identical checks.
    struct Case {
        int (Installer::*getter)(char*, int);
        const char* expected;
    } cases[] = {
        {&Installer::getFullname, "Seventeen chars!!"},
        {&Installer::getMajorVersion, "2"},
        {&Installer::getWebsite, "https://example.test/"},
        {&Installer::getSupportEmail, "help@example.test"},
        {&Installer::getInstallHelpURL, "https://example.test/help"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((installer.*c.getter)(buffer, sizeof buffer), 0) << c.expected;
        EXPECT_STREQ(buffer, c.expected);
        // The value is present here, so the -1 comes from the null buffer alone, even with a size
        // of 10.
        EXPECT_EQ((installer.*c.getter)(nullptr, 10), -1) << c.expected;
    }

    // Nothing is loaded into this one, so the getters have no value to return. The "old" text
    // proves that they clear the buffer even when they fail.
    RecordingInstaller empty;
    for (const Case& c : cases) {
        std::strcpy(buffer, "old");
        EXPECT_EQ((empty.*c.getter)(buffer, sizeof buffer), -1) << c.expected;
        EXPECT_STREQ(buffer, "") << "the first byte is cleared";
    }
}

TEST(InstallerObject, VersionAndTitle) {
    // Result code and text are separate columns because a failing call still writes text. With
    // major 2, no minor and minest 7, getVersion returns -1 but leaves "2..7", and getTitle then
    // drops the version and gives "A".
    struct Case {
        const char* productDesc;
        int versionResult;
        const char* version;
        int titleResult;
        const char* title;
    } cases[] = {
        {"<Fullname>A</Fullname><MajorVersion>2</MajorVersion><MinorVersion>1</MinorVersion>", 0, "2.1", 0,
         "A - ver. 2.1"},
        {"<Fullname>A</Fullname><MajorVersion>2</MajorVersion><MinorVersion>1</MinorVersion>"
         "<MinestVersion>7</MinestVersion>",
         0, "2.1.7", 0, "A - ver. 2.1.7"},
        // MinestVersion without MinorVersion: no version, the name alone.
        {"<Fullname>A</Fullname><MajorVersion>2</MajorVersion><MinestVersion>7</MinestVersion>", -1, "2..7", 0, "A"},
        {"<MajorVersion>2</MajorVersion><MinorVersion>1</MinorVersion>", 0, "2.1", -1, "Unknown title"},
        // A title wins over the name and version.
        {"<Title>Setup of B</Title><Fullname>A</Fullname><MajorVersion>2</MajorVersion>"
         "<MinorVersion>1</MinorVersion>",
         0, "2.1", 0, "Setup of B"},
    };
    for (const Case& c : cases) {
        // A new installer for each row keeps values of an earlier description, such as a Title,
        // out of the next one.
        RecordingInstaller installer;
        const std::string xml =
            std::string("<NordaGroupInstallation><ProductDesc>") + c.productDesc + "</ProductDesc></NordaGroupInstallation>";
        installer.load(xml.c_str());
        char buffer[100];
        EXPECT_EQ(installer.getVersion(buffer, sizeof buffer), c.versionResult) << c.productDesc;
        EXPECT_STREQ(buffer, c.version) << c.productDesc;
        // Failure here means that there is neither a title nor a name: the result is -1, yet the
        // buffer holds the fallback "Unknown title", which can still be shown.
        EXPECT_EQ(installer.getTitle(buffer, sizeof buffer), c.titleResult) << c.productDesc;
        EXPECT_STREQ(buffer, c.title) << c.productDesc;
    }
}

TEST(InstallerObject, VersionKeepsOnlyThePiecesThatFit) {
    RecordingInstaller installer;
    installer.load("<NordaGroupInstallation><ProductDesc><MajorVersion>12</MajorVersion>"
                   "<MinorVersion>345</MinorVersion></ProductDesc></NordaGroupInstallation>");
    // Room for four characters. "12" and "." take three; "345" would bring it to six, so that
    // piece is left out whole and not cut to "12.3". The result is still 0.
    char buffer[5];
    EXPECT_EQ(installer.getVersion(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "12.");
    EXPECT_EQ(installer.getVersion(buffer, 0), -1);
    EXPECT_EQ(installer.getVersion(nullptr, 5), -1);

    // The title appends " - ver. " and the version cut to the buffer.
    installer.load("<X/>");
    RecordingInstaller titled;
    titled.load("<NordaGroupInstallation><ProductDesc><Fullname>Name</Fullname><MajorVersion>1</MajorVersion>"
                "<MinorVersion>0</MinorVersion></ProductDesc></NordaGroupInstallation>");
    // Nine characters fit out of the 15 in "Name - ver. 1.0". Unlike the version, the title is cut
    // in the middle of a piece.
    char title[10];
    EXPECT_EQ(titled.getTitle(title, sizeof title), 0);
    EXPECT_STREQ(title, "Name - ve");
}

TEST(InstallerObject, InstallerDirectory) {
    RecordingInstaller installer;
    char own[Installer::kPathSize];
    moduleDirectory(own, sizeof own);
    // Must hold before the next check, which would index before the start of an empty string.
    ASSERT_NE(own[0], 0);
    ASSERT_EQ(own[std::strlen(own) - 1], '/');

    char buffer[Installer::kPathSize];
    // With no directory set, the getter falls back to the module's own directory. Success is 0 and
    // failure is 1 here, not the -1 of the text getters.
    EXPECT_EQ(installer.getInstallerDirectory(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, own);
    EXPECT_EQ(installer.setInstallerDirectory("/opt/setup/"), 0);
    EXPECT_EQ(installer.getInstallerDirectory(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/opt/setup/");
    // Null is refused and the directory set before stays in force.
    EXPECT_EQ(installer.setInstallerDirectory(nullptr), 1);
    EXPECT_EQ(installer.getInstallerDirectory(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "/opt/setup/");
    // An empty string, unlike null, is accepted: it removes the override, and the getter returns
    // the module directory again.
    EXPECT_EQ(installer.setInstallerDirectory(""), 0);
    EXPECT_EQ(installer.getInstallerDirectory(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, own);
    EXPECT_EQ(installer.getInstallerDirectory(nullptr, 10), 1);
    EXPECT_EQ(installer.getInstallerDirectory(buffer, 0), 1);

    // An overlong path is cut to 1559 characters and still reported as success, so a caller cannot
    // learn of the cut from the result.
    const std::string longPath(3000, 'd');
    EXPECT_EQ(installer.setInstallerDirectory(longPath.c_str()), 0);
    EXPECT_EQ(std::strlen(installer.installerDirectory), 1559u);
}

TEST(InstallerObject, SharedErrorListOutlivesTheBorrower) {
    RecordingInstaller host;
    // On the heap so that it can be destroyed in the middle of the test, while the host is still
    // alive.
    auto* borrower = new RecordingInstaller;
    borrower->setErrorList(host.getErrorList());
    // The cleared flag is what keeps the borrower's destructor from deleting a list that belongs
    // to the host.
    EXPECT_EQ(borrower->ownsErrorList, 0);
    host.getErrorList()->add("from the host");
    borrower->getErrorList()->add("from the borrower");
    delete borrower;
    // Read after the borrower is gone: both entries, including the borrower's own, must still be
    // in the host's list.
    ErrorList* list = host.getErrorList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_STREQ(list->at(1), "from the borrower");

    RecordingInstaller other;
    other.setErrorList(nullptr);  // refused: it keeps a list
    EXPECT_NE(other.getErrorList(), nullptr);
    // The refused call must leave the ownership flag at 1 as well, or the list it kept would not
    // be freed with the object.
    EXPECT_EQ(other.ownsErrorList, 1);
}

TEST(InstallerObject, DestructionDeletesEmbeddedInstallers) {
    // Static because a local class may not use automatic variables of the function around it.
    static int alive = 0;
    struct Child : RecordingInstaller {
        Child() { ++alive; }
        ~Child() override { --alive; }
    };
    {
        // The inner block ends the host's life before the final count is taken. The children are
        // never deleted by the test; that is the host's task.
        RecordingInstaller host;
        host.embeddedInstallers.append(new Child);
        host.embeddedInstallers.append(new Child);
        // Alias and document cache are filled so that the destructor also runs with these members
        // in use. The assertions cover only the number of children.
        host.alias = RefString::fromCString("top");
        host.appXmlCache = SharedPtr<XMLDocumentCache>(new XMLDocumentCache);
        host.appXmlCache->documents.getOrInsert("Other", new PXML);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

// Covers the operations that Installer itself answers without doing system work. The defaults do
// not all mean failure: running an uninstaller and unregistering report true, while registering
// reports false.
TEST(InstallerObject, DefaultsOfTheSystemOperations) {
    RecordingInstaller installer;
    ErrorChain err;
    EXPECT_EQ(installer.runIntegratedUninstall(nullptr, "App", nullptr, false), -1);
    EXPECT_FALSE(installer.openHelpURL());
    EXPECT_FALSE(installer.isApplicationInstalled(nullptr, 0));
    EXPECT_EQ(installer.findApplicationsByPublisher(nullptr, nullptr, "Norda Software Ltd", 0), 0);
    EXPECT_TRUE(installer.runApplicationUninstaller("App", 0, nullptr, nullptr));
    EXPECT_FALSE(installer.registerApplication(err));
    EXPECT_TRUE(installer.unregisterApplication("App"));
    // Starts non-empty so that the check after the file modification can show that the text was
    // cleared.
    char buffer[16] = "x";
    EXPECT_FALSE(installer.getApplicationActionLog("App", buffer, sizeof buffer));
    // Without the file-modification actions a modification is never
    // reported as done.
    EXPECT_FALSE(installer.applyFileModification("/t", "/s", 1, buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "");
    // A target that is not there holds no added lines: its undo is done.
    EXPECT_TRUE(installer.undoFileModification("ADDAFTER\t/t\t/s", nullptr));
    // None of the calls so far was recorded, which shows that they ended in Installer's own
    // defaults. It also gives the list below a known empty start.
    EXPECT_TRUE(installer.calls.empty());

    // Abstract operations reach the stand-in.
    Installer& base = installer;
    base.isAppRunning("tool", nullptr);
    base.setConfigFilePath("/etc/answers.xml");
    EXPECT_EQ(base.runFiles(nullptr, "PostInstall"), 0);
    base.forceDeleteFile(nullptr, "/opt/p/tool.exe", 3000);
    const std::vector<std::string> expected = {"isAppRunning(tool)", "setConfigFilePath(/etc/answers.xml)",
                                               "runFiles(PostInstall)", "forceDeleteFile(/opt/p/tool.exe,3000)"};
    // Compares order as well as arguments. The null arguments do not appear in the recorded text.
    EXPECT_EQ(installer.calls, expected);
}

TEST(InstallerObject, ExchangeDefaultsWithoutAnInstallation) {
    // An empty derived type compiles only because InstallExchangeInfo has a default for every
    // virtual method.
    struct Bare : InstallExchangeInfo {};
    Bare bare;
    char buffer[8] = "x";
    EXPECT_EQ(bare.getFullname(buffer, sizeof buffer), -1);
    EXPECT_EQ(bare.getTempFileName(buffer, sizeof buffer), -1);
    EXPECT_EQ(bare.getInstallerDirectory(buffer, sizeof buffer), 1);
    EXPECT_EQ(bare.setInstallerDirectory("/x"), 1);
    EXPECT_EQ(bare.getInstallerState(), -1);
    EXPECT_EQ(bare.setInstallerState(0), -1);
    EXPECT_EQ(bare.getDialogCount(), 0);
    // Zero here, where Installer gives -1 for a bad dialog index: the interface's default and the
    // real accessor differ.
    EXPECT_EQ(bare.getDialogWidth(0), 0);
    EXPECT_EQ(bare.getTaskCount(0), 0);
    EXPECT_EQ(bare.getDialog(0, -1), nullptr);
    EXPECT_EQ(bare.getThemeColour(0), kColourUnset);
    EXPECT_EQ(bare.getVariableManager(), nullptr);
    EXPECT_EQ(bare.getUIConfiguration(), nullptr);
    // Starts at 7 so that a 0 afterwards proves that the default writes the output argument.
    int skip = 7;
    RefString text;
    bare.getAbortMessages(text, 1, skip);
    EXPECT_EQ(skip, 0);
    EXPECT_STREQ(text.c_str(), "");
    ErrorChain err;
    AliasData data;
    bare.GetAliasData(err, "a", data);
    // The expected value is a std::string so that the characters are compared and not two
    // pointers. The text holds the method name, the code -1 and the message.
    EXPECT_EQ(ErrorChain::toString(err).c_str(), std::string("[InstallExchangeInfo::GetAliasData] -1: Not implemented"));
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this gives the copy
// tests a suite of their own with a temporary folder.
class InstallerCopyFile : public TempDirTest {};

TEST_F(InstallerCopyFile, CopiesTheWholeContent) {
    RecordingInstaller installer;
    std::string content(200000, '\0');
    // Since 7 is odd, the low byte runs through all 256 values every 256 bytes. It begins with a
    // zero, so a copy that treated the content as a C string would stop at once.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
    writeFile(path("source"), content);
    // The destination already exists, so the copy must replace its content and neither append nor
    // refuse.
    writeFile(path("destination"), "old content that is longer than nothing");
    EXPECT_TRUE(installer.copyFile(path("source").c_str(), path("destination").c_str()));
    EXPECT_EQ(readFile(path("destination")), content);

    writeFile(path("empty"), "");
    EXPECT_TRUE(installer.copyFile(path("empty").c_str(), path("copy").c_str()));
    // An empty source must still produce a file, so existence is checked apart from the content.
    EXPECT_TRUE(std::filesystem::exists(path("copy")));
    EXPECT_EQ(readFile(path("copy")), "");
}

TEST_F(InstallerCopyFile, FailuresReportFalseAndLeaveNoNewFile) {
    RecordingInstaller installer;
    EXPECT_FALSE(installer.copyFile(path("missing").c_str(), path("destination").c_str()));
    // The source is missing, so the destination must not be left behind as an empty file.
    EXPECT_FALSE(std::filesystem::exists(path("destination")));

    writeFile(path("source"), "data");
    // The copy does not create missing parent folders.
    EXPECT_FALSE(installer.copyFile(path("source").c_str(), path("no/such/folder/file").c_str()));
    EXPECT_FALSE(installer.copyFile(path("source").c_str(), dir_.c_str()));  // a folder is no file
    EXPECT_FALSE(installer.copyFile(nullptr, path("x").c_str()));
    // The source must be unchanged after all the failed attempts.
    EXPECT_EQ(readFile(path("source")), "data");
}

// Covers a failure after the target was opened: /dev/full can be opened, but each write to it
// fails for lack of space. Systems without the device skip the test.
TEST_F(InstallerCopyFile, AWriteFailureIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    RecordingInstaller installer;
    // Must not be empty, since an empty source would give nothing to write and so nothing to fail.
    writeFile(path("source"), "data that cannot be written");
    EXPECT_FALSE(installer.copyFile(path("source").c_str(), "/dev/full"));
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));  // an existing target is never removed
}

}  // namespace

namespace {

TEST(InstallerObject, DecompressFileHandsOverContentAndDigest) {
    using namespace package_test;
    TempDir dir;
    pkgwriter::PackageLayout pkg;
    const Bytes content = makeContent(5000, 9, true);
    pkg.blob1.files = {file("install.xml", text("<NordaGroupInstallation/>")), file("data", content)};
    const std::string path = writePackage(dir, "p.bin", pkg);

    installer_test::RecordingInstaller installer;
    ErrorChain err;
    // Here and for decompressFile, true means an error and false success, the opposite of
    // copyFile. A failed init stops the test, as nothing could be unpacked after it.
    ASSERT_FALSE(installer.decompressManager.init(err, path.c_str(), 0, 3)) << err.toString().c_str();
    AliasData data;
    uint8_t digest[16];
    ASSERT_FALSE(installer.decompressFile(err, "data", data, digest)) << err.toString().c_str();
    ASSERT_EQ(data.size, int64_t(content.size()));
    EXPECT_EQ(0, std::memcmp(data.data, content.data(), content.size()));
    // One zero byte follows the content and is not counted in size, so text files can be read as C
    // strings.
    EXPECT_EQ(data.data[data.size], 0);
    uint8_t real[16];
    // The digest is taken over the unpacked content, so it is compared with an MD5 of the original
    // bytes.
    Md5(content.data(), int(content.size()), real);
    EXPECT_EQ(0, std::memcmp(digest, real, 16));
    // The caller owns the unpacked buffer and must release it with delete[].
    delete[] data.data;

    AliasData missing;
    // An unknown name is an error and leaves the data pointer null, so there is nothing to
    // release.
    EXPECT_TRUE(installer.decompressFile(err, "absent", missing, nullptr));
    EXPECT_EQ(missing.data, nullptr);

    // Clearing the file sets releases the package data with the tables.
    installer.fileSets.resize(2);
    installer.files.resize(3);
    installer.clearFileSets();
    EXPECT_EQ(installer.fileSets.count + installer.files.count, 0);
    AliasData gone;
    // The same name was unpacked above, so this failure shows that the package is no longer
    // available after clearFileSets.
    EXPECT_TRUE(installer.decompressFile(err, "data", gone, nullptr));
    EXPECT_EQ(gone.data, nullptr);
}

}  // namespace
