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

// A record of the key levels a change makes, and of the value it writes:
// what the uninstallation takes away again.
std::string keysRecord(int levels, const char* place, const std::string& path) {
    return "REGKEY\t" + std::to_string(levels) + "\t" + place + "\t" + path;
}
std::string valueRecord(const char* place, const std::string& path, const std::string& value) {
    return std::string("REGVAL\t") + place + "\t" + path + (value.empty() ? "" : "\t" + value);
}

// One child of the Registry element as the steps read and carry it out.
struct RegistryChange {
    RegistryChange(const PXML& xml, int element, RegistryActionContext& run, InstallerUI* frontEnd)
        : document(xml), node(element), context(run), ui(frontEnd), name(xml[element].name) {}
    const char* attribute(const char* key) const { return document.GetAttribute(node, key); }
    // A text of the element, expanded when the element asks for it.
    std::string expanded(const char* text) const {
        return expand && context.expand ? context.expand(text) : std::string(text);
    }
    bool is(const char* kind) const { return nameIs(name, kind); }

    const PXML& document;
    int node;
    RegistryActionContext& context;
    InstallerUI* ui;
    const char* name;
    const char* place = nullptr;
    const char* rawValue = nullptr;
    bool expand = false;
    bool wantsRecord = false;  // its ActionLog condition holds
    bool recordIt = false;     // and a log takes (or a look checks) its records
    bool addsValue = false;
    bool addsKey = false;
    std::string path;   // '\\' between levels, runs collapsed
    std::string value;  // the value name
    std::string what;   // how a failure line names the key or value
    // Why its record could not carry a field, and why the key path or
    // value name is too long; empty when they are not.
    std::string fault;
    std::string tooLong;
    bool failed = false;
};

// Reads the child's attributes and conditions; false when it is passed
// over (no place or path, a condition that does not hold, or a look that
// checks only the values to be added and recorded).
bool readRegistryChange(RegistryChange& change) {
    RegistryActionContext& context = change.context;
    const PXMLNode& n = change.document[change.node];
    if (!n.attributes || n.attributes->count() == 0) return false;
    change.place = change.attribute("Place");
    const char* rawPath = change.attribute("Path");
    const char* condition = change.attribute("Condition");
    if (!change.place || !rawPath) return false;
    if (condition && context.condition && !context.condition(condition)) return false;
    const char* expandText = change.attribute("Expand");
    change.expand = expandText && (!context.condition || context.condition(expandText));
    const char* actionLog = change.attribute("ActionLog");
    change.wantsRecord = !actionLog || !context.condition || context.condition(actionLog);
    change.recordIt = (context.record || context.checkOnly) && change.wantsRecord;
    change.addsValue = change.is("AddValue");
    change.addsKey = change.is("AddKey");
    if (context.checkOnly && !(change.recordIt && change.addsValue)) return false;
    // Key paths keep '\\' ('/' is read as one); runs are collapsed, so
    // the records name the key the way the store does.
    change.path = change.expanded(rawPath);
    setSeparators(change.path.data(), '\\');
    change.path.resize(std::strlen(change.path.c_str()));
    change.rawValue = change.attribute("Value");
    change.value = change.rawValue ? change.expanded(change.rawValue) : std::string();
    change.what = (change.addsValue ? "value " : "key ") + std::string(change.place) + "\\" + change.path +
                  (change.addsValue ? "\\" + change.value : "");
    return true;
}

// What would refuse the change before anything is written: a key path or
// value name the action log could not carry would split its record, and
// the uninstallation would act on another key or none; one longer than the
// store takes would be cut, and name another.
void findRefusals(RegistryChange& change) {
    if (change.recordIt && (change.addsValue || change.addsKey)) {
        // The place and the key path stand before other fields: an empty
        // one is refused as well.
        change.fault = recordFieldsFault(
            {{"the place", change.place, true},
             {"the key path", change.path, true},
             {"the value name", change.addsValue ? std::string_view(change.value) : std::string_view()}});
    }
    if (change.path.size() > kMaxKeyPathBytes) {
        change.tooLong = "the key path is " + std::to_string(change.path.size()) +
                         " bytes long; a key path may have at most " + std::to_string(kMaxKeyPathBytes);
    } else if (change.addsValue && change.value.size() > kMaxValueNameBytes) {
        change.tooLong = "the value name is " + std::to_string(change.value.size()) +
                         " bytes long; a value name may have at most " + std::to_string(kMaxValueNameBytes);
    }
}

// The look before the run changes anything: what the value there now
// would make of its record. The faults found above are the write's to say.
void checkRecordable(RegistryChange& change) {
    const char* text = change.document[change.node].text;
    if (!change.fault.empty() || !change.tooLong.empty() || !text || !*text) return;
    std::string overlong;
    const std::function<bool(int, const WinRegistryOperations::OldValue&)> look =
        [&](int, const WinRegistryOperations::OldValue& previous) {
            if (previous.existed)
                overlong = overlongOldValue(
                    oldRegistryValueRecord({change.place, change.path, change.value, previous.type, previous.data}),
                    previous.data.size());
            return false;
        };
    const std::string data = change.expanded(text);
    int keys = 0;
    (void)WinRegistryOperations::setValue(change.place, change.path.c_str(), change.attribute("Type"),
                                          change.value.c_str(), data.c_str(), &keys, nullptr, nullptr, &look,
                                          nullptr);
    if (!overlong.empty())
        change.context.failedWrites.push_back(
            withReasonText(change.what, "the change cannot be recorded in the action log: " + overlong));
}

// Refuses an added key or value that is too long, that a log the
// installation keeps could not take, or whose record could not carry a
// field; true when it did (said in the log and in the failed writes).
bool refuseRegistryChange(RegistryChange& change) {
    if (!change.addsValue && !change.addsKey) return false;
    RegistryActionContext& context = change.context;
    if (!change.tooLong.empty()) {
        if (context.log)
            context.log->Printf("ERROR: Refusing to write the registry %s: %s", change.what.c_str(),
                                change.tooLong.c_str());
        context.failedWrites.push_back(withReasonText(change.what, change.tooLong));
    } else if (change.fault.empty() && change.wantsRecord && !context.unrecordable.empty()) {
        // A change the log would take is never made without its record.
        if (context.log)
            context.log->Printf("ERROR: Refusing to write the registry %s: %s", change.what.c_str(),
                                context.unrecordable.c_str());
        context.failedWrites.push_back(withReasonText(change.what, context.unrecordable));
    } else if (!change.fault.empty()) {
        if (context.log)
            context.log->Printf("ERROR: Refusing to write the registry %s: it cannot be recorded in the "
                                "action log (%s)",
                                shownText(change.what).c_str(), change.fault.c_str());
        context.failedWrites.push_back(
            shownText(change.what + " (the change cannot be recorded in the action log: " + change.fault + ")"));
    } else {
        return false;
    }
    change.failed = true;
    return true;
}

// A value's write and what its records made of it.
struct ValueWrite {
    int keysCreated = 0;
    WinRegistryOperations::OldValue old;
    bool recorded = false;  // the records went to the log before the write
    platform::ErrorCode unrecorded = platform::err::Success;
    // Why the value it replaces cannot be recorded (a user's value of
    // megabytes): the write is refused before anything.
    std::string overlong;
    std::string storeFailure;
};

// The records of a value's write go to the log before the write, with the
// levels it makes and the value it replaces: a run killed in between
// leaves records whose undo finds nothing to do.
std::function<bool(int, const WinRegistryOperations::OldValue&)> recordBeforeWrite(const RegistryChange& change,
                                                                                   ValueWrite& write) {
    return [&change, &write](int keysToCreate, const WinRegistryOperations::OldValue& previous) {
        RegistryActionContext& context = change.context;
        const std::string oldState =
            previous.existed
                ? oldRegistryValueRecord({change.place, change.path, change.value, previous.type, previous.data})
                : std::string();
        write.overlong = overlongOldValue(oldState, previous.data.size());
        if (!write.overlong.empty()) return false;
        if (keysToCreate > 0) write.unrecorded = context.record(keysRecord(keysToCreate, change.place, change.path));
        if (!write.unrecorded.failed() && previous.existed) write.unrecorded = context.record(oldState);
        if (!write.unrecorded.failed()) write.unrecorded = context.record(valueRecord(change.place, change.path, change.value));
        write.recorded = !write.unrecorded.failed();
        return write.recorded;
    };
}

// Why a value's write failed, as its failure line says it.
std::string writeFailure(const RegistryChange& change, int rc, const ValueWrite& write) {
    if (rc > 0) return write.storeFailure.empty() ? systemReason(uint32_t(rc)) : write.storeFailure;
    if (!write.overlong.empty()) return "the change cannot be recorded in the action log: " + write.overlong;
    if (write.unrecorded.failed()) return "its record could not be written: " + systemReason(write.unrecorded);
    if (getRegistryRootKey(change.place) == kInvalidRegistryRoot) return "the root key is unknown";
    return "the change was not recorded";
}

// A write made without the records before it (the store told nothing
// before the change) is recorded after it; a record that fails then fails
// the change.
void recordAfterWrite(RegistryChange& change, ValueWrite& write) {
    RegistryActionContext& context = change.context;
    platform::ErrorCode e = platform::err::Success;
    if (write.keysCreated > 0) e = context.record(keysRecord(write.keysCreated, change.place, change.path));
    if (!e.failed() && write.old.existed)
        e = context.record(oldRegistryValueRecord(
            {change.place, change.path, change.value, write.old.type, std::move(write.old.data)}));
    if (!e.failed()) e = context.record(valueRecord(change.place, change.path, change.value));
    if (e.failed()) {
        context.failedWrites.push_back(withReasonText(change.what, "its record could not be written: " + systemReason(e)));
        change.failed = true;
    }
}

void addValue(RegistryChange& change) {
    RegistryActionContext& context = change.context;
    const char* text = change.document[change.node].text;
    if (!text || !*text) {
        if (context.log) context.log->Printf("ERROR: No registry value supplied!");
        change.failed = true;
        return;
    }
    const std::string data = change.expanded(text);
    ValueWrite write;
    std::function<bool(int, const WinRegistryOperations::OldValue&)> beforeChange;
    if (change.recordIt && context.record) beforeChange = recordBeforeWrite(change, write);
    const int rc = WinRegistryOperations::setValue(change.place, change.path.c_str(), change.attribute("Type"),
                                                   change.value.c_str(), data.c_str(), &write.keysCreated,
                                                   context.log, &write.old, &beforeChange, &write.storeFailure);
    change.failed = rc != 0;
    if (change.failed) {
        // The keys made for a value that was then not written are
        // recorded nowhere: they go again at once. Its records stay: their
        // undo finds the value not there, which is what it wants.
        if (write.keysCreated > 0)
            WinRegistryOperations::deleteKey(change.place, change.path.c_str(), write.keysCreated);
        context.failedWrites.push_back(withReasonText(change.what, writeFailure(change, rc, write)));
        return;
    }
    if (!write.storeFailure.empty() && change.ui) {
        // Found written after all, and recorded as written: the store's
        // word is said, as a warning.
        const std::string warning = "WARNING: The registry value " + std::string(change.place) + "\\" +
                                    change.path + "\\" + change.value +
                                    " is written, although its store reported: " + write.storeFailure;
        change.ui->addDetail(warning.c_str(), true);
    }
    if (change.recordIt && !write.recorded) recordAfterWrite(change, write);
}

// The record goes to the log before the key is made, with the levels that
// are missing: a refused record leaves the key unmade, a run killed in
// between a record whose undo finds nothing to delete.
void addKey(RegistryChange& change) {
    RegistryActionContext& context = change.context;
    platform::ErrorCode unrecorded = platform::err::Success;
    int recordedLevels = 0;
    std::function<bool(int)> beforeChange;
    if (change.recordIt) {
        beforeChange = [&](int levels) {
            unrecorded = context.record(keysRecord(levels, change.place, change.path));
            if (!unrecorded.failed()) recordedLevels = levels;
            return !unrecorded.failed();
        };
    }
    std::uint32_t refused = 0;
    const int created = WinRegistryOperations::createKey(change.place, change.path.c_str(), &refused, &beforeChange);
    change.failed = created < 1;
    if (unrecorded.failed()) {
        context.failedWrites.push_back(
            withReasonText(change.what, "its record could not be written: " + systemReason(unrecorded)));
    } else if (change.recordIt && created > 0 && created != recordedLevels) {
        // Someone else made or took away a level in between: the record
        // names other levels than were made. The key goes again rather
        // than stand on a record that does not fit it.
        WinRegistryOperations::deleteKey(change.place, change.path.c_str(), created);
        context.failedWrites.push_back(withReasonText(change.what, "its levels changed while it was made"));
        change.failed = true;
    } else if (refused) {
        context.failedWrites.push_back(withReasonText(change.what, systemReason(refused)));
    } else if (getRegistryRootKey(change.place) == kInvalidRegistryRoot) {
        context.failedWrites.push_back(withReasonText(change.what, "the root key is unknown"));
    }
}

// Carries out a change that was not refused, by its kind.
void makeRegistryChange(RegistryChange& change) {
    if (change.addsValue) {
        addValue(change);
    } else if (change.addsKey) {
        addKey(change);
    } else if (change.is("RemoveValue")) {
        change.failed =
            WinRegistryOperations::deleteValue(change.place, change.path.c_str(), change.value.c_str()) != 0;
    } else if (change.is("RemoveKey")) {
        const char* count = change.attribute("KeyCount");
        const int levels = count ? static_cast<int>(std::strtol(count, nullptr, 10)) : 1;
        change.failed = WinRegistryOperations::deleteKey(change.place, change.path.c_str(), levels) < 1;
    } else {
        if (change.context.log)
            change.context.log->Printf("ERROR: Usupported registry action \"%s\"", change.name ? change.name : "");
        change.failed = true;
    }
}

// The change's Log line for the person, and a failure for the debug log.
void finishRegistryChange(const RegistryChange& change) {
    const char* logText = change.attribute("Log");
    if (change.ui && logText) change.ui->addDetail(change.expanded(logText).substr(0, 1559).c_str(), false);
    const RegistryActionContext& context = change.context;
    if (change.failed && context.debugLevel >= 2 && context.log)
        context.log->Printf("ERROR: Registry action returned error result: %s (Place: %s|Path: %s|Value: %s)",
                            change.name ? change.name : "", change.place, change.path.c_str(),
                            change.rawValue ? change.value.c_str() : "(null)");
}

}  // namespace

void processRegistryAction(const PXML& document, int node, RegistryActionContext& context, InstallerUI* ui) {
    if (node < 0 || node >= document.count() || !nameIs(document[node].name, "Registry")) return;
    Table<int> children;
    document.GetChildren(node, children);
    for (int c = 0; c < children.count; ++c) {
        RegistryChange change(document, children.data[c], context, ui);
        if (!readRegistryChange(change)) continue;
        findRefusals(change);
        if (context.checkOnly) {
            checkRecordable(change);
            continue;
        }
        if (!refuseRegistryChange(change)) makeRegistryChange(change);
        finishRegistryChange(change);
    }
    if (ui) ui->addDetail(nullptr, true);
}
