/*
 * Builds a package and a tar.gz from one set of generated files, then times install and uninstall
 * runs against tar and rm on the same tree. runCase calls makeCase once and then, round after
 * round, timeRun and timeTools, which swap order between even and odd rounds. The paths that
 * makeCase hands out tie the steps together: the package's destinations lie below base / "out", so
 * the timed runs must use that same folder. Install and uninstall run in child processes, which
 * report back through an exit status, so process-wide switches set there do not reach later runs.
 */
#include "bench/installer_windows/install_case.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/run_folder.h"
#include "platform/state_dir.h"
#include "installer/windows/wini.h"
#include "tests/platform/temp_state.h"
#include "tools/package-writer/package_writer.h"
#include "bench/installer_windows/lifecycle_bench.h"

namespace bench {

namespace fs = std::filesystem;

int installOnce(const std::string& packagePath, bool skipSyncs) {
    // Set on both values, so the switch does not depend on what an earlier call in the same
    // process left.
    platform::faults::skipSyncs(skipSyncs);
    // Declared before the Wini object, so it is destroyed after it and the guard covers the
    // object's whole life.
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    // An answer file given (an empty one, beside the package): without one
    // the run writes its answers beside the program, here the benchmark in
    // the build tree, on the disk, with its syncs, which no tmpfs case
    // should time (the registered case runs a copy of the program in the
    // work folder for the same reason).
    const std::string answers = (fs::path(packagePath).parent_path() / "answers.xml").string();
    wini.setConfigFilePath(answers.c_str());
    ErrorChain err;
    // The rest of the package is loaded only when init reported no error; a true result from
    // either call means failure, with the details in err.
    if (wini.init(err, packagePath.c_str(), 0, InstallerMode::LoadFiles) || wini.loadRemainingPackageData(err)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    if (wini.initialize(nullptr) != 0) return 1;
    if (wini.install(nullptr) != 0) return 1;
    // The run ends as the program's does: the post-installation step marks
    // the action log complete (without it the uninstallation would treat
    // the installation as interrupted).
    return wini.postInstall(nullptr) == 0 ? 0 : 1;
}

// Undoes the run whose action log is given: the log takes the place that the package has in
// installOnce. That log must come from a run that got through its post-installation step.
int uninstallOnce(const std::string& logPath) {
    platform::RunFolderGuard runFolder;
    Wini wini(0, 0, 0, true);
    ErrorChain err;
    if (wini.init(err, logPath.c_str(), 0, InstallerMode::Uninstall)) {
        std::fprintf(stderr, "%s\n", err.toString().c_str());
        return 1;
    }
    // This step reports failure by throwing, unlike the calls around it; the catch turns a
    // GenericError into the status 1 that timeRun checks.
    try {
        wini.initUninstall(nullptr, nullptr);
    } catch (const GenericError& error) {
        std::fprintf(stderr, "%s\n", error.message());
        return 1;
    }
    return wini.uninstall(nullptr, nullptr) == 0 ? 0 : 1;
}

std::vector<int> pinnedProcessors() {
    const char* chosen = std::getenv("BENCH_PIN");
    std::vector<int> processors;
    // An unset, empty or unparsable BENCH_PIN falls through to the default below.
    if (chosen && *chosen && parseProcessors(chosen, &processors)) return processors;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // The count is held between 1 and 3: 8 processors online give 0, 1, 2, two give 0, 1, and
    // sysconf's -1 on failure still gives processor 0.
    for (int cpu = 0; cpu < std::min(3L, std::max(1L, online)); ++cpu) processors.push_back(cpu);
    return processors;
}

// Joins with commas and no trailing one: {0, 1, 2} becomes "0,1,2", and an empty list becomes an
// empty string.
std::string processorList(const std::vector<int>& processors) {
    std::string text;
    for (const int cpu : processors) {
        if (!text.empty()) text += ',';
        text += std::to_string(cpu);
    }
    return text;
}

namespace {

// BENCH_SKIP_SYNCS=1 in the environment: each case also times installs
// without syncs, and the small cases print that ratio beside the real one.
bool timeWithoutSyncs() {
    // Only the first character decides: "1" and "yes" switch the extra runs on, while unset,
    // empty, "0" and "01" leave them off.
    const char* value = std::getenv("BENCH_SKIP_SYNCS");
    return value && *value && *value != '0';
}

}  // namespace

bool makeCase(const fs::path& base, const Shape& shape, std::string* packagePathOut, std::string* archiveOut,
              std::string* logPathOut) {
    // Whatever stood in base is deleted first, so base must be a folder that belongs to the
    // benchmark alone.
    fs::remove_all(base);
    const fs::path source = base / "source";
    const fs::path out = base / "out";
    fs::create_directories(source);
    fs::create_directories(base / "state");
    fs::permissions(base / "state", fs::perms::owner_all);
    // Set in this process and before the settings are written, so the child processes of the later
    // runs inherit the same state directory.
    setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);
    // Every well-known folder (the machine-wide cleanup log's among them)
    // lies in the work folder too: a run writes nothing outside it.
    if (platform::setSettings(TempState::sandboxFolderSettings((base / "folders").string())) != 0) return false;

    const std::string packagePath = (base / "package.bin").string();
    const std::string archive = (base / "files.tgz").string();
    // The same string goes into the package's InstallLogFile below, which is how uninstallOnce
    // later finds the log that the install wrote.
    const std::string logPath = (out / "uninstall" / "install.log").string();
    *packagePathOut = packagePath;
    *archiveOut = archive;
    *logPathOut = logPath;
    // The package is built in a child, so the buffers holding all the file contents go away with
    // it. Nothing but the written files and the status comes back, which is why the paths are
    // settled before.
    const Measure made = inChild([&] {
        const std::string uninstallFolder = (out / "uninstall").string();
        std::string xml = "<NordaGroupInstallation><ProductDesc><Fullname>Bench</Fullname>"
                          "<MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>"
                          "<DefValues/><Installation><Uninstall><InstallLogFile>" +
                          logPath + "</InstallLogFile><InstallBackupFile>" + (out / "uninstall" / "backup.bin").string() +
                          "</InstallBackupFile><UninstallXmlFile>" + (out / "uninstall" / "install.xml").string() +
                          "</UninstallXmlFile>" +
                          (shape.registered ? "<UninstallCmd>" + uninstallFolder + "/installer</UninstallCmd>" : "") +
                          "</Uninstall></Installation><FileSet Name=\"all\">"
                          "<FN Alias=\"install.xml\" Dest=\"" +
                          uninstallFolder + "\">install.xml</FN>";
        pkgwriter::PackageLayout pkg;
        if (shape.registered) {
            xml += "<FN Alias=\"uninstaller\" Dest=\"" + uninstallFolder + "\" Executable=\"1\">installer</FN>";
            pkgwriter::PackageFile program{"uninstaller", {}, {}, {}};
            if (!pkgwriter::readFile(installerProgram(), &program.content)) return 1;
            pkg.blob2.files.push_back(std::move(program));
        }
        // A stripe count of 0 means a plain blob, but the layout still gets 1 as its count; 4
        // gives a solid blob of 4 stripes.
        pkg.blob2.solid = shape.stripes > 0;
        pkg.blob2.stripes = shape.stripes > 0 ? shape.stripes : 1;
        for (int i = 0; i < shape.files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%05d.%s", i, shape.text(i) ? "txt" : "bin");
            // Integer division groups the files: with perFolder 100, files 0 to 99 go to d0 and
            // file 250 to d2. File 0 is in d0 whatever perFolder is, and timeRun relies on that.
            const std::string folder = std::string("d").append(std::to_string(i / shape.perFolder));
            pkgwriter::PackageFile file{name, content(shape.size(i), uint64_t(i), shape.text(i)), {}, {}};
            fs::create_directories(source / folder);
            // The same bytes go to the source tree for tar and into the package, so both sides
            // write equal content under equal relative paths.
            if (!pkgwriter::writeFile((source / folder / name).string(), file.content)) return 1;
            pkg.blob2.files.push_back(std::move(file));
            xml += std::string("<FN Alias=\"") + name + "\" Dest=\"" + (out / folder).string() + "\">" + name + "</FN>";
        }
        xml += "</FileSet><UninstallWildcards><Files Dest=\"" + uninstallFolder + "\">*</Files></UninstallWildcards>";
        // The pages of an unattended run: the install run, the
        // registration, the post-installation step; the removal and the
        // registration's.
        xml += shape.registered ? "<Dialogs><Welcome/><CopyProgress/><RegisterApplication Special=\"AutoNext\"/>"
                                  "<PostInstall Special=\"AutoNext\"/><Finish Special=\"Finish\"/></Dialogs>"
                                  "<UninstallDialogs><Welcome/><CopyProgress/>"
                                  "<UnregisterApplication Special=\"AutoNext\"/><Finish Special=\"Finish\"/>"
                                  "</UninstallDialogs>"
                                : "<Dialogs/>";
        xml += "</NordaGroupInstallation>";
        // The finished description goes in last, and into blob1, because it names the files that
        // the loop has just put into blob2.
        pkg.blob1.files.push_back(pkgwriter::PackageFile{"install.xml", pkgwriter::Bytes(xml.begin(), xml.end()), {}, {}});
        pkgwriter::Bytes package;
        std::string error;
        if (!pkgwriter::buildPackage(pkg, &package, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return pkgwriter::writeFile(packagePath, package) ? 0 : 1;
    });
    if (made.status != 0 || shell("tar -czf " + archive + " -C " + source.string() + " .").status != 0) return false;
    // Removed only once tar has packed it; from here on the files exist just in the package and
    // the archive.
    fs::remove_all(source);
    // The install runs' answer file (installOnce).
    if (!pkgwriter::writeFile((base / "answers.xml").string(), pkgwriter::Bytes{'<', 'D', 'e', 'f', 'V', 'a', 'l', 'u', 'e', 's', '/', '>'}))
        return false;
    std::printf("%d files, package %.1f MiB, tar.gz %.1f MiB\n", shape.files,
                double(fs::file_size(packagePath)) / (1 << 20), double(fs::file_size(archive)) / (1 << 20));
    return true;
}

bool timeTools(const std::string& archive, const fs::path& out, Outcome* outcome, const char* extract) {
    fs::remove_all(out);
    fs::create_directories(out);
    // Writes out what earlier steps left dirty, so that this work is not charged to the tool being
    // timed. The same holds for the other sync calls before a measurement.
    sync();
    const Measure tar = run({{{"tar", extract, archive, "-C", out.string()}, {}}});
    if (tar.status != 0) return false;
    outcome->tar.add(tar);
    sync();
    const Measure rm = run({{{"rm", "-rf", out.string()}, {}}});
    if (rm.status != 0) return false;
    outcome->rm.add(rm);
    return true;
}

// Installs into an emptied folder and then uninstalls from the log of that very install, so the
// two cannot be swapped. The first failure ends it, and series added before then keep their
// entries.
bool timeRun(const std::string& packagePath, const std::string& logPath, const fs::path& out, Outcome* outcome) {
    fs::remove_all(out);
    sync();
    const Measure in = inChild([&] { return installOnce(packagePath); });
    if (in.status != 0) {
        std::fprintf(stderr, "the install run failed\n");
        return false;
    }
    outcome->install.add(in);
    sync();
    const Measure un = inChild([&] { return uninstallOnce(logPath); });
    // The exit status alone is not enough: a d0 folder still present shows that installed files
    // stayed behind.
    if (un.status != 0 || fs::exists(out / "d0")) {
        std::fprintf(stderr, "the uninstallation failed\n");
        return false;
    }
    outcome->uninstall.add(un);
    if (timeWithoutSyncs()) {
        fs::remove_all(out);
        sync();
        // The switch is set inside the child, so the uninstallation after it and the next round's
        // install sync as usual.
        const Measure bare = inChild([&] { return installOnce(packagePath, true); });
        if (bare.status != 0) {
            std::fprintf(stderr, "the install run without syncs failed\n");
            return false;
        }
        outcome->unsynced.add(bare);
        sync();
        // Cleans up after the extra install and is left out of the series, so uninstall keeps one
        // entry for each timed pair.
        if (inChild([&] { return uninstallOnce(logPath); }).status != 0) return false;
    }
    return true;
}

// An early return leaves ok false, with the series holding what was gathered until then.
Outcome runCase(const fs::path& base, const Shape& shape, int runs, bool pinnedToo) {
    Outcome outcome;
    std::string packagePath, archive, logPath;
    if (!makeCase(base, shape, &packagePath, &archive, &logPath)) return outcome;
    const fs::path out = base / "out";
    for (int i = 0; i < runs; ++i) {
        // Round 0 runs the installer first, round 1 the tools, round 2 the installer again, so a
        // drift in the machine's load does not always fall on the same side.
        if (i % 2 == 1 && !timeTools(archive, out, &outcome)) return outcome;
        if (!timeRun(packagePath, logPath, out, &outcome)) return outcome;
        if (i % 2 == 0 && !timeTools(archive, out, &outcome)) return outcome;
        if (!pinnedToo) continue;
        // A separate outcome keeps pinned times out of the unpinned series, and a pair that fails
        // half way is not merged.
        Outcome pinned;
        pinnedTo() = pinnedProcessors();
        const bool done = i % 2 ? timeTools(archive, out, &pinned) && timeRun(packagePath, logPath, out, &pinned)
                                : timeRun(packagePath, logPath, out, &pinned) && timeTools(archive, out, &pinned);
        // Cleared before the result is looked at, since the setting is shared and would otherwise
        // pin the unpinned runs that follow.
        pinnedTo().clear();
        if (!done) return outcome;
        outcome.pinnedInstall.addAll(pinned.install);
        outcome.pinnedTar.addAll(pinned.tar);
    }
    // Reached only when all rounds succeeded; after a failure the work folder stays on disk.
    fs::remove_all(base);
    outcome.ok = true;
    return outcome;
}

}  // namespace bench
