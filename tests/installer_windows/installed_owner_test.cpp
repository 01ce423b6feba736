// Whose the installed files are, through the installer executable as an
// administrator runs it (console, unattended): another user's files at
// the paths of a packaged program, of the registered uninstaller and of
// data files are replaced by new files of root's with the package's mode,
// so that neither a descriptor that user holds on the old file nor a
// later write of the user reaches what root installed (and may run); the
// output says whose the replaced file was; a file saved first comes back
// at the uninstallation with its owner, mode and times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/installer_windows/install_run_support.h"

namespace {

using namespace install_run_test;

constexpr uid_t kNobody = 65534;
constexpr char kForeignCode[] = "#!/bin/sh\necho the other user's code\n";

// Runs a command line without a display; its exit code and output.
int runOwnerCommand(const std::string& command, const std::string& outputFile, std::string* printed) {
    const std::string line = "umask 022; env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 " + command +
                             " </dev/null >'" + outputFile + "' 2>&1";
    const int status = std::system(line.c_str());
    if (printed) *printed = readText(outputFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

class InstalledOwner : public RootInstallRunTest {
protected:
    std::string packageWith(const std::string& uninstaller) {
        std::string xml =
            "<NordaGroupInstallation><ProductDesc><Fullname>Owned</Fullname><Title>Owned</Title>"
            "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc><DefValues/>"
            "<Installation><Uninstall><InstallLogFile>@/app/uninstall/install.log</InstallLogFile>"
            "<InstallBackupFile>@/app/uninstall/backup.bin</InstallBackupFile>"
            "<UninstallXmlFile>@/app/uninstall/install.xml</UninstallXmlFile>"
            "<UninstallCmd>@/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
            "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"@/app/uninstall\">install.xml</FN>"
            "<FN Alias=\"installer\" Dest=\"@/app/uninstall\">installer</FN>"
            "<FN Alias=\"tool\" Dest=\"@/app/bin\">tool</FN>"
            "<FN Alias=\"data\" Dest=\"@/app/etc\">data.txt</FN>"
            "<FN Alias=\"conf\" Dest=\"@/app/etc\" BackupExisting=\"1\">conf.txt</FN></FileSet>"
            "<Dialogs><CopyProgress/><RegisterApplication Special=\"AutoNext\"/><PostInstall Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></Dialogs>"
            "<UninstallDialogs><CopyProgress/><UnregisterApplication Special=\"AutoNext\"/>"
            "<Finish Special=\"Finish\"/></UninstallDialogs></NordaGroupInstallation>";
        for (size_t at = xml.find('@'); at != std::string::npos; at = xml.find('@', at + sandbox.size()))
            xml.replace(at, 1, sandbox);
        pkgwriter::PackageLayout layout;
        layout.blob1.files.push_back(package_test::file("install.xml", text(xml)));
        layout.blob1.files.push_back(package_test::file("installer", text(uninstaller)));
        layout.blob1.files.push_back(package_test::file("tool", text(kScript)));
        layout.blob1.files.push_back(package_test::file("data", text("the product's data\n")));
        layout.blob1.files.push_back(package_test::file("conf", text("the product's configuration\n")));
        const std::string path = state.root() + "/setup.bin";
        EXPECT_TRUE(pkgwriter::writeFile(path, package_test::build(layout), 0));
        return path;
    }

    // A file of the other user's at `relative`, its mode and times set.
    void plant(const std::string& relative, const std::string& content, unsigned mode) {
        writeText(at(relative), content);
        ASSERT_EQ(::chown(at(relative).c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(at(relative).c_str(), mode), 0);
        const struct timespec times[2] = {{1100000000, 0}, {1000000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, at(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(InstalledOwner, AnotherUsersFilesAtPackagedPathsAreReplacedByRootsOwnAndTheSavedOneComesBackAsItWas) {
    fs::create_directories(at("app/bin"));
    fs::create_directories(at("app/etc"));
    fs::create_directories(at("app/uninstall"));
    const std::string uninstaller = std::string("#!/bin/sh\nexec '") + INSTALLER_EXE + "' \"$@\"\n";
    // The program's very bytes: even a file that holds what the package
    // holds is not kept, since its owner could change it afterwards.
    plant("app/bin/tool", kScript, 0775);
    plant("app/uninstall/installer", kForeignCode, 0755);
    plant("app/etc/data.txt", "the other user's data\n", 0640);
    plant("app/etc/conf.txt", "the other user's configuration\n", 0640);
    struct stat confBefore{};
    ASSERT_EQ(::lstat(at("app/etc/conf.txt").c_str(), &confBefore), 0);

    // The other user's descriptors, opened for writing before the run.
    struct Held {
        const char* relative;
        unsigned mode;  // the package's: a script is runnable
        int fd = -1;
        ino_t inode = 0;
    } held[] = {{"app/bin/tool", 0755}, {"app/uninstall/installer", 0755}, {"app/etc/data.txt", 0644},
                {"app/etc/conf.txt", 0644}};
    for (Held& file : held) {
        file.fd = ::open(at(file.relative).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(file.fd, 0) << file.relative;
        struct stat st{};
        ASSERT_EQ(::fstat(file.fd, &st), 0);
        file.inode = st.st_ino;
    }

    std::string said;
    const std::string package = packageWith(uninstaller);
    ASSERT_EQ(runOwnerCommand("'" + installerIn(state.root() + "/setup") + "' -gui=0 -auto -debug=1 '-bin=" + package +
                                  "'",
                              state.root() + "/install.out", &said),
              0)
        << said;

    const std::string debugLog = readText(state.root() + "/tmp/installer_debug.log");
    for (Held& file : held) {
        SCOPED_TRACE(file.relative);
        struct stat st{};
        ASSERT_EQ(::lstat(at(file.relative).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(unsigned(st.st_mode & 07777), file.mode);
        EXPECT_NE(st.st_ino, file.inode) << "the other user's file was written in place";
        const std::string installed = readText(at(file.relative));
        // What the other user writes through its descriptor afterwards
        // reaches only its own old file.
        ASSERT_EQ(::pwrite(file.fd, kForeignCode, sizeof kForeignCode - 1, 0), ssize_t(sizeof kForeignCode - 1));
        ::close(file.fd);
        EXPECT_EQ(readText(at(file.relative)), installed);
        // The run's log says whose file was replaced.
        EXPECT_NE(debugLog.find("Replaced " + at(file.relative) + ": it belonged to user 65534"), std::string::npos)
            << debugLog;
    }
    EXPECT_EQ(readText(at("app/bin/tool")), kScript);
    EXPECT_EQ(readText(at("app/etc/data.txt")), "the product's data\n");

    // The registered uninstall command starts a file of root's.
    const std::string command =
        registryValue("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Owned", "UninstallString");
    const std::string program =
        command.rfind('"', 0) == 0 ? command.substr(1, command.find('"', 1) - 1) : command.substr(0, command.find(' '));
    struct stat registered{};
    ASSERT_EQ(::stat(program.c_str(), &registered), 0) << command;
    EXPECT_EQ(registered.st_uid, 0u) << command;
    EXPECT_EQ(registered.st_mode & 022, 0u) << command;
    EXPECT_EQ(readText(program), uninstaller) << command;

    // The uninstallation gives the saved file back as it was.
    ASSERT_EQ(runOwnerCommand(command + " -gui=0 -auto", state.root() + "/uninstall.out", &said), 0) << said;
    EXPECT_EQ(readText(at("app/etc/conf.txt")), "the other user's configuration\n") << said;
    struct stat confAfter{};
    ASSERT_EQ(::lstat(at("app/etc/conf.txt").c_str(), &confAfter), 0);
    EXPECT_EQ(confAfter.st_uid, kNobody);
    EXPECT_EQ(confAfter.st_gid, kNobody);
    EXPECT_EQ(confAfter.st_mode & 07777, 0640u);
    EXPECT_EQ(confAfter.st_mtim.tv_sec, confBefore.st_mtim.tv_sec);
    EXPECT_EQ(confAfter.st_mtim.tv_nsec, confBefore.st_mtim.tv_nsec);
}

}  // namespace
