// What a saved previous installation holds of the system outside its
// files: the registry keys and values it made or set, its environment
// variables, INI values, firewall exceptions and the shortcut store's
// entries for its shortcuts.
//
// Its action log names each of them, but cannot give them back: a
// registry value's record holds no data, an environment or INI record
// holds what was there before the installation (or "********" for a
// secret), and none holds what the product or its user changed since. So
// before the integrated uninstallation removes them, each one the log
// names is read from the system as it is then, and written to a file of
// the run beside the backup of the files (in the run's private folder,
// 0600, synced before the uninstallation starts). A revert, once the
// failed installation is undone, reads that file and puts each one back
// as it was; the restored action log then undoes them again at the
// product's next uninstallation.
//
// The file's lines: a kind, then TAB-separated fields, texts written as
// lower-case hex ("-" for an empty one), so that any byte fits:
//   KEY root path                       a registry key (made again)
//   VALUE root path name type data      a registry value (also an
//                                       environment variable)
//   INI file section key value next     an INI value; next: the key after
//                                       it in its section, "-" for none
//   FWAPP path name enabled             a program's firewall exception
//   FWPORT port protocol name enabled   a port's firewall exception
//   SHORTCUT kind path target description arguments folder icon runas
//   MODIFIED path content               a file the installation modified
//                                       (lines inserted): its whole text
//   TIMES path aS aNs mS mNs            the access and modification times
//                                       (seconds, nanoseconds) of a file
//                                       above (an INI file, a modified
//                                       file), given back once it is
//                                       written again
//   OWNER path owner group mode         the owner, group and permission
//                                       bits of such a file, given back
//                                       with its times (a file the revert
//                                       wrote afresh would be root's 0644)
// A reader passes over a kind it does not know, so a file with TIMES lines
// is read by a run that knows none (its files come back with new times),
// and one without them by a run that does; the writer writes only times
// the reader takes (nanoseconds below a second).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/failure_reason.h"
#include "common/ini_files.h"
#include "installer/core/action_log.h"
#include "installer/core/installer.h"
#include "installer/core/installer_ui.h"
#include "installer/core/placed_file.h"
#include "installer/core/registry_key_path.h"
#include "installer/core/registry_value_source.h"
#include "platform/file_owner.h"
#include "platform/file_replace.h"
#include "platform/filesystem.h"
#include "platform/firewall.h"
#include "platform/registry.h"
#include "platform/safe_path.h"
#include "platform/shortcuts.h"
#include "platform/trusted_file.h"

namespace reg = platform::registry;
namespace fw = platform::firewall;

namespace {

// More than any product's own keys and settings: a record that would make
// the saved state larger (a key that grew a vast tree of others) fails the
// saving, and the previous installation is then left in place.
constexpr size_t kMaxSavedStateBytes = size_t(64) << 20;

// Where the persistent environment lives (the machine's for an
// administrator, else the user's): the keys the environment operations
// change.
constexpr const char* kMachineEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr const char* kUserEnvironmentKey = "Environment";

std::string hex(const std::string& text) { return hexField(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }

bool unhex(std::string_view field, std::string& out) {
    std::vector<uint8_t> bytes;
    if (!parseHexField(field, bytes)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// Key paths are split as the uninstallation splits them.
std::vector<std::string> keyComponents(const std::string& path) { return registry_key_path::components(path); }
std::string joinKey(const std::vector<std::string>& parts, size_t n) { return registry_key_path::join(parts, n); }

// The saved state as it is written: lines, and whether it stayed within
// its bound.
class StateText {
public:
    void line(const std::vector<std::string>& fields) {
        std::string text;
        for (const std::string& field : fields) {
            if (!text.empty()) text += '\t';
            text += field;
        }
        text += '\n';
        if (text_.size() + text.size() > kMaxSavedStateBytes) {
            overflow_ = true;
            return;
        }
        text_ += text;
    }
    const std::string& text() const { return text_; }
    bool overflow() const { return overflow_; }
    // Something to save would not fit, or could not be read; the first
    // reason given is the one the run reports.
    void refuse(const std::string& why) {
        overflow_ = true;
        if (reason_.empty()) reason_ = why;
    }
    std::string reason() const { return reason_.empty() ? "too much" : reason_; }

private:
    std::string text_;
    std::string reason_;
    bool overflow_ = false;
};

void saveValue(StateText& out, reg::Root root, const std::string& path, const std::string& name, reg::ValueType type,
               const std::vector<uint8_t>& data) {
    out.line({"VALUE", std::to_string(uint32_t(root)), hex(path), hex(name), std::to_string(uint32_t(type)),
              hexField(data.data(), data.size())});
}

// A key and everything below it, as it is now (nothing when it is gone).
void saveKeyTree(StateText& out, reg::Root root, const std::string& path) {
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(root), path, reg::access::Read, &key) != platform::err::Success) return;
    std::vector<reg::TreeKey> tree;
    const bool read = reg::readTree(key, &tree) == platform::err::Success;
    reg::closeKey(key);
    if (!read) return;
    for (const reg::TreeKey& below : tree) {
        const std::string full = below.path.empty() ? path : path + "\\" + below.path;
        out.line({"KEY", std::to_string(uint32_t(root)), hex(full)});
        for (const reg::TreeValue& value : below.values) saveValue(out, root, full, value.name, value.type, value.data);
    }
}

// One value as it is now (nothing when it is not there).
void saveOneValue(StateText& out, reg::Root root, const std::string& path, const std::string& name) {
    reg::KeyHandle* key = nullptr;
    if (reg::openKey(reg::rootKey(root), path, reg::access::Read, &key) != platform::err::Success) return;
    reg::ValueType type{};
    std::vector<uint8_t> data;
    const bool present = reg::queryValue(key, name, &type, &data) == platform::err::Success;
    reg::closeKey(key);
    if (present) saveValue(out, root, path, name, type, data);
}

// The INI value as it is now, with the key that follows it in its section
// (so that it goes back where it stood).
void saveIniValue(StateText& out, const std::string& file, const std::string& section, const std::string& key) {
    if (file.empty() || key.empty()) return;
    IniLines lines;
    platform::ErrorCode why = platform::err::Success;
    if (!lines.load(file.c_str(), &why)) {
        // A file too large to hold (a vast or sparse one put there) fails
        // the saving, before anything of it is read: its value could not be
        // given back. Anything else at the name holds no value to save.
        if (why == platform::err::FileTooLarge || why == platform::err::NotEnoughMemory)
            out.refuse(withReason("the INI file " + file + " cannot be read", why));
        return;
    }
    if (lines.count() == 0) return;
    size_t longest = 0;
    for (int i = 0; i < lines.count(); ++i) longest = std::max(longest, lines.length(i));
    std::vector<char> value(longest + 2);
    if (readIniLines(lines, section.c_str(), key.c_str(), nullptr, value.data(), int(value.size())) <= 0) return;
    // The names are parts of the lines: their bytes, each with its NUL (a
    // product of the line count and the longest line could be vast).
    size_t total = 2;
    for (int i = 0; i < lines.count(); ++i) total += lines.length(i) + 1;
    std::vector<char> names(total);
    const int size = readIniLines(lines, section.c_str(), nullptr, nullptr, names.data(), int(names.size()));
    std::string next;
    bool found = false;
    for (int at = 0; at < size && names[size_t(at)];) {
        const std::string name(names.data() + at);
        if (found) {
            next = name;
            break;
        }
        found = name == key;
        at += int(name.size()) + 1;
    }
    out.line({"INI", hex(file), hex(section), hex(key), hex(value.data()), hex(next)});
}

int protocolOf(const std::string& name) {
    if (name == "TCP") return fw::kProtocolTcp;
    if (name == "UDP") return fw::kProtocolUdp;
    return 0;
}

std::string protocolName(int protocol) {
    if (protocol == fw::kProtocolTcp) return "TCP";
    if (protocol == fw::kProtocolUdp) return "UDP";
    return "protocol " + std::to_string(protocol);
}

void saveFirewall(StateText& out, const std::vector<std::string>& fields) {
    if (fields.size() >= 2 && fields[0] == "APP") {
        fw::ApplicationRule rule;
        if (fw::findApplication(fields[1], &rule) == platform::err::Success)
            out.line({"FWAPP", hex(rule.imagePath), hex(rule.name), rule.enabled ? "1" : "0"});
    } else if (fields.size() >= 3 && fields[0] == "PORT") {
        const int port = std::atoi(fields[1].c_str());
        size_t start = 0;
        const std::string& protocols = fields[2];
        while (start <= protocols.size()) {
            size_t end = protocols.find(';', start);
            if (end == std::string::npos) end = protocols.size();
            const int protocol = protocolOf(protocols.substr(start, end - start));
            fw::PortRule rule;
            if (protocol && fw::findPort(port, protocol, &rule) == platform::err::Success)
                out.line({"FWPORT", std::to_string(rule.port), std::to_string(rule.protocol), hex(rule.name),
                          rule.enabled ? "1" : "0"});
            start = end + 1;
        }
    }
}

void saveShortcut(StateText& out, const std::string& path, const std::vector<platform::shortcuts::Shortcut>& listed) {
    for (const platform::shortcuts::Shortcut& s : listed) {
        if (s.path != path) continue;
        out.line({"SHORTCUT", std::to_string(int(s.kind)), hex(s.path), hex(s.target), hex(s.description),
                  hex(s.arguments), hex(s.workingFolder), hex(s.icon), s.runAsAdministrator ? "1" : "0"});
        return;
    }
}

// The whole text of a file the installation modified, as it is now: the
// lines it inserted, and whatever its user changed since (nothing when it
// is gone or is no plain file: a FIFO is never waited on). A text that
// would pass the saved state's bound makes the saving fail.
void saveModifiedFile(StateText& out, const std::string& path, std::set<std::string>& saved) {
    if (path.empty() || path[0] != '/' || !saved.insert(path).second) return;
    // Reached as the modification reached it (a link at the name followed
    // only when the link rule trusts it); written as hex, so at most half
    // the bound.
    std::string text;
    const platform::ErrorCode code = platform::readRegularFile(path.c_str(), kMaxSavedStateBytes / 2, &text);
    if (code == platform::err::FileTooLarge)
        out.refuse(withReason("the modified file " + path + " cannot be read", code));
    if (code == platform::err::Success) out.line({"MODIFIED", hex(path), hex(text)});
}

// Times a TIMES line can carry, as its reader takes them.
bool restorableTimes(const platform::FileAttributes& a) {
    return a.hasTimes && a.accessNanoseconds >= 0 && a.accessNanoseconds < 1000000000 && a.modifyNanoseconds >= 0 &&
           a.modifyNanoseconds < 1000000000;
}

// The file at `path` as the INI writer and the modification reach it (a
// link at the name followed only when the link rule trusts it), opened
// for reading without waiting on a FIFO; FileNotFound and the like when
// there is no regular file.
platform::ErrorCode openReachedFile(const std::string& path, platform::FileHandle* out) {
    platform::SafePath at;
    if (const platform::ErrorCode code = at.open(path.c_str(), platform::LeafLinks::FollowTrusted); code.failed())
        return code;
    return at.openForRead(out);
}

// The times of a file the state names, once per path (nothing when there
// is no regular file at it).
void saveFileTimes(StateText& out, const std::string& path, std::set<std::string>& timed) {
    if (path.empty() || path[0] != '/' || !timed.insert(path).second) return;
    platform::FileHandle file = platform::kInvalidFile;
    if (openReachedFile(path, &file).failed()) return;
    platform::FileAttributes a;
    const bool read = platform::handleAttributes(file, &a) == platform::err::Success;
    // Only read through here: a failed close loses nothing.
    (void)platform::closeFile(file);
    if (!read || !restorableTimes(a)) return;
    out.line({"TIMES", hex(path), std::to_string(a.accessSeconds), std::to_string(a.accessNanoseconds),
              std::to_string(a.modifySeconds), std::to_string(a.modifyNanoseconds)});
    out.line({"OWNER", hex(path), std::to_string(a.ownership.owner), std::to_string(a.ownership.group),
              std::to_string(a.ownership.mode & 07777)});
}

// A decimal field of a TIMES or OWNER line, whole and in range.
bool timeField(const std::string& field, int64_t low, int64_t high, int64_t* out) {
    int64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc() || stop != end || value < low || value > high) return false;
    *out = value;
    return true;
}

// Gives the file at `path` the saved times back, through the descriptor
// of the file that is there now. With `owner` (an OWNER line), its owner,
// group and mode too, but only on a file of the restoring user with no
// second name: the one the revert's writer made. Anything else at the name
// (another user's file, a hard link to one) is not given away or opened
// up; it keeps what its writer left it.
platform::ErrorCode restoreFileTimes(const std::string& path, const platform::FileAttributes& saved,
                                     const platform::FileOwnership* owner) {
    platform::FileHandle file = platform::kInvalidFile;
    if (const platform::ErrorCode code = openReachedFile(path, &file); code.failed()) return code;
    platform::FileAttributes now;
    platform::ErrorCode code = platform::handleAttributes(file, &now);
    if (!code.failed()) {
        now.accessSeconds = saved.accessSeconds;
        now.accessNanoseconds = saved.accessNanoseconds;
        now.modifySeconds = saved.modifySeconds;
        now.modifyNanoseconds = saved.modifyNanoseconds;
        if (owner && now.ownership.regular && now.ownership.names == 1 &&
            now.ownership.owner == platform::effectiveUserId()) {
            now.ownership.owner = owner->owner;
            now.ownership.group = owner->group;
            now.ownership.mode = owner->mode & 07777;
        }
        code = platform::setHandleAttributes(file, now);
    }
    // Its times are set through it already: a failed close loses nothing.
    (void)platform::closeFile(file);
    return code;
}

bool validRoot(uint32_t root) {
    return root == uint32_t(reg::Root::ClassesRoot) || root == uint32_t(reg::Root::CurrentUser) ||
           root == uint32_t(reg::Root::LocalMachine) || root == uint32_t(reg::Root::Users);
}

}  // namespace

bool Installer::saveSystemState(SavedInstallation& saved, const char* logCopy, std::string* failure,
                                DurableBatch* batch) {
    auto notSaved = [this, failure](const std::string& why) {
        log("ERROR: Could not save what the previous installation set outside its files (%s)", why.c_str());
        if (failure) *failure = why;
        return false;
    };
    // The run's own copy of the previous log, read as every file that lies
    // where someone else might have put something: never waited on.
    std::string refused;
    std::FILE* file = logCopy ? platform::openPlainStream(logCopy, ActionLogFormat::kMaxLogBytes, &refused) : nullptr;
    if (!file) {
        return notSaved(logCopy ? std::string("the saved action log ") + logCopy + " cannot be read: " + refused
                                : std::string("no copy of its action log was taken"));
    }
    StateText out;
    std::vector<platform::shortcuts::Shortcut> shortcuts;
    bool shortcutsListed = false;
    const reg::Root environmentRoot = isElevated() ? reg::Root::LocalMachine : reg::Root::CurrentUser;
    const char* environmentKey = isElevated() ? kMachineEnvironmentKey : kUserEnvironmentKey;
    std::set<std::string> modified;
    // The files the state rewrites when it is given back, whose times it
    // gives back after them.
    std::vector<std::string> rewritten;
    std::string line;
    bool overlong = false;
    while (readLogLine(file, line, &overlong)) {
        if (overlong) continue;
        trimLineEnd(line);
        const std::string entry = recordFields(line);
        const std::vector<std::string> parts = splitFields(entry);
        if (recordIs(line, "REGKEY")) {
            // The topmost key the installation made, with all below it.
            if (parts.size() != 3) continue;
            const int64_t root = getRegistryRootKey(parts[1].c_str());
            const std::vector<std::string> path = keyComponents(parts[2]);
            const long levels = std::strtol(parts[0].c_str(), nullptr, 10);
            if (root == kInvalidRegistryRoot || levels <= 0 || size_t(levels) > path.size()) continue;
            saveKeyTree(out, reg::Root(uint32_t(root)), joinKey(path, path.size() - size_t(levels) + 1));
        } else if (recordIs(line, "REGVAL")) {
            if (parts.size() != 2 && parts.size() != 3) continue;
            const int64_t root = getRegistryRootKey(parts[0].c_str());
            if (root == kInvalidRegistryRoot) continue;
            const std::vector<std::string> path = keyComponents(parts[1]);
            saveOneValue(out, reg::Root(uint32_t(root)), joinKey(path, path.size()),
                         parts.size() == 3 ? parts[2] : std::string());
        } else if (recordIs(line, "ENV")) {
            // CREATE, REPLACE or ADD, each with the variable's name.
            const std::vector<std::string>& fields = parts;
            if (fields.size() < 2 || fields[1].empty()) continue;
            if (fields[0].rfind("CREATE", 0) != 0 && fields[0].rfind("REPLACE", 0) != 0 &&
                fields[0].rfind("ADD", 0) != 0)
                continue;
            saveOneValue(out, environmentRoot, environmentKey, fields[1]);
        } else if (recordIs(line, "INI")) {
            // The section may be empty (the file's unnamed one).
            const std::vector<std::string>& fields = parts;
            if (fields.size() < 4) continue;
            if (fields[0].rfind("CREATE", 0) != 0 && fields[0].rfind("REPLACE", 0) != 0) continue;
            saveIniValue(out, fields[1], fields[2], fields[3]);
            rewritten.push_back(fields[1]);
        } else if (recordIs(line, "FIREWALL")) {
            saveFirewall(out, parts);
        } else if (recordIs(line, "SHORTCUT")) {
            if (parts.size() < 2 || parts[0] != "CREATE") continue;
            if (!shortcutsListed) {
                shortcutsListed = true;
                if (const platform::ErrorCode listed = platform::shortcuts::listShortcuts(&shortcuts);
                    listed.failed()) {
                    std::fclose(file);
                    return notSaved(withReason("the shortcut store could not be read", listed));
                }
            }
            saveShortcut(out, parts[1], shortcuts);
        } else if (recordIs(line, "MODIFYFILE")) {
            // ADDAFTER, the target, the source.
            if (parts.size() < 2) continue;
            saveModifiedFile(out, parts[1], modified);
            rewritten.push_back(parts[1]);
        }
    }
    std::set<std::string> timed;
    for (const std::string& path : rewritten) saveFileTimes(out, path, timed);
    const bool readWhole = std::ferror(file) == 0;
    std::fclose(file);
    if (!readWhole || out.overflow())
        return notSaved(out.overflow() ? out.reason()
                                       : std::string("the saved action log ") + logCopy + " could not be read whole");
    char path[kPathSize] = {};
    if (savedFileName(path, kPathSize, failure) != 0 || !path[0])
        return notSaved(failure && !failure->empty() ? *failure : std::string("no file could be made for it"));
    // Synced before the uninstallation changes anything: what it removes is
    // on disk first, as the backup of its files is (with `batch`, by the
    // saving's one sync before its list).
    PlacedFile state;
    if (batch) state.makeDurableWith(batch);
    platform::ErrorCode written = state.create(path);
    if (!written.failed()) written = state.write(out.text());
    if (!written.failed()) written = state.commit(0600);
    if (written.failed()) {
        // The state file was never put in place: what is left of it is named by nothing.
        (void)platform::deleteFile(path);
        return notSaved(withReason(std::string("the file ") + path + " could not be written", written));
    }
    saved.stateFile = path;
    return true;
}

bool Installer::restoreSystemState(const SavedInstallation& saved, InstallerUI* ui) {
    if (saved.stateFile.empty()) return true;
    std::string text;
    if (platform::readRegularFile(saved.stateFile.c_str(), kMaxSavedStateBytes, &text) != platform::err::Success) {
        log("ERROR: Could not read the saved state of the previous installation (%s)", saved.stateFile.c_str());
        return false;
    }
    bool ok = true;
    bool environment = false;
    // INI values go back last first: each is put before the key that
    // followed it, which is then back already.
    std::vector<std::vector<std::string>> ini;
    // The files' times go back last, once each file is written again.
    std::vector<std::pair<std::string, platform::FileAttributes>> times;
    std::map<std::string, platform::FileOwnership> owners;
    auto failed = [&](const std::string& what, platform::ErrorCode code = platform::err::Success) {
        log("ERROR: Could not restore %s", what.c_str());
        if (ui) ui->addDetail(withReason("FAILED to restore " + what, code).c_str(), false);
        ok = false;
    };
    // What the rollback's list said was removed (the later installation's
    // variable, INI values, firewall exceptions) is said again as it comes
    // back, so that the list ends with what the machine holds. Registry
    // values and the shortcut store's entries are said by neither.
    auto restored = [&](const std::string& what) {
        if (ui) ui->addDetail(shownText("Restore " + what).c_str(), false);
    };
    for (const std::string& line : splitLogLines(text)) {
        std::string trimmed = line;
        while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
        const std::vector<std::string> f = splitFields(trimmed);
        if (f.empty() || f[0].empty()) continue;
        if (f[0] == "KEY" && f.size() == 3) {
            std::string path;
            const uint32_t root = uint32_t(std::strtoul(f[1].c_str(), nullptr, 10));
            if (!validRoot(root) || !unhex(f[2], path) || path.empty()) continue;
            reg::KeyHandle* key = nullptr;
            if (reg::createKey(reg::rootKey(reg::Root(root)), path, reg::access::Write, &key) != platform::err::Success) {
                failed("the registry key " + path);
                continue;
            }
            reg::closeKey(key);
        } else if (f[0] == "VALUE" && f.size() == 6) {
            std::string path, name;
            std::vector<uint8_t> data;
            const uint32_t root = uint32_t(std::strtoul(f[1].c_str(), nullptr, 10));
            if (!validRoot(root) || !unhex(f[2], path) || !unhex(f[3], name) || !parseHexField(f[5], data)) continue;
            reg::KeyHandle* key = nullptr;
            platform::ErrorCode code =
                reg::createKey(reg::rootKey(reg::Root(root)), path, reg::access::Write, &key);
            if (code == platform::err::Success) {
                code = reg::setValue(key, name, reg::ValueType(uint32_t(std::strtoul(f[4].c_str(), nullptr, 10))),
                                     data.data(), data.size());
                reg::closeKey(key);
            }
            const bool variable = path == kMachineEnvironmentKey || path == kUserEnvironmentKey;
            if (code != platform::err::Success)
                failed(variable ? name : "the registry value " + path + "\\" + name, code);
            else if (variable)
                restored(name);
            environment = environment || variable;
        } else if (f[0] == "INI" && f.size() == 6) {
            ini.push_back(f);
        } else if (f[0] == "FWAPP" && f.size() == 4) {
            fw::ApplicationRule rule;
            if (!unhex(f[1], rule.imagePath) || !unhex(f[2], rule.name)) continue;
            rule.enabled = f[3] == "1";
            const platform::ErrorCode code = fw::addApplication(rule);
            // With the service stopped the uninstallation could not take
            // the exception away either.
            if (code != platform::err::Success && code != fw::ServiceNotActive)
                failed("application in the firewall: " + rule.imagePath, code);
            else if (code == platform::err::Success)
                restored("application in the firewall: " + rule.imagePath);
        } else if (f[0] == "FWPORT" && f.size() == 5) {
            fw::PortRule rule;
            if (!unhex(f[3], rule.name)) continue;
            rule.port = std::atoi(f[1].c_str());
            rule.protocol = std::atoi(f[2].c_str());
            rule.enabled = f[4] == "1";
            const platform::ErrorCode code = fw::addPort(rule);
            const std::string port = "port " + std::to_string(rule.port) + " (" + protocolName(rule.protocol) +
                                     ") in the firewall: " + rule.name;
            if (code != platform::err::Success && code != fw::ServiceNotActive)
                failed(port, code);
            else if (code == platform::err::Success)
                restored(port);
        } else if (f[0] == "SHORTCUT" && f.size() == 9) {
            platform::shortcuts::Shortcut s;
            s.kind = f[1] == "3" ? platform::shortcuts::Kind::Internet : platform::shortcuts::Kind::Link;
            if (!unhex(f[2], s.path) || !unhex(f[3], s.target) || !unhex(f[4], s.description) ||
                !unhex(f[5], s.arguments) || !unhex(f[6], s.workingFolder) || !unhex(f[7], s.icon))
                continue;
            s.runAsAdministrator = f[8] == "1";
            if (const platform::ErrorCode code = platform::shortcuts::recordShortcut(s); code.failed())
                failed("the shortcut entry " + s.path, code);
        } else if (f[0] == "TIMES" && f.size() == 6) {
            std::string path;
            platform::FileAttributes saved;
            saved.hasTimes = true;
            constexpr int64_t kNano = 999999999;
            if (!unhex(f[1], path) || path.empty() || path[0] != '/' ||
                !timeField(f[2], INT64_MIN, INT64_MAX, &saved.accessSeconds) ||
                !timeField(f[3], 0, kNano, &saved.accessNanoseconds) ||
                !timeField(f[4], INT64_MIN, INT64_MAX, &saved.modifySeconds) ||
                !timeField(f[5], 0, kNano, &saved.modifyNanoseconds))
                continue;
            times.emplace_back(path, saved);
        } else if (f[0] == "OWNER" && f.size() == 5) {
            std::string path;
            platform::FileOwnership owner;
            int64_t user = 0, group = 0, mode = 0;
            if (!unhex(f[1], path) || path.empty() || path[0] != '/' || !timeField(f[2], 0, UINT32_MAX, &user) ||
                !timeField(f[3], 0, UINT32_MAX, &group) || !timeField(f[4], 0, 07777, &mode))
                continue;
            owner.owner = uint32_t(user);
            owner.group = uint32_t(group);
            owner.mode = unsigned(mode);
            owners[path] = owner;
        } else if (f[0] == "MODIFIED" && f.size() == 3) {
            std::string path, content;
            if (!unhex(f[1], path) || path.empty() || path[0] != '/' || !unhex(f[2], content)) continue;
            // Written as the modification writes it: under the file's lock,
            // a new file renamed over the old, owner and mode kept.
            platform::removeStaleSiblings(path);
            platform::RewriteLock lock(path);
            platform::ReplaceOptions edit;
            edit.keepReplacedAttributes = true;
            const platform::ErrorCode code = lock.locked() ? platform::replaceFileAtPath(path, content, edit)
                                                           : platform::ErrorCode(platform::err::LockViolation);
            if (code.failed())
                failed(path, code);
            else
                restored(path);
        }
    }
    for (auto it = ini.rbegin(); it != ini.rend(); ++it) {
        std::string file, section, key, value, next;
        if (!unhex((*it)[1], file) || !unhex((*it)[2], section) || !unhex((*it)[3], key) || !unhex((*it)[4], value) ||
            !unhex((*it)[5], next))
            continue;
        // What a revert killed while it wrote this file left beside it.
        platform::removeStaleSiblings(file);
        // The key after it stands where it stood only when it is there.
        char probe[2] = {};
        const bool nextThere =
            !next.empty() && readIniValue(file.c_str(), section.c_str(), next.c_str(), nullptr, probe, sizeof probe) > 0;
        platform::ErrorCode code = platform::err::Success;
        if (::writeIniValue(file.c_str(), section.c_str(), key.c_str(), value.c_str(),
                            nextThere ? next.c_str() : nullptr, &code) != 1)
            failed("[" + section + "]/" + key + " in " + file, code);
        else
            restored("[" + section + "]/" + key + " in " + file);
    }
    for (const auto& [path, saved] : times) {
        const auto owner = owners.find(path);
        const platform::ErrorCode code =
            restoreFileTimes(path, saved, owner == owners.end() ? nullptr : &owner->second);
        // A file the restore did not write again (its values failed, or it
        // is gone) has its failure said already, or nothing to give back.
        if (code.failed() && code != platform::err::FileNotFound && code != platform::err::PathNotFound)
            failed("the times of " + path, code);
    }
    if (environment) broadcastEnvironmentChange();
    return ok;
}
