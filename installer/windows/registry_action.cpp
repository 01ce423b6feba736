#include "installer/windows/registry_action.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/failure_reason.h"
#include "common/log_console.h"
#include "common/paths.h"
#include "common/xml_document.h"
#include "installer/core/action_log.h"
#include "installer/core/installer_ui.h"
#include "installer/core/registry_value_source.h"

using platform::ErrorCode;
namespace err = platform::err;

namespace {

bool nameIs(const char* name, const char* wanted) {
    if (!name) return false;
    for (; *name && *wanted; ++name, ++wanted)
        if (std::tolower(static_cast<unsigned char>(*name)) != std::tolower(static_cast<unsigned char>(*wanted)))
            return false;
    return *name == *wanted;
}

// The longest key path and value name an action takes: longer ones are
// refused whole, never cut (a cut one names another key or value, which
// the change and its record would then name).
constexpr size_t kMaxKeyPathBytes = 1559;
constexpr size_t kMaxValueNameBytes = 1023;

// Why the record of a value being replaced (`record`, of a value of `bytes`
// bytes) cannot be read back whole; empty when it can.
std::string overlongOldValue(const std::string& record, size_t bytes) {
    const std::string overlong = ActionLogFormat::overlongRecordFault(record.size());
    return overlong.empty() ? overlong : "the value it replaces is " + std::to_string(bytes) + " bytes long, and " + overlong;
}

}  // namespace

void processRegistryAction(const PXML& document, int node, RegistryActionContext& context, InstallerUI* ui) {
    if (node < 0 || node >= document.count() || !nameIs(document[node].name, "Registry")) return;
    Table<int> children;
    document.GetChildren(node, children);
    auto expandIf = [&](bool expand, const char* text) {
        return expand && context.expand ? context.expand(text) : std::string(text);
    };
    for (int c = 0; c < children.count; ++c) {
        const int child = children.data[c];
        const PXMLNode& n = document[child];
        if (!n.attributes || n.attributes->count() == 0) continue;
        const char* place = document.GetAttribute(child, "Place");
        const char* rawPath = document.GetAttribute(child, "Path");
        const char* condition = document.GetAttribute(child, "Condition");
        if (!place || !rawPath) continue;
        if (condition && context.condition && !context.condition(condition)) continue;
        const char* expandText = document.GetAttribute(child, "Expand");
        const bool expand = expandText && (!context.condition || context.condition(expandText));
        const char* actionLog = document.GetAttribute(child, "ActionLog");
        const bool wantsRecord = !actionLog || !context.condition || context.condition(actionLog);
        const bool recordIt = (context.record || context.checkOnly) && wantsRecord;
        if (context.checkOnly && !(recordIt && nameIs(n.name, "AddValue"))) continue;
        // Key paths keep '\\' ('/' is read as one); runs are collapsed, so
        // the records name the key the way the store does.
        std::string path = expandIf(expand, rawPath);
        setSeparators(path.data(), '\\');
        path.resize(std::strlen(path.c_str()));
        const char* rawValue = document.GetAttribute(child, "Value");
        const std::string value = rawValue ? expandIf(expand, rawValue) : std::string();
        bool failed = false;

        // A key path or value name the action log could not carry would
        // split its record, and the uninstallation would act on another
        // key or none: refused before anything is written for it.
        const bool addsValue = nameIs(n.name, "AddValue");
        std::string fault;
        if (recordIt && (addsValue || nameIs(n.name, "AddKey"))) {
            // The place and the key path stand before other fields: an empty
            // one is refused as well.
            fault = recordFieldsFault({{"the place", place, true},
                                       {"the key path", path, true},
                                       {"the value name", addsValue ? std::string_view(value) : std::string_view()}});
        }
        // How a failure line names the key or value.
        const std::string what = (addsValue ? "value " : "key ") + std::string(place) + "\\" + path +
                                 (addsValue ? "\\" + value : "");
        const std::string tooLong =
            path.size() > kMaxKeyPathBytes
                ? "the key path is " + std::to_string(path.size()) + " bytes long; a key path may have at most " +
                      std::to_string(kMaxKeyPathBytes)
            : addsValue && value.size() > kMaxValueNameBytes
                ? "the value name is " + std::to_string(value.size()) + " bytes long; a value name may have at most " +
                      std::to_string(kMaxValueNameBytes)
                : std::string();
        if (context.checkOnly) {
            // What the value there now would make of its record; the
            // faults above are the write's to say.
            if (fault.empty() && tooLong.empty() && n.text && *n.text) {
                std::string overlong;
                const std::function<bool(int, const WinRegistryOperations::OldValue&)> look =
                    [&](int, const WinRegistryOperations::OldValue& previous) {
                        if (previous.existed)
                            overlong = overlongOldValue(
                                oldRegistryValueRecord({place, path, value, previous.type, previous.data}),
                                previous.data.size());
                        return false;
                    };
                const std::string data = expandIf(expand, n.text);
                int keys = 0;
                (void)WinRegistryOperations::setValue(place, path.c_str(), document.GetAttribute(child, "Type"),
                                                      value.c_str(), data.c_str(), &keys, nullptr, nullptr, &look,
                                                      nullptr);
                if (!overlong.empty())
                    context.failedWrites.push_back(
                        withReasonText(what, "the change cannot be recorded in the action log: " + overlong));
            }
            continue;
        }
        if (!tooLong.empty() && (addsValue || nameIs(n.name, "AddKey"))) {
            if (context.log)
                context.log->Printf("ERROR: Refusing to write the registry %s: %s", what.c_str(), tooLong.c_str());
            context.failedWrites.push_back(withReasonText(what, tooLong));
            failed = true;
        } else if (fault.empty() && wantsRecord && !context.unrecordable.empty() &&
                   (addsValue || nameIs(n.name, "AddKey"))) {
            // A change the log would take is never made without its record.
            if (context.log)
                context.log->Printf("ERROR: Refusing to write the registry %s: %s", what.c_str(),
                                    context.unrecordable.c_str());
            context.failedWrites.push_back(withReasonText(what, context.unrecordable));
            failed = true;
        } else if (!fault.empty()) {
            if (context.log)
                context.log->Printf("ERROR: Refusing to write the registry %s: it cannot be recorded in the "
                                    "action log (%s)",
                                    shownText(what).c_str(), fault.c_str());
            context.failedWrites.push_back(shownText(what + " (the change cannot be recorded in the action log: " + fault + ")"));
            failed = true;
        } else if (addsValue) {
            if (!n.text || !*n.text) {
                if (context.log) context.log->Printf("ERROR: No registry value supplied!");
                failed = true;
            } else {
                const std::string data = expand && context.expand ? context.expand(n.text) : std::string(n.text);
                int keysCreated = 0;
                WinRegistryOperations::OldValue old;
                // The records go to the log before the write: a run killed
                // in between leaves records whose undo finds nothing to do.
                bool recorded = false;
                platform::ErrorCode unrecorded = platform::err::Success;
                // Why the value it replaces cannot be recorded (a user's
                // value of megabytes): the write is refused before anything.
                std::string overlong;
                std::function<bool(int, const WinRegistryOperations::OldValue&)> beforeChange;
                if (recordIt && context.record) {
                    beforeChange = [&](int keysToCreate, const WinRegistryOperations::OldValue& previous) {
                        const std::string oldState =
                            previous.existed ? oldRegistryValueRecord({place, path, value, previous.type, previous.data})
                                             : std::string();
                        overlong = overlongOldValue(oldState, previous.data.size());
                        if (!overlong.empty()) return false;
                        if (keysToCreate > 0)
                            unrecorded = context.record("REGKEY\t" + std::to_string(keysToCreate) + "\t" + place + "\t" + path);
                        if (!unrecorded.failed() && previous.existed) unrecorded = context.record(oldState);
                        if (!unrecorded.failed())
                            unrecorded = context.record(std::string("REGVAL\t") + place + "\t" + path +
                                                        (value.empty() ? "" : "\t" + value));
                        recorded = !unrecorded.failed();
                        return recorded;
                    };
                }
                std::string storeFailure;
                int rc = WinRegistryOperations::setValue(place, path.c_str(), document.GetAttribute(child, "Type"),
                                                         value.c_str(), data.c_str(), &keysCreated, context.log, &old,
                                                         &beforeChange, &storeFailure);
                failed = rc != 0;
                if (failed) {
                    // The keys made for a value that was then not written
                    // are recorded nowhere: they go again at once. Its
                    // records stay: their undo finds the value not there,
                    // which is what it wants.
                    if (keysCreated > 0) WinRegistryOperations::deleteKey(place, path.c_str(), keysCreated);
                    context.failedWrites.push_back(withReasonText(
                        what,
                        rc > 0                ? (storeFailure.empty() ? systemReason(uint32_t(rc)) : storeFailure)
                        : !overlong.empty()   ? "the change cannot be recorded in the action log: " + overlong
                        : unrecorded.failed() ? "its record could not be written: " + systemReason(unrecorded)
                        : getRegistryRootKey(place) == kInvalidRegistryRoot ? "the root key is unknown"
                                                                            : "the change was not recorded"));
                } else if (!storeFailure.empty() && ui) {
                    // Found written after all, and recorded as written: the
                    // store's word is said, as a warning.
                    const std::string warning = "WARNING: The registry value " + std::string(place) + "\\" + path +
                                                "\\" + value + " is written, although its store reported: " +
                                                storeFailure;
                    ui->addDetail(warning.c_str(), true);
                }
                if (!failed && recordIt && !recorded) {
                    platform::ErrorCode e = platform::err::Success;
                    if (keysCreated > 0)
                        e = context.record("REGKEY\t" + std::to_string(keysCreated) + "\t" + place + "\t" + path);
                    if (!e.failed() && old.existed)
                        e = context.record(oldRegistryValueRecord({place, path, value, old.type, std::move(old.data)}));
                    if (!e.failed())
                        e = context.record(std::string("REGVAL\t") + place + "\t" + path + (value.empty() ? "" : "\t" + value));
                    if (e.failed()) {
                        context.failedWrites.push_back(withReasonText(what,
                                                                      "its record could not be written: " + systemReason(e)));
                        failed = true;
                    }
                }
            }
        } else if (nameIs(n.name, "AddKey")) {
            // The record goes to the log before the key is made, with the
            // levels that are missing: a refused record leaves the key
            // unmade, a run killed in between a record whose undo finds
            // nothing to delete.
            platform::ErrorCode unrecorded = platform::err::Success;
            int recordedLevels = 0;
            std::function<bool(int)> beforeChange;
            if (recordIt) {
                beforeChange = [&](int levels) {
                    unrecorded = context.record("REGKEY\t" + std::to_string(levels) + "\t" + place + "\t" + path);
                    if (!unrecorded.failed()) recordedLevels = levels;
                    return !unrecorded.failed();
                };
            }
            std::uint32_t refused = 0;
            const int created = WinRegistryOperations::createKey(place, path.c_str(), &refused, &beforeChange);
            failed = created < 1;
            if (unrecorded.failed()) {
                context.failedWrites.push_back(withReasonText(what,
                                                              "its record could not be written: " +
                                                                  systemReason(unrecorded)));
            } else if (recordIt && created > 0 && created != recordedLevels) {
                // Someone else made or took away a level in between: the
                // record names other levels than were made. The key goes
                // again rather than stand on a record that does not fit it.
                WinRegistryOperations::deleteKey(place, path.c_str(), created);
                context.failedWrites.push_back(withReasonText(what,
                                                              "its levels changed while it was made"));
                failed = true;
            } else if (refused) {
                context.failedWrites.push_back(withReasonText(what,
                                                              systemReason(refused)));
            } else if (getRegistryRootKey(place) == kInvalidRegistryRoot) {
                context.failedWrites.push_back(withReasonText(what, "the root key is unknown"));
            }
        } else if (nameIs(n.name, "RemoveValue")) {
            failed = WinRegistryOperations::deleteValue(place, path.c_str(), value.c_str()) != 0;
        } else if (nameIs(n.name, "RemoveKey")) {
            const char* count = document.GetAttribute(child, "KeyCount");
            int levels = count ? static_cast<int>(std::strtol(count, nullptr, 10)) : 1;
            failed = WinRegistryOperations::deleteKey(place, path.c_str(), levels) < 1;
        } else {
            if (context.log) context.log->Printf("ERROR: Usupported registry action \"%s\"", n.name ? n.name : "");
            failed = true;
        }
        const char* logText = document.GetAttribute(child, "Log");
        if (ui && logText) ui->addDetail(expandIf(expand, logText).substr(0, 1559).c_str(), false);
        if (failed && context.debugLevel >= 2 && context.log)
            context.log->Printf("ERROR: Registry action returned error result: %s (Place: %s|Path: %s|Value: %s)",
                                n.name ? n.name : "", place, path.c_str(), rawValue ? value.c_str() : "(null)");
    }
    if (ui) ui->addDetail(nullptr, true);
}
