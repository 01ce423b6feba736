// The packaged files of the description: the file sets read into the
// installer's tables (which the install run walks and the disk-space account
// sums), the packaged-file accessors of the front ends (content by alias,
// installed path by alias), the paths the run writes below a folder the
// person chooses, the global settings and the splash screen.
#include "installer/core/installer.h"

#include <cstring>
#include <map>

#include "common/failure_reason.h"
#include "common/paths.h"
#include "common/text_utils.h"
#include "installer/core/action_log.h"
#include "installer/core/installer_ui.h"

namespace {

constexpr const char* kGlobalSettingsPath = "NordaGroupInstallation/Installation/GlobalSettings/";
constexpr const char* kSplashScreenPath = "NordaGroupInstallation/Installation/SplashScreen";
// The largest size a file record keeps; a larger packaged file is marked
// with it rather than wrapped to a wrong size.
constexpr int64_t kLargestRecordedSize = 0x7FFFFFFF;

// A text into a char[N] field keeps at most N - 2 characters.
template <size_t N>
void copyField(char (&field)[N], const char* text) {
    copyBounded(field, text, int(N) - 1);
}

bool equalsNoCase(const char* a, const char* b, size_t length) {
    if (std::strlen(b) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The part after the last separator of either kind; the whole text when
// there is none.
const char* afterLastSeparator(const char* text) {
    const char* name = text;
    for (const char* p = text; *p; ++p)
        if (isPathSeparator(*p)) name = p + 1;
    return name;
}

// The attributes of a file entry (FN) the file table reads, found in one
// pass over the element's attributes instead of one search for each name:
// as PXML::GetAttribute finds them, by name ignoring case, the last of a
// name counting (its value may be null).
struct FileEntryAttributes {
    enum Name { Alias, Log, Dest, Condition, ExpandVarsInFile, OkIfMissing, BackupExisting, Executable, StripExeExt, kNames };
    const char* value[kNames] = {};
    bool present[kNames] = {};

    explicit FileEntryAttributes(const PXMLNode& node) {
        static constexpr const char* kNamed[kNames] = {
            "Alias", "Log", "Dest", "Condition", "ExpandVarsInFile", "OkIfMissing", "BackupExisting", "Executable",
            "StripExeExt"};
        if (!node.attributes) return;
        const PXMLAttributes& list = *node.attributes;
        for (int32_t i = list.count() - 1; i >= 0; --i) {
            const char* name = list[i].name;
            if (!name) continue;
            const size_t length = std::strlen(name);
            for (int which = 0; which < kNames; ++which) {
                if (present[which] || !equalsNoCase(name, kNamed[which], length)) continue;
                present[which] = true;
                value[which] = list[i].value;
                break;
            }
        }
    }
    const char* operator[](Name name) const { return value[name]; }
};

}  // namespace

int Installer::parseUninstallFlags(const char* text) {
    if (!text || !*text) return 1;
    int flags = 0;
    for (const char* part = text; *part;) {
        const char* end = std::strchr(part, ';');
        const size_t length = end ? size_t(end - part) : std::strlen(part);
        if (length > 0) {
            if (equalsNoCase(part, "None", length)) return 0;
            if (equalsNoCase(part, "Uninstall", length))
                flags |= 1;
            else if (equalsNoCase(part, "Cleanup", length))
                flags |= 2;
        }
        if (!end) break;
        part = end + 1;
    }
    return flags;
}

int Installer::readFileSets() {
    const bool lookUpSizes = !isUninstallation();
    for (int set = document.FindNode("FileSet", -1); set >= 0; set = document.FindNode("FileSet", set)) {
        const char* name = document.GetAttribute(set, "Name");
        if (!name) continue;
        FileSetDescriptor fileSet;
        std::memset(&fileSet, 0, sizeof fileSet);
        copyField(fileSet.name, name);
        copyField(fileSet.desc, document.GetAttribute(set, "Desc"));
        copyField(fileSet.condition, document.GetAttribute(set, "Condition"));
        if (!fileSets.append(fileSet)) {
            log("ERROR: Out of memory reading the file set %s", name);
            continue;
        }
        const int setIndex = fileSets.count - 1;
        ErrorChain ignored;
        diskSpaceEvaluator.addFileSet(ignored, fileSets[setIndex]);

        // Room for the set's entries at once: grown a doubling at a time, a
        // table of tens of thousands of files copies itself over and over
        // into fresh memory. (Without the room it grows as before.)
        int32_t children = 0;
        for (int node = set + 1; node < document.count(); ++node) children += document[node].parent == set ? 1 : 0;
        (void)files.reserve(children);

        // Last to first: the install run walks the table from its end.
        for (int node = document.count() - 1; node > set; --node) {
            const PXMLNode& fn = document[node];
            if (fn.parent != set || !fn.name || std::strcmp(fn.name, "FN") != 0 || !fn.text || !*fn.text) continue;
            FileDescriptor file;
            file.fileSetIndex = setIndex;
            const FileEntryAttributes attributes(fn);
            const char* alias = attributes[FileEntryAttributes::Alias];
            // The packaged alias of a file named by its path: the path
            // without its separators and drive colons.
            char derived[FileDescriptor::kAliasLimit];
            if (!alias) {
                int length = 0;
                for (const char* p = fn.text; *p && length < int(sizeof derived) - 2; ++p)
                    if (*p != '/' && *p != ':' && *p != '\\') derived[length++] = *p;
                derived[length] = 0;
                alias = derived;
            }
            // A file the logs record must have a name (and, when it needs no
            // expansion, a destination) that their lines can carry: refused
            // here, before anything is installed. An expanded destination
            // is checked by the run before its file is written.
            const int logFlags = parseUninstallFlags(attributes[FileEntryAttributes::Log]);
            const char* destText = attributes[FileEntryAttributes::Dest];
            const char* fault = logFlags && lookUpSizes ? logFieldFault(afterLastSeparator(fn.text)) : nullptr;
            if (!fault && logFlags && lookUpSizes && destText && !std::strchr(destText, '[')) fault = logFieldFault(destText);
            if (fault) {
                loadRefusal =
                    shownText(std::string("The packaged file \"") + fn.text + "\" cannot be recorded in the logs: " + fault);
                log("ERROR: %s", loadRefusal.c_str());
                return -1;
            }
            // A destination longer than the record keeps is refused, never
            // cut: a cut one names another folder.
            if (const size_t length = destText ? std::strlen(destText) : 0;
                lookUpSizes && length > FileDescriptor::kDestLimit - 2) {
                loadRefusal = shownText(std::string("The packaged file \"") + fn.text + "\" has a destination of " +
                                        std::to_string(length) + " bytes; it may have at most " +
                                        std::to_string(FileDescriptor::kDestLimit - 2) + ".");
                log("ERROR: %s", loadRefusal.c_str());
                return -1;
            }
            file.name = fileTexts.keep(afterLastSeparator(fn.text), FileDescriptor::kNameLimit);
            file.dest = fileTexts.keep(destText, FileDescriptor::kDestLimit);
            file.alias = fileTexts.keep(alias, FileDescriptor::kAliasLimit);
            file.condition = fileTexts.keep(attributes[FileEntryAttributes::Condition], FileDescriptor::kConditionLimit);
            if (!file.name || !file.dest || !file.alias || !file.condition) {
                log("ERROR: Out of memory reading the file %s", alias);
                continue;
            }

            if (lookUpSizes) {
                ErrorChain err;
                FileRecordEntry entry;
                if (decompressManager.getFileInfo(err, file.alias, entry)) {
                    RefString text = err.toString();
                    log("ERROR: Could not find info for file: %s", text.c_str());
                } else if (entry.contentSize > kLargestRecordedSize - 1) {
                    log("WARNING: Unsupported file size encountered with alias %s", file.alias);
                    file.size = int32_t(kLargestRecordedSize);
                } else {
                    file.size = int32_t(entry.contentSize);
                }
            }

            file.expandVarsInFile = attributes[FileEntryAttributes::ExpandVarsInFile] ? 1 : 0;
            file.okIfMissing = attributes[FileEntryAttributes::OkIfMissing] ? 1 : 0;
            file.backupExisting = attributes[FileEntryAttributes::BackupExisting] ? 1 : 0;
            if (attributes[FileEntryAttributes::Executable]) {
                file.executable = 1;
                if (const char* strip = attributes[FileEntryAttributes::StripExeExt])
                    file.stripExeExt = evaluateCondition(strip) != 0 ? 1 : 0;
            }
            file.logFlags = uint8_t(logFlags);

            if (!files.append(file)) {
                log("ERROR: Out of memory reading the file %s", file.alias);
                continue;
            }
            diskSpaceEvaluator.addFile(files[files.count - 1], setIndex);
        }
    }
    return 0;
}

ErrorChain& Installer::GetAliasData(ErrorChain& err, const char* alias, AliasData& data) {
    ErrorChain::release(err);
    if (!alias) return newError(err, "Installer::GetAliasData", -1, "No alias given.");
    if (const char* slash = std::strchr(alias, '/'); slash && slash != alias && slash[1]) {
        RefString prefix;
        prefix.assign(alias, size_t(slash - alias));
        for (Installer* child : embeddedInstallers) {
            if (child && !child->alias.isNull() && std::strcmp(child->alias.c_str(), prefix.c_str()) == 0)
                return child->decompressFile(err, slash + 1, data, nullptr);
        }
    }
    return decompressFile(err, alias, data, nullptr);
}

int Installer::getAliasDestination(const char* alias, char* buffer, int size) {
    if (!alias || !buffer || size < 1) return -1;
    int match = -1;
    for (int set = document.FindNode("FileSet", -1); set >= 0 && match < 0; set = document.FindNode("FileSet", set)) {
        Table<int> children;
        document.GetChildren(set, children);
        for (int child : children) {
            const char* childAlias = document.GetAttribute(child, "Alias");
            if (childAlias && std::strcmp(childAlias, alias) == 0) {
                match = child;
                break;
            }
        }
    }
    if (match < 0) return -1;
    const char* dest = document.GetAttribute(match, "Dest");
    const char* text = document[match].text;
    if (!dest || !text) return -1;

    // A path that does not fit is refused, never cut: a cut path names
    // another file.
    char path[kPathSize];
    if (expandText(dest, path, sizeof path) > int(sizeof path)) return -1;
    const char* name = text;
    for (const char* p = text; *p; ++p)
        if (isPathSeparator(*p)) name = p;
    const size_t used = std::strlen(path);
    if (used + 1 + std::strlen(name) >= sizeof path) return -1;
    path[used] = '/';
    std::strcpy(path + used + 1, name);
    setSeparators(path, '/');
    if (std::strlen(path) >= size_t(size)) return -1;
    std::strcpy(buffer, path);
    return -1;
}

std::vector<PathUnderFolder> Installer::pathsWrittenUnder(const char* variable) const {
    std::vector<PathUnderFolder> paths;
    if (!variable || !*variable) return paths;
    const std::string reference = std::string("[") + variable + "]";
    // One entry a folder text: the longest name written there decides.
    std::map<std::string, std::string> longest;
    auto note = [&](const std::string& folder, const std::string& name) {
        if (folder.find(reference) == std::string::npos) return;
        std::string& kept = longest[folder];
        if (name.size() > kept.size()) kept = name;
    };
    // Every file of the package, whatever its condition: the condition may
    // still change on a later page.
    for (const FileDescriptor& file : files) note(file.dest ? file.dest : "", file.name ? file.name : "");
    // The uninstallation's own files, which the run writes too.
    for (const char* element : {"InstallLogFile", "InstallBackupFile", "UninstallXmlFile", "UninstallCmd"}) {
        const std::string path = std::string("NordaGroupInstallation/Installation/Uninstall/") + element;
        const char* text = documentText(path.c_str());
        if (!text || !*text) continue;
        const std::string whole = text;
        const size_t separator = whole.find_last_of("/\\");
        if (separator == std::string::npos) continue;
        note(whole.substr(0, separator), whole.substr(separator + 1));
    }
    for (auto& [folder, name] : longest) paths.push_back({folder, std::move(name)});
    return paths;
}

RefString Installer::getGlobalSetting(const char* name) const {
    RefString value;
    if (!name || !*name) return value;
    RefString path = RefString::concat(kGlobalSettingsPath, name);
    const int node = document.FindPathFrom(path.c_str(), -1, nullptr);
    if (node < 0) return value;
    value.assign(document[node].text ? document[node].text : "");
    return value;
}

void Installer::readSplashScreen(InstallerUI* ui) {
    const int node = document.FindPathFrom(kSplashScreenPath, -1, nullptr);
    if (node < 0 || !ui || !ui->isGraphical()) return;
    const char* alias = document[node].text ? document[node].text : "";
    AliasData data;
    ErrorChain err;
    decompressFile(err, alias, data, nullptr);
    if (err || data.size < 1) {
        log("WARNING: SplashScreen specified but splash image data was not found or is empty: alias=%s, size=%lld",
            alias, (long long)data.size);
        delete[] data.data;
        return;
    }
    const int width = parseIntLoose(document.GetAttribute(node, "width"));
    const int height = parseIntLoose(document.GetAttribute(node, "height"));
    if (width < 1 || height < 1) {
        log("WARNING: SplashScreen dimensions are invalid or not specified.");
    } else {
        ImageData image;
        image.size = data.size;
        image.bytes = reinterpret_cast<const uint8_t*>(data.data);
        ui->showSplashScreen(&image, width, height);
    }
    delete[] data.data;
}
