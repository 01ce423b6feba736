// Launchers and the records of long values, through the installer
// executable as an administrator runs it (console, unattended), with the
// registered uninstall after it:
// - a launcher written where another user's file stood is a new file of
//   root's that nobody else can write (a hard link to root's private file
//   there gives it neither that file's mode); the other user's file is
//   saved first, the log says whose it was, and the uninstallation gives
//   it back with its bytes, owner, mode and times; a launcher's folder that
//   another user can change is warned about as a file's folder is;
// - a launcher at a 660-byte path and an environment variable with a
//   1,100-byte name come back whole: the uninstallation removes them, and
//   nothing standing at the paths or names their records would have been
//   cut to is touched;
// - root's own file at the launcher's path, and a second name of another
//   file of root's there, are saved and given back as another user's is;
// - a folder holding a line break is refused before anything is written
//   or registered, and so is one holding any control character, also before
//   a "/" (a name is used as given or refused, never trimmed);
// - a user's registry value too long for the record of the value it
//   replaces ends with the machine as before;
// - a refusal names the field and the character or size that is wrong,
//   with the character shown escaped on its line;
// - a launcher file never holds a control byte below 0x20 raw: TAB, CR and
//   LF are written as escapes, a text with any other is refused;
// - the description check shows each control character of the text it
//   quotes ("<LF>", "<0x01>"), drops none, and breaks no line;
// - an INI value is refused exactly where its record outgrows a line of
//   the action log, and the refusal says so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "installer/core/action_log.h"
#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kMenuUser = 65534;
constexpr char kMenuRegistration[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Menu";
constexpr char kUsersLauncher[] = "[Desktop Entry]\nType=Application\nName=Mine\nExec=/home/nobody/mine\n";

class LauncherRecords : public RootInstallRunTest {
protected:
    // The product "Menu" in [INSTALLDIR] (the sandbox's "app" unless the
    // command line says otherwise), with `extra` in its <Installation> and
    // `pages` before its progress page.
    std::string writePackage(const std::string& extra, const std::string& pages = "") {
        const std::string xml =
            "<NordaGroupInstallation><ProductDesc><Fullname>Menu</Fullname><Title>Menu</Title>"
            "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
            "<DefValues><Value Name=\"INSTALLDIR\" DataType=\"value\">" + sandbox + "/app</Value>"
            "<Value Name=\"INSTALL_ERROR\" DataType=\"value\">0</Value></DefValues>"
            "<InstallerControlVariables><InstallError>INSTALL_ERROR</InstallError></InstallerControlVariables>"
            "<Installation>" + extra + "<Uninstall><InstallLogFile>[INSTALLDIR]/uninstall/install.log</InstallLogFile>"
            "<InstallBackupFile>[INSTALLDIR]/uninstall/backup.bin</InstallBackupFile>"
            "<UninstallXmlFile>[INSTALLDIR]/uninstall/install.xml</UninstallXmlFile>"
            "<UninstallCmd>[INSTALLDIR]/uninstall/installer</UninstallCmd></Uninstall></Installation>"
            "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"[INSTALLDIR]/uninstall\">install.xml</FN>"
            "<FN Alias=\"installer\" Dest=\"[INSTALLDIR]/uninstall\">installer</FN>"
            "<FN Alias=\"tool\" Dest=\"[INSTALLDIR]/bin\">tool</FN></FileSet>"
            "<Dialogs>" + pages + "<CopyProgress/><RevertInstallation Special=\"AutoNext\" Condition=\"[INSTALL_ERROR] == 1\"/>"
            "<BadFinish Special=\"Finish\" Condition=\"[INSTALL_ERROR] == 1\"/>"
            "<RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs>"
            "<UninstallDialogs><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></UninstallDialogs></NordaGroupInstallation>";
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(writeInstallerPackage(path, xml));
        return path;
    }

    // The product with two launchers of its tool: "Norda Demo" in the
    // sandbox's menu/Norda and "Linked" in `second`.
    std::string launchersPackage(const std::string& second) {
        return writePackage("<Shortcuts><Add Type=\"File\" Dest=\"" + at("menu/Norda") +
                            "\" Target=\"[INSTALLDIR]/bin/tool\">Norda Demo.lnk</Add><Add Type=\"File\" Dest=\"" +
                            at(second) + "\" Target=\"[INSTALLDIR]/bin/tool\">Linked.lnk</Add></Shortcuts>");
    }

    // A command line run without a display (`options` quoted by the
    // caller); its exit code, its output in `said`.
    int run(const std::string& command, const std::string& options, std::string* said) {
        const std::string output = state.root() + "/run.out";
        const std::string line = "umask 022; env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + command +
                                 " -gui=0 -auto " + options + " </dev/null >'" + output + "' 2>&1";
        const int status = std::system(line.c_str());
        *said = readText(output);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    int install(const std::string& package, const std::string& options, std::string* said) {
        return run("'" + installerIn(state.root() + "/setup") + "'", "-debug=1 '-bin=" + package + "' " + options, said);
    }
    // The uninstall command the installation registered.
    int uninstall(std::string* said) {
        const std::string command = registryValue(kMenuRegistration, "UninstallString");
        if (command == "<no key>") {
            *said = "no registration";
            return -1;
        }
        return run(command, "", said);
    }

    static struct stat statOf(const std::string& path) {
        struct stat st{};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return st;
    }
};

TEST_F(LauncherRecords, ALauncherOverAnotherUsersFileIsRootsAndTheUsersFileComesBack) {
    // The other user's own launcher in the menu's product folder.
    fs::create_directories(at("menu/Norda"));
    const std::string users = at("menu/Norda/Norda Demo.desktop");
    writeText(users, kUsersLauncher);
    ASSERT_EQ(::chown(users.c_str(), kMenuUser, kMenuUser), 0);
    ASSERT_EQ(::chmod(users.c_str(), 0664), 0);
    const struct timespec times[2] = {{1100000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, users.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const struct stat before = statOf(users);
    // A second name of root's private file, in a folder the other user owns.
    fs::create_directories(at("menu/Shared"));
    ASSERT_EQ(::chown(at("menu/Shared").c_str(), kMenuUser, kMenuUser), 0);
    writeText(at("private"), "root's secret\n");
    ASSERT_EQ(::chmod(at("private").c_str(), 0600), 0);
    ASSERT_EQ(::link(at("private").c_str(), at("menu/Shared/Linked.desktop").c_str()), 0);

    const std::string package = launchersPackage("menu/Shared");
    std::string said;
    ASSERT_EQ(install(package, "", &said), 0) << said;

    for (const char* relative : {"menu/Norda/Norda Demo.desktop", "menu/Shared/Linked.desktop"}) {
        SCOPED_TRACE(relative);
        const struct stat st = statOf(at(relative));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_NE(readText(at(relative)).find("Exec=\"" + sandbox + "/app/bin/tool\""), std::string::npos)
            << readText(at(relative));
    }
    EXPECT_EQ(readText(at("private")), "root's secret\n");
    EXPECT_EQ(statOf(at("private")).st_mode & 07777, 0600u);
    // Whose the replaced file was, in the log; the folder another user
    // owns, with the warning a file's folder gets.
    const std::string debugLog = readText(state.root() + "/tmp/installer_debug.log");
    EXPECT_NE(debugLog.find("Replaced " + users + ": it belonged to user 65534"), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("(saved, to be given back), the new file to user 0"), std::string::npos) << debugLog;
    EXPECT_NE(debugLog.find("WARNING: " + sandbox + "/menu/Shared can be changed by a user other than root"),
              std::string::npos)
        << debugLog;

    ASSERT_EQ(uninstall(&said), 0) << said;
    EXPECT_EQ(readText(users), kUsersLauncher) << said;
    const struct stat after = statOf(users);
    EXPECT_EQ(after.st_uid, kMenuUser);
    EXPECT_EQ(after.st_gid, kMenuUser);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // Root's own launcher goes; root's file keeps its other name.
    EXPECT_FALSE(fs::exists(at("menu/Shared/Linked.desktop")));
    EXPECT_EQ(readText(at("private")), "root's secret\n");
    EXPECT_EQ(shortcutList(), "");
}

TEST_F(LauncherRecords, ALongLauncherPathAndALongVariableNameComeBackWhole) {
    // A launcher path of 660 bytes whose folder takes 450 of them, and the
    // paths and names its records were once cut to, each the user's.
    std::string folder = sandbox + "/menu";
    while (folder.size() + 101 < 450) folder += "/" + std::string(100, 'd');
    folder += "/" + std::string(450 - folder.size() - 1, 'e');
    ASSERT_EQ(folder.size(), 450u);
    const std::string name = std::string(660 - folder.size() - 1 - 8, 'l') + ".desktop";
    const std::string launcher = folder + "/" + name;
    ASSERT_EQ(launcher.size(), 660u);
    fs::create_directories(folder);
    const std::string cutPath = launcher.substr(0, 519);
    writeText(cutPath, "the user's file\n");
    const std::string variable(1100, 'V');
    const std::string cutVariable = variable.substr(0, 1023);
    setMachineEnvironment(cutVariable.c_str(), "the user's value");

    const std::string package = writePackage(
        "<Environment><Replace VarName=\"" + variable + "\">/opt/long</Replace></Environment>"
        "<Shortcuts><Add Type=\"File\" Dest=\"" + folder + "\" Target=\"[INSTALLDIR]/bin/tool\">" + name +
        "</Add></Shortcuts>");
    std::string said;
    ASSERT_EQ(install(package, "", &said), 0) << said;
    EXPECT_TRUE(fs::exists(launcher)) << said;
    EXPECT_EQ(machineEnvironment(variable.c_str()), "/opt/long");

    ASSERT_EQ(uninstall(&said), 0) << said;
    EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(launcher)) << said;
    EXPECT_EQ(machineEnvironment(variable.c_str()), "<none>") << said;
    EXPECT_EQ(readText(cutPath), "the user's file\n");
    EXPECT_EQ(machineEnvironment(cutVariable.c_str()), "the user's value");
    EXPECT_EQ(shortcutList(), "");
}

TEST_F(LauncherRecords, AFolderWithALineBreakIsRefusedBeforeAnythingIsWritten) {
    const std::string package = writePackage("");
    const auto before = snapshot(sandbox);
    std::string said;
    // Single quotes carry the line break through the shell.
    EXPECT_NE(install(package, "'-VARIABLE_INSTALLDIR=" + sandbox + "/a\nb'", &said), 0) << said;
    EXPECT_NE(said.find("cannot be recorded in the action log (it holds a line break)"), std::string::npos) << said;
    EXPECT_EQ(snapshot(sandbox), before) << said;
    EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>")
        << readText(state.root() + "/tmp/installer_debug.log");
}

TEST_F(LauncherRecords, RootsOwnFileAtTheLauncherPathComesBack) {
    // Root's own file at the launcher's path (another program's launcher),
    // and a second name of another file of root's at the other one, each in
    // a folder of root's.
    constexpr char kRootsLauncher[] = "[Desktop Entry]\nType=Application\nName=Root's\nExec=/usr/bin/true\n";
    fs::create_directories(at("menu/Norda"));
    fs::create_directories(at("menu/Linked"));
    const std::string own = at("menu/Norda/Norda Demo.desktop");
    writeText(own, kRootsLauncher);
    ASSERT_EQ(::chmod(own.c_str(), 0640), 0);
    const struct timespec times[2] = {{1100000000, 0}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, own.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    const struct stat before = statOf(own);
    writeText(at("rootfile"), "root's other file\n");
    ASSERT_EQ(::chmod(at("rootfile").c_str(), 0600), 0);
    const std::string linked = at("menu/Linked/Linked.desktop");
    ASSERT_EQ(::link(at("rootfile").c_str(), linked.c_str()), 0);

    const std::string package = launchersPackage("menu/Linked");
    std::string said;
    ASSERT_EQ(install(package, "", &said), 0) << said;
    for (const std::string& path : {own, linked}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(statOf(path).st_mode & 07777, 0755u);
        EXPECT_EQ(statOf(path).st_nlink, 1u);
        EXPECT_NE(readText(path).find("Exec=\"" + sandbox + "/app/bin/tool\""), std::string::npos) << readText(path);
    }
    EXPECT_EQ(readText(at("rootfile")), "root's other file\n");

    ASSERT_EQ(uninstall(&said), 0) << said;
    EXPECT_EQ(readText(own), kRootsLauncher) << said;
    const struct stat after = statOf(own);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The second name comes back with its file's bytes and mode; the file's
    // other name is as it was.
    EXPECT_EQ(readText(linked), "root's other file\n") << said;
    if (fs::exists(linked)) {
        EXPECT_EQ(statOf(linked).st_mode & 07777, 0600u);
    }
    EXPECT_EQ(readText(at("rootfile")), "root's other file\n");
    EXPECT_EQ(shortcutList(), "");
}

// A control character in the folder, given on the command line to a
// package with a folder page: refused before anything is written, with the
// character named and shown escaped, never installed (the log's reader
// refuses it, and the product could never be removed) and never trimmed
// away (it would install somewhere else than was given).
TEST_F(LauncherRecords, AControlCharacterInTheFolderIsRefusedBeforeAnythingIsWritten) {
    const std::string package = writePackage(
        "", "<Options><Field Type=\"Directory\" Label=\"Install into:\">INSTALLDIR</Field></Options>");
    struct Case {
        const char* folder;  // below the sandbox
        const char* named;   // how the refusal names and shows it
    } cases[] = {
        {"a\x01" "b", "/a<0x01>b\" cannot be recorded in the action log: it holds the control character 0x01"},
        {"a\x08" "b", "it holds the control character 0x08 (backspace)"},
        {"a\x1b" "b", "it holds the control character 0x1b (escape)"},
        {"a\x1f" "b", "it holds the control character 0x1f"},
        {"x/y\n/z", "/x/y<LF>/z\" cannot be recorded in the action log: it holds a line break"},
        {"x/y\t/z", "/x/y<TAB>/z\" cannot be recorded in the action log: it holds a TAB"},
        {"x/y\r/z", "/x/y<CR>/z\" cannot be recorded in the action log: it holds a carriage return (CR)"},
    };
    const auto before = snapshot(sandbox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string said;
        // Single quotes carry every byte but NUL through the shell.
        EXPECT_NE(install(package, "'-VARIABLE_INSTALLDIR=" + sandbox + "/" + c.folder + "'", &said), 0) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        // Said on its lines: no control character of the folder reaches
        // the output (a line break or TAB only as the output's own).
        for (const char c : said)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') << int(c) << "\n" << said;
        EXPECT_EQ(said.find("y\n/"), std::string::npos) << said;
        EXPECT_EQ(said.find("y\t/"), std::string::npos) << said;
        EXPECT_EQ(snapshot(sandbox), before) << said;
        EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said;
    }
}

// A user's registry value of 300,000 characters that the product
// overwrites: the record of the value it replaces would be 1.2 MB, beyond a
// line the log's reader takes. The machine ends as it was: the value is
// refused before it is written, or installed and removed whole.
TEST_F(LauncherRecords, AUsersLongRegistryValueTheProductReplacesEndsWithTheMachineAsBefore) {
    constexpr char kKey[] = "Software\\Norda\\Long";
    const std::string users(300000, 'u');
    {
        namespace reg = platform::registry;
        reg::KeyHandle* key = nullptr;
        ASSERT_EQ(reg::createKey(reg::rootKey(reg::Root::LocalMachine), kKey, reg::access::Read | reg::access::Write,
                                 &key),
                  0);
        ASSERT_EQ(reg::setStringValue(key, "Path", users.c_str()), 0);
        reg::closeKey(key);
    }
    const std::string package = writePackage(
        "<AdditionalInstall><Registry><AddValue Place=\"HKEY_LOCAL_MACHINE\" Path=\"Software\\Norda\\Long\" "
        "Value=\"Path\">/opt/new</AddValue></Registry></AdditionalInstall>");
    const auto before = snapshot(sandbox);
    std::string said;
    const int code = install(package, "", &said);
    if (code == 0) {
        ASSERT_EQ(uninstall(&said), 0) << said;
    } else {
        EXPECT_NE(said.find("the change cannot be recorded in the action log: the value it replaces is 600002 "
                            "bytes long"),
                  std::string::npos)
            << said;
    }
    EXPECT_EQ(registryValue(kKey, "Path"), users) << said.substr(0, 4000);
    EXPECT_EQ(snapshot(sandbox), before) << said << readText(state.root() + "/tmp/installer_debug.log");
    EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said;
}

// A refusal's reason names what is wrong with the input (which field,
// which character, the size), never a system's code that does not fit it,
// and shows a control character escaped on its line. (A folder given as the
// package: InstallerExecutable.APackageThatCannotBeOpenedIsSaidOnceWithItsReason.)
TEST_F(LauncherRecords, AReasonNamesWhatIsWrongWithTheInput) {
    const std::string big(1100000, 'u');
    writeText(at("big.ini"), "[S]\nk=" + big + "\n");
    auto ini = [&](const std::string& file, const std::string& key) {
        return "<IniFiles><Add FileName=\"" + sandbox + "/" + file + "\" Section=\"" + (key == "k" ? "S" : "Paths") +
               "\" Key=\"" + key + "\">x</Add></IniFiles>";
    };
    struct Case {
        const char* label;
        std::string extra;    // the description's <Installation> extra
        std::string options;  // on the command line, quoted
        std::string reason;   // a line of the output
    } cases[] = {
        {"a CR in an INI key", ini("demo.ini", "[K]"), "'-VARIABLE_K=home\r'",
         "FAILED to create [Paths]/home<CR> in " + at("demo.ini") +
             ": the key holds a carriage return (CR), which would break its line in the file"},
        {"a control character in an INI key", ini("demo.ini", "[K]"), "'-VARIABLE_K=ho\x1b" "me'",
         "FAILED to change [Paths]/ho<0x1b>me in " + at("demo.ini") +
             ": the change cannot be recorded in the action log: the key holds the control character 0x1b (escape)"},
        {"an INI value over the size limit", ini("big.ini", "k"), "",
         "FAILED to change [S]/k in " + at("big.ini") +
             ": the change cannot be recorded in the action log: the value it replaces is 1100000 bytes long"},
        {"a line break in the log's path", "", "'-VARIABLE_INSTALLDIR=" + at("a\nb") + "'",
         "FAILED to save the action log " + at("a<LF>b") +
             "/uninstall/install.log: the path cannot be recorded in the action log (it holds a line break); "
             "nothing was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string said;
        EXPECT_NE(install(writePackage(c.extra), c.options, &said), 0) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        for (const char* unfit : {"(87)", "Access was denied"}) EXPECT_EQ(said.find(unfit), std::string::npos) << said;
        EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said;
    }
    EXPECT_EQ(readText(at("big.ini")), "[S]\nk=" + big + "\n");
}

// The bytes below 0x20 of every launcher file in the sandbox but the line
// ends, each as "0xNN at <offset> in <file>".
std::string rawControlBytes(const std::string& root) {
    std::string found;
    for (const auto& [path, content] : snapshot(root)) {
        if (!path.ends_with(".desktop")) continue;
        for (size_t i = 0; i < content.size(); ++i) {
            const auto byte = static_cast<unsigned char>(content[i]);
            if (byte < 0x20 && byte != '\n')
                found += std::to_string(byte) + " at " + std::to_string(i) + " in " + path + "\n";
        }
    }
    return found;
}

// A launcher's description with control characters, as the description
// writes it or from a variable the command line sets: TAB, CR and LF are
// written as the escapes desktops read; any other byte below 0x20, which
// the file has no escape for, is refused with its reason (as written, when
// the description is read; from a variable, before the launcher's file or
// record is written), and the run is undone. No launcher file ever holds
// such a byte raw.
TEST_F(LauncherRecords, ALauncherFileNeverHoldsARawControlByte) {
    auto launcher = [&](const std::string& description) {
        return "<Shortcuts><Add Type=\"File\" Dest=\"" + at("menu/Norda") + "\" Target=\"[INSTALLDIR]/bin/tool\" "
               "Description=\"" + description + "\">Norda Demo.lnk</Add></Shortcuts>";
    };
    struct Case {
        const char* label;
        std::string description;  // the attribute as the description writes it
        std::string options;      // on the command line, quoted
        std::string said;         // a line of the output; empty: installed
        std::string comment;      // the launcher's Comment line when installed
    } cases[] = {
        {"0x01 and ESC as written", "a\x01" "b\x1b" "c", "",
         "The Add element's Description \"a<0x01>b<0x1b>c\" cannot be written into a launcher: it holds the "
         "control character 0x01",
         ""},
        {"ESC as written", "demo\x1b" "Zred", "",
         "The Add element's Description \"demo<0x1b>Zred\" cannot be written into a launcher: it holds the "
         "control character 0x1b (escape)",
         ""},
        {"0x01 and ESC from a variable", "[DESC]", "'-VARIABLE_DESC=a\x01" "b\x1b" "c'",
         "FAILED to create shortcut " + at("menu/Norda/Norda Demo.lnk") +
             ": its description holds the control character 0x01, which a launcher file cannot hold",
         ""},
        {"0x08, 0x0b, 0x0c and 0x1f from a variable", "[DESC]", "'-VARIABLE_DESC=a\x1f" "b\x08\x0b\x0c'",
         "its description holds the control character 0x1f, which a launcher file cannot hold", ""},
        {"TAB, CR and LF from a variable", "[DESC]", "'-VARIABLE_DESC=a\tb\rc\nd'", "", "Comment=a\\tb\\rc\\nd\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::error_code ec;
        fs::remove_all(at("menu"), ec);
        fs::remove_all(at("app"), ec);
        const std::string package = writePackage(launcher(c.description));
        std::string said;
        const int code = install(package, c.options, &said);
        EXPECT_EQ(rawControlBytes(sandbox), "") << said;
        if (c.said.empty()) {
            ASSERT_EQ(code, 0) << said;
            const std::string file = readText(at("menu/Norda/Norda Demo.desktop"));
            EXPECT_NE(file.find("\n" + c.comment), std::string::npos) << file;
            ASSERT_EQ(uninstall(&said), 0) << said;
        } else {
            EXPECT_NE(code, 0) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(at("menu/Norda/Norda Demo.desktop"))) << said;
            EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said;
        }
        EXPECT_EQ(shortcutList(), "") << said;
    }
}

// The description check quotes the text it refuses with each control
// character shown ("<LF>", "<0x01>", "<0x1b>", "<CR>"), none dropped and
// none printed raw: a line feed in a variable's or a firewall rule's name
// used to split the line, 0x01 was dropped, ESC was dropped with the
// character after it, and a CR in a key was dropped from the quoted key.
TEST_F(LauncherRecords, TheDescriptionCheckShowsEveryControlCharacterOfWhatItQuotes) {
    struct Case {
        const char* label;
        std::string extra;  // the description's <Installation> extra
        std::string said;   // the refusal, on one line of the output
    } cases[] = {
        {"a variable name with LF and 0x01",
         "<Environment><Replace VarName=\"Norda\nQQ\x01" "Demo\">x</Replace></Environment>",
         "The Replace element's VarName \"Norda<LF>QQ<0x01>Demo\" cannot be recorded in the logs: it holds a line "
         "break"},
        {"a variable name with 0x01 and ESC",
         "<Environment><Replace VarName=\"Norda\x01QQ\x1b" "Demo\">x</Replace></Environment>",
         "The Replace element's VarName \"Norda<0x01>QQ<0x1b>Demo\" cannot be recorded in the logs: it holds the "
         "control character 0x01"},
        {"a firewall rule name with LF and 0x01",
         "<Firewall><Port Port=\"8767\" Protocol=\"TCP\">Norda\nQQ\x01" "Demo</Port></Firewall>",
         "The Port element's rule name \"Norda<LF>QQ<0x01>Demo\" cannot be recorded in the logs: it holds a line "
         "break"},
        {"a firewall rule name with 0x01",
         "<Firewall><Port Port=\"8767\" Protocol=\"TCP\">Norda\x01QQDemo</Port></Firewall>",
         "The Port element's rule name \"Norda<0x01>QQDemo\" cannot be recorded in the logs: it holds the control "
         "character 0x01"},
        {"an INI key with CR", "<IniFiles><Add FileName=\"" + at("demo.ini") +
                                   "\" Section=\"Paths\" Key=\"ho\rme\">x</Add></IniFiles>",
         "The Add element's Key \"ho<CR>me\" cannot be recorded in the logs: it holds a carriage return (CR)"},
    };
    const auto before = snapshot(sandbox);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string said;
        EXPECT_NE(install(writePackage(c.extra), "", &said), 0) << said;
        bool whole = false;
        for (size_t start = 0, end; start < said.size(); start = end + 1) {
            end = said.find('\n', start);
            if (end == std::string::npos) end = said.size();
            whole = whole || said.substr(start, end - start).find(c.said) != std::string::npos;
        }
        EXPECT_TRUE(whole) << said;
        // No control character of the text reaches the output (a line
        // break or TAB only as the output's own).
        for (const char byte : said)
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n' || byte == '\t') << int(byte) << "\n"
                                                                                                 << said;
        EXPECT_EQ(said.find("Norda\nQQ"), std::string::npos) << said;
        EXPECT_EQ(snapshot(sandbox), before) << said;
        EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said;
    }
}

// The record of an INI value the product replaces is "INI", TAB, the entry
// and the line's CR: a user's value that makes it a line of exactly the
// action log's limit is installed and given back whole, one byte more is
// refused before the file is touched, and the refusal states the record's
// line against the line limit (it used to state an entry's limit that the
// refused value was under).
TEST_F(LauncherRecords, AnIniValueIsRefusedExactlyWhereItsRecordOutgrowsALine) {
    const std::string file = at("edge.ini");
    // "INI" TAB "REPLACE" TAB file TAB "S" TAB "k" TAB value CR.
    const size_t fits = ActionLogFormat::kMaxLineBytes - (4 + 8 + file.size() + 1 + 2 + 2 + 1);
    const std::string limit = std::to_string(ActionLogFormat::kMaxLineBytes);
    struct Case {
        size_t length;       // of the user's value
        std::string refusal;  // empty: installed, then given back
    } cases[] = {
        {fits, ""},
        {fits + 1, "FAILED to change [S]/k in " + file +
                       ": the change cannot be recorded in the action log: the value it replaces is " +
                       std::to_string(fits + 1) + " bytes long, and its record would be a line of " +
                       std::to_string(ActionLogFormat::kMaxLineBytes + 1) +
                       " bytes; a line of the action log holds at most " + limit},
    };
    const std::string package = writePackage("<IniFiles><Add FileName=\"" + file +
                                              "\" Section=\"S\" Key=\"k\">x</Add></IniFiles>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string users = "[S]\nk=" + std::string(c.length - 1, 'u') + "z\n";
        writeText(file, users);
        std::string said;
        const int code = install(package, "", &said);
        if (c.refusal.empty()) {
            ASSERT_EQ(code, 0) << said.substr(0, 4000);
            EXPECT_EQ(readText(file), "[S]\nk=x\n");
            ASSERT_EQ(uninstall(&said), 0) << said.substr(0, 4000);
        } else {
            EXPECT_NE(code, 0);
            EXPECT_NE(said.find(c.refusal + "\n"), std::string::npos) << said.substr(0, 4000);
        }
        EXPECT_TRUE(readText(file) == users) << "the user's value is given back byte for byte";
        EXPECT_EQ(registryValue(kMenuRegistration, "UninstallString"), "<no key>") << said.substr(0, 4000);
    }
}

}  // namespace
