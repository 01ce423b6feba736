// The product's uninstall registration and the queries over the
// registrations of other installations.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/log_console.h"
#include "installer/core/registry_value_source.h"
#include "installer/core/store_failure.h"
#include "installer/windows/system_operations.h"
#include "platform/filesystem.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/store_database.h"
#include "platform/threads.h"

using namespace platform::registry;

using platform::ErrorCode;
namespace err = platform::err;

namespace {

// The elevated flag alone picks the root, so a registration made by an elevated run is looked up
// under the machine's root and one made without it under the user's. Only getUninstallString also
// tries the other root.
Root registrationRoot(bool elevated) { return elevated ? Root::LocalMachine : Root::CurrentUser; }

// Only bit 0 counts, so 1 and 3 both add the 32-bit view and 0 and 2 add nothing. The result is
// meant to be or-ed to the access rights of an openKey call.
std::uint32_t viewAccess(int viewFlag) { return (viewFlag & 1) ? access::View32 : 0; }

// A key below the root, open for the caller's lifetime.
struct OpenKey {
    // Null until openKey fills it, so an early return before or after a failed open closes
    // nothing. The struct owns the handle and must not be copied: both copies would close the same
    // key.
    KeyHandle* key = nullptr;
    ~OpenKey() {
        if (key) closeKey(key);
    }
};

// The size counts the closing NUL: "abcdef" into a buffer of 4 gives "abc". The cut is silent, so
// a caller for whom a shortened text is harmful must compare the lengths first, as
// getUninstallCommand does.
void copyCut(char* buffer, int size, const std::string& text) {
    if (!buffer || size <= 0) return;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Turns a getter of the C kind into a string. An unset getter and a non-zero answer both give
// false and leave *out as it was; the size must be at least 1.
bool readText(const SystemOperations::TextGetter& getter, int size, std::string* out) {
    if (!getter) return false;
    std::string buffer(static_cast<size_t>(size), '\0');
    if (getter(buffer.data(), size) != 0) return false;
    // A getter that fills the whole buffer loses its last byte here, so the text is at most size -
    // 1 bytes long. The assignment below stops at the first NUL and so drops the unused rest.
    buffer[static_cast<size_t>(size - 1)] = 0;
    out->assign(buffer.c_str());
    return true;
}

// The system's text, then the store and its file when the store failed.
std::string errorText(ErrorCode code) {
    RefString text = win32ErrorText(code);
    // A code without a text still yields something to print. The line ends are trimmed next
    // because the text is put into the middle of longer messages.
    std::string said = text.c_str() && *text.c_str() ? text.c_str() : "<Unknown>";
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    const std::string store = platform::store::failedStore(code);
    return store.empty() ? said : said + " (in " + store + ")";
}

}  // namespace

// Builds the command and its arguments as two texts and writes to the caller's buffers only when
// both are complete and fit; on any failure the buffers are untouched. Quoting concerns the
// command alone: registerApplication needs it because it joins both texts into one string that is
// split again later, while createShortcut passes the bare program.
bool SystemOperations::getUninstallCommand(char* command, int commandSize, char* arguments, int argumentsSize,
                                           bool quote) {
    std::string cmd, logFile, name;
    if (!readText(uninstallCmd, 4096, &cmd)) {
        if (log) log->Printf("ERROR: Could not obtain uninstall cmd! (check <UninstallCmd> tag)");
        return false;
    }
    if (!readText(installLogFile, 1560, &logFile)) {
        if (log) log->Printf("ERROR: Could not obtain insatll log file location! (check <InstallLogFile> tag)");
        return false;
    }
    if (!readText(fullname, 512, &name)) {
        if (log) log->Printf("ERROR: Could not obtain application name!");
        return false;
    }
    const std::string commandText = quote ? "\"" + cmd + "\"" : cmd;
    // getApplicationActionLog finds the log's path again by the exact spelling -uninstall=" and
    // reads up to the next quote, so a change of this form has to be made in both places.
    const std::string argumentText = "-uninstall=\"" + logFile + "\" -uninstallApp=\"" + name + "\"";
    // A cut command would run another program, or uninstall from another log.
    if (commandText.size() >= size_t(commandSize) || argumentText.size() >= size_t(argumentsSize)) {
        if (log) log->Printf("ERROR: The uninstall command is too long (%zu and %zu bytes, at most %d and %d)",
                             commandText.size(), argumentText.size(), commandSize - 1, argumentsSize - 1);
        return false;
    }
    // The check above refused a text of commandSize bytes or more, which leaves room for the NUL:
    // a buffer of 4096 takes at most 4095 bytes. So copyCut shortens nothing here.
    copyCut(command, commandSize, commandText);
    copyCut(arguments, argumentsSize, argumentText);
    return true;
}

// Collects every text before the registry is touched, so missing product information fails with
// nothing written. The product's full name becomes the name of the key, which is how the queries
// and unregisterApplication find it. On success the chain is returned as it came.
ErrorChain& SystemOperations::registerApplication(ErrorChain& err) {
    static const char* kOrigin = "Wini::registerApplication";
    char command[4096], arguments[4096];
    if (!getUninstallCommand(command, sizeof command, arguments, sizeof arguments, true))
        return newError(err, kOrigin, -1, "Could not obtain uninstall command line");
    std::string name, ver, site;
    char buffer[512];
    // The getter is called directly rather than through readText so that its own return code
    // reaches the error chain; an unset getter counts as -1.
    if (int rc = fullname ? fullname(buffer, sizeof buffer) : -1)
        return newError(err, kOrigin, rc, "Could not obtain the application name (missing information?)");
    name = buffer;
    if (int rc = version ? version(buffer, sizeof buffer) : -1)
        return newError(err, kOrigin, rc, "Could not obtain full application version (missing information?)");
    ver = buffer;
    // The website is optional: without it the text is empty and the loop below writes no HelpLink,
    // while a missing name or version ends the registration.
    if (!readText(website, 1560, &site)) site.clear();

    OpenKey uninstall;
    if (ErrorCode e = openKey(rootKey(registrationRoot(elevated)), kUninstallKey, access::CreateSubKey, &uninstall.key);
        e.failed())
        return newError(err, kOrigin, static_cast<int32_t>(e), "Failed to open registry key for uninstall: %s",
                        errorText(e).c_str());
    // The command is already quoted, so UninstallString reads like "/opt/p/remove"
    // -uninstall="/opt/p/log" -uninstallApp="P", which splitCommandLine can take apart again even
    // when a path holds blanks.
    const std::pair<const char*, std::string> values[] = {
        {"DisplayIcon", command},       {"DisplayName", name},
        {"DisplayVersion", ver},        {"HelpLink", site},
        {"Publisher", kMakerPublisher}, {"UninstallString", std::string(command) + " " + arguments},
    };
    // The key and all its values in one transaction: a kill never leaves
    // a registration without its UninstallString, which nothing could run.
    std::vector<TreeValue> written;
    for (const auto& [valueName, text] : values) {
        // An empty text leaves its value out altogether instead of storing an empty one.
        if (text.empty()) continue;
        written.push_back({valueName, ValueType::String, toUtf16Value(text)});
    }
    if (ErrorCode e = writeKeyValues(uninstall.key, name, written, false); e.failed())
        return newError(err, kOrigin, static_cast<int32_t>(e), "Failed to create uninstall registry key (%s): %s",
                        name.c_str(), errorText(e).c_str());
    return err;
}

// A null name asks about this product. Existence is judged by whether the key opens, without
// reading its values, and any failure to open counts as not installed; findRegistration is the one
// that tells an unreadable store from a missing key.
bool SystemOperations::isApplicationInstalled(const char* name, int viewFlag) {
    std::string own;
    if (!name) {
        if (!readText(fullname, 512, &own)) return false;
        // The pointer leads into own, which is therefore declared outside this block and must stay
        // unchanged until the last use of name.
        name = own.c_str();
    }
    OpenKey uninstall, product;
    if (openKey(rootKey(registrationRoot(elevated)), kUninstallKey, access::Read | viewAccess(viewFlag),
                &uninstall.key)
            .failed())
        return false;
    return openKey(uninstall.key, name, access::Read | viewAccess(viewFlag), &product.key) == err::Success;
}

platform::ErrorCode SystemOperations::findRegistration(const char* name, bool* found) {
    *found = false;
    OpenKey uninstall, product;
    ErrorCode e = openKey(rootKey(registrationRoot(elevated)), kUninstallKey, access::Read, &uninstall.key);
    // The product's key is tried only below an opened parent, so e keeps the first failure that
    // occurred.
    if (e == err::Success) e = openKey(uninstall.key, name, access::Read, &product.key);
    // A missing parent key and a missing product key are both the plain answer "not registered":
    // Success with *found false. Any other failure is passed on, also with *found false, and must
    // not be read as an answer.
    if (e == err::FileNotFound || e == err::PathNotFound) return err::Success;
    *found = e == err::Success;
    return e;
}

bool SystemOperations::getUninstallString(const char* name, char* buffer, int size, int viewFlag) {
    if (!name || !buffer || size <= 0) return false;
    std::string subKey = std::string(kUninstallKey) + "\\" + name;
    OpenKey product;
    if (openKey(rootKey(registrationRoot(elevated)), subKey, access::Read | viewAccess(viewFlag), &product.key)
            .failed()) {
        // An elevated run falls back to the user's registrations after any failure to open the
        // machine's key. A run without elevation has already looked there, so it ends here.
        if (!elevated) return false;
        if (openKey(rootKey(Root::CurrentUser), subKey, access::Read | viewAccess(viewFlag), &product.key).failed())
            return false;
    }
    ValueType type{};
    std::vector<std::uint8_t> data;
    if (queryValue(product.key, "UninstallString", &type, &data).failed() || type != ValueType::String) return false;
    // The data is UTF-16, two bytes a unit, so the limit is rounded down to an even number: a size
    // of 4095 keeps 4094 bytes and no unit is split in half.
    if (data.size() > static_cast<size_t>(size)) data.resize(static_cast<size_t>(size) & ~size_t{1});
    copyCut(buffer, size, fromUtf16Value(data));
    return true;
}

// Counts the registrations of a publisher below the one root the elevated flag picks. With names
// given, the matching key names are appended to whatever the table already holds; with null they
// are only counted. A null namePart lets every name through.
int SystemOperations::findApplicationsByPublisher(Table<RefString>* names, const char* namePart, const char* publisher,
                                                  int viewFlag) {
    if (!publisher) return 0;
    Table<RefString> found;
    findRegistrySubkeysByValue(found, elevated ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER", kUninstallKey, "Publisher",
                               publisher, (viewFlag & 1) != 0);
    int count = 0;
    for (int i = 0; i < found.count; ++i) {
        const char* path = found.data[i].c_str();
        if (!path) continue;
        // The search yields key paths, but only the part behind the last backslash is the
        // registered name. It alone is compared with namePart, case-sensitively, so a match in a
        // parent key's name does not count.
        const char* slash = std::strrchr(path, '\\');
        const char* keyName = slash ? slash + 1 : path;
        if (namePart && !std::strstr(keyName, namePart)) continue;
        ++count;
        if (names) {
            RefString copy;
            copy.assign(keyName);
            names->append(copy);
        }
    }
    return count;
}

// Relies on registerApplication writing the same publisher constant. This product's own
// registration is counted too once it is there.
int SystemOperations::countMakerInstallations() {
    return findApplicationsByPublisher(nullptr, nullptr, kMakerPublisher, 0);
}

// A registration that is already gone is a failure here as well, with its reason in *failure. A
// null name fails without a reason, and a success leaves *failure as it was.
bool SystemOperations::unregisterApplication(const char* name) {
    if (!name) return false;
    OpenKey uninstall;
    ErrorCode e = openKey(rootKey(registrationRoot(elevated)), kUninstallKey, access::Write, &uninstall.key);
    if (e == err::Success) e = deleteKey(uninstall.key, name);
    if (e != err::Success && failure) *failure = storeFailureReason(e);
    return e == err::Success;
}

bool SystemOperations::getApplicationActionLog(const char* name, char* buffer, int size) {
    if (!name || !buffer || size <= 0) return false;
    char text[4096] = {};
    if (!getUninstallString(name, text, sizeof text, 0)) return false;
    // The pattern includes the equals sign and the quote, so it cannot stop at -uninstallApp=",
    // which begins with the same letters. From -uninstall="/opt/p/log" the copy below takes
    // /opt/p/log; without a closing quote it takes the rest of the text.
    const char* start = std::strstr(text, "-uninstall=\"");
    if (!start) return false;
    start += std::strlen("-uninstall=\"");
    const char* end = std::strchr(start, '"');
    copyCut(buffer, size, std::string(start, end ? static_cast<size_t>(end - start) : std::strlen(start)));
    return true;
}

// Runs the registered program directly from an argument vector, with the caller's arguments behind
// the registered ones, and waits for it without a time limit of its own. Each failure goes through
// fail, which stores the reason and returns the false that the caller hands on.
bool SystemOperations::runOtherUninstaller(const char* name, int viewFlag, const char* arguments) {
    auto fail = [this](const std::string& reason) {
        if (failure) *failure = reason;
        return false;
    };
    char text[4096] = {};
    if (!name || !getUninstallString(name, text, sizeof text, viewFlag)) {
        if (log)
            log->Printf("ERROR: Could not obtain uninstall string for uninstalling application: \"%s\"",
                        name ? name : "(null)");
        return fail("its registration names no uninstaller");
    }
    // The registration names the program (in quotes when it holds blanks),
    // perhaps followed by its own arguments; the program must exist, so a
    // stale or forged registration never starts whatever a path resolves to.
    std::vector<std::string> argv = platform::splitCommandLine(text);
    // A bare name such as "remove" holds no slash and is refused rather than searched for. A
    // folder passes the test for existence, so it is ruled out separately.
    if (argv.empty() || argv[0].find('/') == std::string::npos || !platform::pathExists(argv[0].c_str()) ||
        platform::isDirectory(argv[0].c_str())) {
        if (log) log->Printf("ERROR: The uninstaller of \"%s\" does not exist: %s", name, text);
        return fail(std::string("its uninstaller ") + text + " does not exist");
    }
    if (arguments && *arguments) {
        // Split behind a placeholder program name, which is then dropped.
        std::vector<std::string> extra = platform::splitCommandLine((std::string("x ") + arguments).c_str());
        // With the arguments -a "b c" the split gives x, -a and b c, and the last two are
        // appended. The placeholder also keeps begin() + 1 within the vector when the arguments
        // are nothing but blanks.
        argv.insert(argv.end(), extra.begin() + 1, extra.end());
    }
    platform::StartInfo info;
    info.arguments = argv;
    platform::ProcessId process{};
    std::string refusal;
    if (const platform::ErrorCode e = platform::startTrustedProcess(info, &process, &refusal); e.failed()) {
        // A filled refusal means the program was turned down before running, and its text says
        // why; otherwise the error code gives the reason.
        if (!refusal.empty()) return fail("its uninstaller " + argv[0] + " is not run: " + refusal);
        return fail("its uninstaller " + argv[0] + " could not be started (" + systemReason(e) + ")");
    }
    // Starts as a failure, so a code that was never filled in could not pass for success.
    std::uint32_t exitCode = 1;
    if (const platform::ErrorCode e = platform::waitProcess(process, &exitCode); e.failed())
        return fail("its uninstaller could not be awaited (" + systemReason(e) + ")");
    if (exitCode != 0) return fail("its uninstaller ended with exit code " + std::to_string(exitCode));
    return true;
}

namespace {

// A wait's limit as a person reads it.
std::string duration(std::uint32_t ms) {
    // 60000 gives "60 s" and 1500 gives "1500 ms": whole seconds are shortened, anything else
    // keeps its exact value.
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

bool SystemOperations::runApplicationUninstaller(const char* name, int flags, InstallerUI* ui, const char* arguments) {
    (void)ui;
    std::string own;
    if (!name) {
        if (!readText(fullname, 512, &own)) {
            if (failure) *failure = "the product has no full name";
            return false;
        }
        name = own.c_str();
    }
    // The caller's arguments are used on this path only; an uninstaller of this program is started
    // with its registered command line and, in a console run, the added option.
    if (flags & 2) return runOtherUninstaller(name, flags & 1, arguments);
    auto fail = [this](const std::string& reason) {
        if (failure) *failure = reason;
        return false;
    };
    char text[4096] = {};
    if (!getUninstallString(name, text, sizeof text, flags & 1)) {
        if (log) log->Printf("ERROR: Could not obtain uninstall string for uninstalling application: \"%s\"", name);
        return fail("its registration names no uninstaller");
    }
    std::string command = text;
    // Added before the split, so that it becomes an argument of its own behind the registered
    // ones.
    if (graphical == 0) command += " -gui=0";
    std::vector<std::string> argv = platform::splitCommandLine(command.c_str());
    if (argv.empty() || argv[0].find('/') == std::string::npos || !platform::pathExists(argv[0].c_str())) {
        if (log) log->Printf("ERROR: The uninstaller of \"%s\" does not exist: %s", name, text);
        return fail(std::string("its uninstaller ") + text + " does not exist");
    }
    // Both events are opened before the process starts, because a quick uninstaller could
    // otherwise signal before anyone holds them. The names are an agreement with the uninstaller
    // and have to match on both sides.
    std::unique_ptr<platform::NamedEvent> started(platform::NamedEvent::open("TindraUninstallerStart", true));
    std::unique_ptr<platform::NamedEvent> ended(platform::NamedEvent::open("TindraUninstallerEnd", true));
    if (!started || !ended) {
        if (log) log->Printf("ERROR: Could not create the uninstaller events");
        return fail("the events its uninstaller signals could not be made");
    }
    platform::StartInfo info;
    info.arguments = argv;
    platform::ProcessId process{};
    std::string refusal;
    if (const platform::ErrorCode e = platform::startTrustedProcess(info, &process, &refusal); e.failed()) {
        if (log) log->Printf("ERROR: Could not start the uninstaller of \"%s\"", name);
        if (!refusal.empty()) return fail("its uninstaller " + argv[0] + " is not run: " + refusal);
        return fail("its uninstaller " + argv[0] + " could not be started (" + systemReason(e) + ")");
    }
    // The two waits follow the order of the signals, and the end's limit counts only from the
    // moment the start was seen. With the default limits the call can therefore wait up to 60 s
    // and then another 300 s. Running out of time ends the waiting, not the process.
    if (started->wait(uninstallerStartTimeoutMs) != platform::WaitResult::Signalled) {
        if (log)
            log->Printf("ERROR: The uninstaller of \"%s\" did not start within %u s", name,
                        uninstallerStartTimeoutMs / 1000);
        return fail("its uninstaller did not start within " + duration(uninstallerStartTimeoutMs));
    }
    if (ended->wait(uninstallerEndTimeoutMs) != platform::WaitResult::Signalled) {
        if (log)
            log->Printf("ERROR: The uninstaller of \"%s\" did not end within %u s", name,
                        uninstallerEndTimeoutMs / 1000);
        return fail("its uninstaller did not end within " + duration(uninstallerEndTimeoutMs));
    }
    // The registered program hands the work to its copy and ends at once:
    // collect it.
    std::uint32_t exitCode = 0;
    // Only reaps the child; its exit code is not wanted here.
    (void)platform::waitProcess(process, &exitCode);
    return true;
}
