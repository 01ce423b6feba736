// Bringing an installer into use: binding it to its package or to an action
// log, reading the installation description, and the fixed order in which
// every description-dependent part is read (product, disk-space tracking,
// file sets, theme, dialogs, control and excluded variables, previous
// installations, default values).
//
// The order matters: the file sets must see the tracked destination
// variables, the previous installation's values must be in place before the
// default values are read (which only fill what is still unset), and the
// control roles set here steer the dialogs that follow.
#include "installer/core/installer.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "common/file_utils.h"
#include "common/memory.h"
#include "common/paths.h"
#include "installer/core/action_log.h"
#include "installer/core/installer_ui.h"
#include "platform/file_owner.h"
#include "platform/heap_reuse.h"
#include "platform/process.h"
#include "platform/program_wait.h"

namespace {

constexpr const char* kInitOrigin = "Installer::init";
constexpr const char* kParseOrigin = "Installer::unpackAndParseXML";
// The parse checks of a packaged description; the description saved for an
// uninstallation is read without them, as it was accepted when installing.
constexpr int kPackagedParseFlags = xmlcheck::All;
constexpr int kSavedParseFlags = 0;
constexpr int64_t kLargestDescription = int64_t(2147483647);

bool isTrailingBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// What an installation keeps in memory grows with its description: the
// parsed description, the file table and the plans of the run's batches
// take a few times the description's bytes. They are made present at once
// (platform/heap_reuse.h) instead of a trap per fresh page, and what the
// parse frees stays for the run that follows it.
void keepMemoryForTheRun(int64_t descriptionBytes) {
    constexpr int64_t kEveryRun = int64_t(1) << 20;
    constexpr int64_t kPerDescriptionByte = 6;
    if (descriptionBytes < 0 || descriptionBytes > (int64_t(1) << 30)) return;
    platform::keepFreedMemoryForReuse(std::size_t(kEveryRun + descriptionBytes * kPerDescriptionByte));
}

bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Where a comment that opens at `at` ("<!--") ends, as the parser reads it:
// after the first '>' that follows exactly two dashes; npos when it never
// ends.
size_t commentEnd(std::string_view text, size_t at) {
    int dashes = 0;
    for (size_t p = at + 4; p < text.size(); ++p) {
        if (text[p] == '-' && dashes < 2) {
            ++dashes;
        } else if (text[p] == '>' && dashes == 2) {
            return p + 1;
        } else {
            dashes = 0;
        }
    }
    return std::string_view::npos;
}

// Where the opening tag "<NAME" at `at` ends (after its first '>', as the
// parser ends every tag), with a name byte not following NAME; npos when
// `at` holds no such tag. *selfClosing when it ends in "/>".
size_t tagEnd(std::string_view text, size_t at, std::string_view name, bool* selfClosing) {
    if (!startsWith(text, at, name)) return std::string_view::npos;
    const size_t after = at + name.size();
    if (after >= text.size()) return std::string_view::npos;
    const char next = text[after];
    if (next != '>' && next != '/' && next != ' ' && !(next >= 9 && next <= 13)) return std::string_view::npos;
    const size_t gt = text.find('>', after);
    if (gt == std::string_view::npos || text.find('<', after) < gt) return std::string_view::npos;
    *selfClosing = text[gt - 1] == '/';
    return gt + 1;
}

// The saved description without the packaged files' entries (the FN
// elements of every FileSet), for an uninstallation in the console: it
// installs no file and shows no packaged document, and a description of
// tens of thousands of files was most of what its start parsed. A FileSet
// keeps its own element and attributes. Only a file set that holds nothing
// but FN elements, comments and blanks is emptied, and only when every one
// is read as the parser reads it; otherwise the text is kept whole (false).
bool withoutFileEntries(std::string_view text, std::string* out) {
    constexpr std::string_view kOpen = "<FileSet", kClose = "</FileSet>", kEntry = "<FN", kEntryClose = "</FN>";
    out->clear();
    size_t copied = 0;
    for (size_t at = 0; (at = text.find('<', at)) != std::string_view::npos;) {
        if (startsWith(text, at, "<!--")) {
            at = commentEnd(text, at);
            if (at == std::string_view::npos) break;
            continue;
        }
        bool selfClosing = false;
        const size_t contentStart = tagEnd(text, at, kOpen, &selfClosing);
        if (contentStart == std::string_view::npos || selfClosing) {
            ++at;
            continue;
        }
        size_t p = contentStart;
        for (;;) {
            while (p < text.size() && (text[p] == ' ' || (text[p] >= 9 && text[p] <= 13))) ++p;
            if (p >= text.size() || text[p] != '<') return false;
            if (startsWith(text, p, kClose)) break;
            if (startsWith(text, p, "<!--")) {
                p = commentEnd(text, p);
                if (p == std::string_view::npos) return false;
                continue;
            }
            const size_t entryEnd = tagEnd(text, p, kEntry, &selfClosing);
            if (entryEnd == std::string_view::npos) return false;
            p = entryEnd;
            if (selfClosing) continue;
            p = text.find('<', p);
            if (p == std::string_view::npos || !startsWith(text, p, kEntryClose)) return false;
            p += kEntryClose.size();
        }
        out->append(text.substr(copied, contentStart - copied));
        copied = p;
        at = p + kClose.size();
    }
    out->append(text.substr(copied));
    return true;
}

}  // namespace

ErrorChain& Installer::init(ErrorChain& err, const char* path, int32_t offset, uint8_t flags) {
    ErrorChain::release(err);
    modeFlags = flags;
    // A handle of an earlier binding is not kept open behind the new one.
    if (actionLogFile) {
        std::fclose(actionLogFile);
        actionLogFile = nullptr;
    }
    if (!path || !*path) return newError(err, kInitOrigin, -1, "No installation file given.");
    // A cut path would name another file; the package path is also where
    // embedded installations are read from.
    if (std::strlen(path) >= size_t(kPathSize)) {
        return newError(err, kInitOrigin, -1, "The installation file path is too long (%zu bytes).", std::strlen(path));
    }

    if (flags & InstallerMode::Uninstall) {
        // The uninstaller does what the log says: a log others could have
        // written (or a link, FIFO or device in its place) is not used.
        actionLogFile = openTrustedLog(err, path);
        if (!actionLogFile)
            return wrapError(err, err, kInitOrigin, -1, "Failed to open the uninstallation log file: %s", path);
        return err;
    }

    copyBounded(packageFile, path, kPathSize);
    packageOffset = offset;
    const uint32_t loadFlags = (flags & InstallerMode::LoadFiles)
                                   ? DecompressManager::LoadBlob1 | DecompressManager::LoadBlob2
                                   : DecompressManager::LoadBlob1;
    if (decompressManager.init(err, path, int64_t(offset), loadFlags)) {
        // A package that cannot be opened is said once, first, with its
        // path and the system's reason (the one record that holds both):
        // nothing was decompressed.
        if (decompressManager.packageUnreadable()) {
            const std::string line = err.newest()->text;
            return newError(err, kInitOrigin, -1, "%s", line.c_str());
        }
        return wrapError(err, err, kInitOrigin, -1, "Failed to initialize decompression.");
    }
    return unpackAndParseXML(err);
}

ErrorChain& Installer::unpackAndParseXML(ErrorChain& err) {
    ErrorChain::release(err);
    if (document.count() > 0) return err;

    char* content = nullptr;
    int64_t size = 0;
    int parseFlags = kPackagedParseFlags;
    bool fromSaved = false;
    // The saved description is seen where it lies, and only what the run
    // parses of it is copied.
    platform::TrustedFileView savedView;
    std::string_view savedText;
    std::string shorter;
    if (actionLogFile) {
        log("Reading installation file name from action log");
        if (std::fseek(actionLogFile, 0, SEEK_SET) != 0) {
            const int code = errno;
            RefString text = errnoText(code);
            return newError(err, kParseOrigin, code, "Failed to seek 0 offset from action file: %s", text.c_str());
        }
        char name[kPathSize];
        errno = 0;
        if (!std::fgets(name, sizeof name, actionLogFile)) {
            // An empty log is no error of the C runtime; it still names
            // nothing.
            const int code = errno ? errno : -1;
            RefString text = errnoText(errno);
            return newError(err, kParseOrigin, code, "Could not obtain XML file name from action log: %s",
                            text.c_str());
        }
        size_t length = std::strlen(name);
        // A name the line buffer cut would be another file's name.
        if (length == sizeof name - 1 && name[length - 1] != '\n' && std::fgetc(actionLogFile) != EOF) {
            return newError(err, kParseOrigin, -1,
                            "Could not obtain XML file name from action log: the name is longer than %d bytes",
                            int(sizeof name - 1));
        }
        while (length > 0 && isTrailingBlank(name[length - 1])) name[--length] = 0;
        log("Reading installation file");
        // The saved description says what runs before the uninstallation:
        // it must be as trustworthy as the log that names it.
        const std::string description = protectedOr(protected_copy::Kind::Description, name);
        if (viewTrustedLog(err, description.c_str(), savedView, "installation file",
                           ActionLogFormat::kMaxDescriptionBytes))
            return err;
        // The text ends at its first NUL, as a stream read of it would.
        savedText = savedView.bytes();
        savedText = savedText.substr(0, std::min(savedText.size(), savedText.find('\0')));
        // In the console, an uninstallation reads nothing of the packaged
        // files' entries (the wizard's pages may show an installed
        // document or icon by its alias).
        if (!graphical && withoutFileEntries(savedText, &shorter)) savedText = shorter;
        size = int64_t(savedText.size());
        fromSaved = true;
        parseFlags = kSavedParseFlags;
    } else {
        log("Decompressing installation file");
        AliasData data;
        FileRecordEntry described;
        ErrorChain unknown;
        if (!decompressManager.getFileInfo(unknown, "install.xml", described)) keepMemoryForTheRun(described.contentSize);
        if (decompressFile(err, "install.xml", data, nullptr)) return err;
        content = data.data;
        size = data.size;
    }

    log("Parsing installation file");
    auto release = [&] {
        if (fromSaved) {
            savedView.reset();
            shorter.clear();
            savedText = {};
        } else {
            delete[] content;
        }
        content = nullptr;
    };
    if (size > kLargestDescription) {
        release();
        return newError(err, kParseOrigin, -1, "Installation file too big for parsing. (size: %lld)", (long long)size);
    }
    // The packaged description ends with a NUL; the text ends at the first
    // NUL, as a stream read of it would.
    if (fromSaved)
        document.ParseText(err, savedText.data(), savedText.size(), -1, parseFlags);
    else
        document.ParseText(err, content, content ? std::strlen(content) : 0, -1, parseFlags);
    release();
    if (err) {
        // A half-parsed description must not count as read: the next call
        // would take it for the whole one.
        document.nodes.clear();
        return wrapError(err, err, kParseOrigin, -1, "Failed parsing the installation file!");
    }
    return err;
}

ErrorChain& Installer::loadRemainingPackageData(ErrorChain& err) {
    return decompressManager.init(err, nullptr, 0, DecompressManager::LoadBlob2 | DecompressManager::LoadInstallations);
}

int Installer::readProductDesc() { return document.FindNode("ProductDesc", -1) >= 0 ? 0 : -1; }

int Installer::parseFontWeight(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "Normal") == 0) return 1;
    if (std::strcmp(text, "Light") == 0) return 2;
    if (std::strcmp(text, "Bold") == 0) return 3;
    return 0;
}

void Installer::setControlVariable(int role, const char* value) {
    const char* name = getControlVariableName(role);
    if (name && *name) variables.setValue(name, value);
}

int Installer::initialize(InstallerUI* ui) {
    ErrorChain err;
    if (unpackAndParseXML(err)) {
        RefString text = err.toString();
        log("ERROR: Failed parsing the XML installation file: %s", text.c_str());
        // A failure must never read as success; an uninstallation whose log
        // names no readable description fails as a run (shown, exit -1),
        // with the reason on the person's screen, not only in this log.
        if (hasActionLog()) {
            loadRefusal = err.newest() ? err.newest()->text : "the installation file could not be read";
            return -1;
        }
        return err.code() != 0 ? err.code() : -1;
    }

    if (hasActionLog()) {
        noteRegisteredLogDifference(ui);
        log("Reading previous installation variables");
        if (const int result = readOpenLogVariables()) return result;
    }

    log("Getting product description");
    if (readProductDesc() == -1) return -1;

    log("Getting information about the disk space evaluation");
    if (const int info = document.FindNode("DiskSpaceInfo", -1); info >= 0) {
        for (int track = document.FindChild(info, "Track", -1); track >= 0;
             track = document.FindChild(info, "Track", track)) {
            if (const char* name = document[track].text; name && *name) diskSpaceEvaluator.addTrackedVariable(name);
        }
    }

    log("Getting file sets");
    if (readFileSets() != 0) return -1;
    if (refuseUnrecordableTexts() != 0) return -1;

    const bool graphicalUi = ui ? ui->isGraphical() != 0 : graphical != 0;
    if (graphicalUi) {
        log("Getting GUI colour theme info");
        readColourTheme();
    }
    if (readUIConfiguration() != 0) return -1;

    log("Getting UI dialogs");
    if (readDialogs(hasActionLog()) != 0) {
        log("ERROR: Getting dialogs info. Aborting!");
        return -1;
    }

    log("Getting control variables names");
    if (readControlVariableNames() != 0) {
        log("WARNING: There are no control variable names provided in the installation xml!");
    }
    readExcludedVariables();

    if (graphicalUi) {
        log("Initializing GUI colour theme");
        if (themeEnabled) {
            for (DialogDescriptor& dialog : dialogs) initColourTheme(dialog);
            initColourTheme(exitConfirmationDialog);
        } else {
            for (const DialogDescriptor& dialog : dialogs) {
                if (dialog.background != kColourUnset || dialog.foreground != kColourUnset) {
                    themeEnabled = 1;
                    break;
                }
            }
        }
    }

    // One run per product from here to the registration; a run of it that
    // was killed is undone before the previous installations are looked for.
    // A stop request taken so far (reading the package, before the window)
    // ends the run here, before it waits for or changes anything.
    char product[512] = {};
    if (!hasActionLog() && getFullname(product, sizeof product) == 0 && product[0] &&
        endedForStopBeforeChanges(product))
        return -1;
    if (!lockProduct(ui)) {
        if (!productLockFailure.empty()) loadRefusal = productLockFailure;
        return -1;
    }
    if (!hasActionLog() && !recoverInterruptedRun(ui)) return -1;
    if (const int signal = platform::stopRequestSignal(); signal != 0 && recoveredInterruptedRun) {
        // Stopped while it recovered: the killed run is undone, and this
        // one ends before it changes anything of its own.
        const std::string line = "Stopped by " + platform::signalText(signal) +
                                 ": the run ends before it changes anything; an interrupted run it found was rolled back";
        log("%s", line.c_str());
        requestEnding = line;
        requestExitCode = -1;
        runEndedByRequest = true;
        return -1;
    } else if (!hasActionLog() && endedForStopBeforeChanges(product)) {
        // Right after the lock, nothing found to recover: nothing changed.
        return -1;
    }

    // An empty setting does not switch the checks off; a condition that is
    // false or cannot be evaluated does.
    RefString check = getGlobalSetting("PreviousInstallationCheck");
    const bool checkPrevious = check.isNull() || check.empty() || evaluateCondition(check.c_str()) >= 1;
    if (checkPrevious) {
        const int count = countMakerInstallations();
        log("NordaGroup installations found: %d", count);
        char digits[16];
        formatBounded(digits, sizeof digits, "%d", count);
        setControlVariable(InstallationsCountRole, digits);
        const char* cleanupRole = getControlVariableName(CleanupLogFileRole);
        if (count > 0 && cleanupRole && *cleanupRole) {
            RefString path = InstallsCleanupLog::getPath();
            if (!path.empty() && pathExists(path.c_str()) && !isDirectory(path.c_str()))
                setControlVariable(CleanupLogFileRole, path.c_str());
        }

        log("Checking for previous and legacy installations for this product");
        findLegacyApplications(hasActionLog());
        if (previousInstallationType != 0 || legacyApplicationCount > 0) setControlVariable(ShouldUninstallRole, "1");
        if (previousInstallationType != 0) {
            log("Initializing previous install's variable values from log");
            try {
                readPreviousLogVariables(nullptr);
            } catch (const GenericError& e) {
                log("%s", e.message());
            }
        }
    }

    log("Initializing default values");
    if (loadConfigurationFile() != 0) {
        log("ERROR: Parsing XML Default values (This may indicate wrong configuration file format)");
        return -1;
    }

    if (checkPrevious) {
        findPreviousInstallation(hasActionLog());
        if (legacyApplicationCount > 0 || legacyLogCount > 0) setControlVariable(LegacyInstallationRole, "1");
        if (previousInstallationType != 0) {
            char digit[16];
            formatBounded(digit, sizeof digit, "%d", previousInstallationType);
            setControlVariable(PreviousInstallationRole, digit);
            setControlVariable(ShouldUninstallRole, "1");
        }
        findExternalLegacyApplications();
    }
    return 0;
}
