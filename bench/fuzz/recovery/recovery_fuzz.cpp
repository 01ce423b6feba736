// Fuzzes the recovery of an interrupted run: what a killed installation or
// uninstallation left (the action log with its in-progress mark, its
// protected copy, the unfinished backup file the mark names, the folders
// noted for a journal not yet written) is read by the next run of the
// product and rolled back or finished, as root. Every one of those files
// lies where another user may have changed it between the two runs, or
// where a killed run left it half written.
//
// The input: one byte of flags (1 the protected log, 2 the installed log,
// 4 the backup file, 8 the noted folders are present), then those four
// texts split by the line "--part--". The seeds are what real killed runs
// left (the kill tests write them with NORDA_KILL_JOURNALS set); their
// sandbox is "/tmp/norda-test-000000/sandbox", which is where this
// target's product lives too.
//
// The recovery deletes and restores what the logs name, so the target first
// shuts itself into a fresh folder (fuzz_scratch.h); without root it only
// reads the marks and never undoes anything.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/fuzz_scratch.h"
#include "bench/support/quiet_installer.h"
#include "installer/core/installer.h"
#include "installer/core/protected_copy.h"
#include "tools/package-writer/package_writer.h"

namespace {

constexpr char kRoot[] = "/tmp/norda-test-000000";
constexpr char kProduct[] = "Demo";
constexpr std::string_view kPart = "\n--part--\n";

bool confined = false;
std::string packagePath;

// The kill tests' product: the same paths, so that their journals name it.
std::string description() {
    const std::string sandbox = std::string(kRoot) + "/sandbox";
    return "<NordaGroupInstallation><ProductDesc><Fullname>Demo</Fullname><Title>Demo</Title>"
           "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc><DefValues/>"
           "<Installation><Uninstall><InstallLogFile>" + sandbox + "/app/uninstall/install.log</InstallLogFile>"
           "<InstallBackupFile>" + sandbox + "/app/uninstall/backup.bin</InstallBackupFile>"
           "<UninstallXmlFile>" + sandbox + "/app/uninstall/install.xml</UninstallXmlFile>"
           "<UninstallCmd>" + sandbox + "/app/uninstall/installer</UninstallCmd></Uninstall></Installation>"
           "<FileSet Name=\"main\"><FN Alias=\"install.xml\" Dest=\"" + sandbox + "/app/uninstall\">install.xml</FN>"
           "</FileSet><UninstallWildcards><Files Dest=\"" + sandbox + "/app/uninstall\">*</Files></UninstallWildcards>"
           "<Dialogs/></NordaGroupInstallation>";
}

bool writeFile(const std::string& path, std::string_view content, mode_t mode) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    std::fclose(file);
    ::chmod(path.c_str(), mode);
    return ok;
}

// The backup path the in-progress mark names, when it lies in the protected
// folder of this product (anything else is left for the recovery to refuse).
std::string markedBackup(std::string_view log) {
    const size_t mark = log.find("JOURNAL\t");
    if (mark == std::string_view::npos) return {};
    const size_t kind = log.find('\t', mark + 8);
    if (kind == std::string_view::npos) return {};
    const size_t end = log.find_first_of("\r\n", kind + 1);
    std::string path(log.substr(kind + 1, end == std::string_view::npos ? std::string_view::npos : end - kind - 1));
    const std::string folder = std::filesystem::path(protected_copy::pathOf(kProduct, protected_copy::Kind::Log))
                                   .parent_path()
                                   .string();
    if (path.size() <= folder.size() + 1 || path.compare(0, folder.size() + 1, folder + "/") != 0) return {};
    if (path.find("/..") != std::string::npos || path.find('/', folder.size() + 1) != std::string::npos) return {};
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzz_scratch::Confinement folder = fuzz_scratch::makeFolder("norda-fuzz-recovery", {"tmp"}, true);
    confined = folder.confined;
    if (!confined) return 0;
    ::mkdir(kRoot, 0700);
    ::mkdir((std::string(kRoot) + "/state").c_str(), 0700);
    ::mkdir((std::string(kRoot) + "/tmp").c_str(), 0700);
    ::setenv("NORDA_INSTALLER_PLATFORM_DIR", (std::string(kRoot) + "/state").c_str(), 1);
    ::setenv("TMPDIR", (std::string(kRoot) + "/tmp").c_str(), 1);
    ::setenv("HOME", "/", 1);
    pkgwriter::PackageLayout layout;
    const std::string xml = description();
    layout.blob1.files.push_back({"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
    pkgwriter::Bytes bytes;
    std::string error;
    packagePath = "/setup.bin";
    if (!pkgwriter::buildPackage(layout, &bytes, &error) || !pkgwriter::writeFile(packagePath, bytes)) {
        std::fprintf(stderr, "fuzz_recovery: cannot write the package: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || !confined) return 0;
    const unsigned flags = data[0];
    std::vector<std::string_view> parts;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    while (parts.size() < 3) {
        const size_t at = rest.find(kPart);
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kPart.size());
    }
    parts.push_back(rest);
    parts.resize(4);

    // What the last input left goes; the stores stay (as on a machine).
    std::error_code ignored;
    const std::string sandbox = std::string(kRoot) + "/sandbox";
    std::filesystem::remove_all(sandbox, ignored);
    std::filesystem::remove_all(std::string(kRoot) + "/state/protected", ignored);
    std::filesystem::remove_all(std::string(kRoot) + "/state/locks", ignored);
    std::filesystem::create_directories(sandbox + "/app/uninstall", ignored);
    std::filesystem::create_directories(sandbox + "/app/etc", ignored);
    writeFile(sandbox + "/app/etc/conf.txt", "the user's own configuration\n", 0644);

    QuietInstaller installer(true);
    installer.elevated = 1;
    ErrorChain err;
    installer.initVariables(err, "HostInstallation", nullptr);
    if (installer.init(err, packagePath.c_str(), 0, 0) || installer.loadRemainingPackageData(err)) return 0;

    if (flags & 1) {
        // Without its folder the copy is not written; the recovery then
        // goes by the installed log, which an input may hold as well.
        if (protected_copy::makeFolder(kProduct).failed()) return 0;
        writeFile(protected_copy::pathOf(kProduct, protected_copy::Kind::Log), parts[0], 0600);
    }
    if (flags & 2) writeFile(sandbox + "/app/uninstall/install.log", parts[1], 0644);
    if (flags & 4) {
        const std::string backup = markedBackup(flags & 1 ? parts[0] : parts[1]);
        if (!backup.empty()) writeFile(backup, parts[2], 0600);
    }
    if (flags & 8) {
        const std::string pending = installer.pendingFoldersPath();
        if (!pending.empty()) writeFile(pending, parts[3], 0600);
    }
    installer.recoverInterruptedRun(nullptr);
    installer.closeActionLog();
    return 0;
}
