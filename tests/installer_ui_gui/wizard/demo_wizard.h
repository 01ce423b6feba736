// What the tests that run the demo package's wizard share: a machine of
// their own (state directory, product root, home, temporary folder) on
// which the installer executable of this build runs as a separate process,
// the installer's debug log through which a test follows the wizard page by
// page, and synthetic input on the display. The input goes through the X
// server (the toolkit's simulator uses the XTest extension) from the test
// process, never from inside the installer, so it reaches the wizard as a
// person's mouse and keys do.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/init.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "../display/display_support.h"
#include "installer/ui/gui/installer_app.h"
#include "screen_pixels.h"
#include "tests/platform/temp_state.h"

namespace demo_wizard {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// In a forked child before exec: every signal back to its default action
// and none blocked, whatever the test process inherited.
inline void withDefaultSignals() {
    for (int number = 1; number < NSIG; ++number)
        if (number != SIGKILL && number != SIGSTOP) ::signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// One machine of the test: its own state directory, product root, home
// and temporary folder, and the environment its processes get.
struct Machine {
    explicit Machine(const fs::path& base) : base(base) {
        for (const char* folder : {"state", "root", "tmp", "home", "setup"}) fs::create_directories(base / folder);
        const std::map<std::string, std::string> own = {
            {"NORDA_INSTALLER_PLATFORM_DIR", (base / "state").string()},
            {"NORDA_DEMO_ROOT", (base / "root").string()},
            {"TMPDIR", (base / "tmp").string()},
            {"HOME", (base / "home").string()},
            {"XDG_STATE_HOME", (base / "home/.local/state").string()},
            {"XDG_CONFIG_HOME", (base / "home/.config").string()},
            {"XDG_DATA_HOME", (base / "home/.local/share").string()},
            // The toolkit's caches are no leaks of the installer's.
            {"ASAN_OPTIONS", "detect_leaks=0"},
        };
        for (char** entry = environ; *entry; ++entry) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            if (!own.count(name) && name != "NORDA_INSTALLER_DEBUG") environment.push_back(variable);
        }
        for (const auto& [name, value] : own) environment.push_back(name + "=" + value);
        // A second machine object on the same base (a graphical run after
        // an unattended one) runs the same executable.
        fs::copy_file(INSTALLER_EXE, base / "setup/installer", fs::copy_options::overwrite_existing);
        redirectWellKnownFolders();
    }

    // Every well-known folder of the machine (the common program files
    // folder with the machine-wide cleanup log among them) lies below its
    // base, so that its installations write nothing outside it.
    void redirectWellKnownFolders() {
        const char* old = std::getenv("NORDA_INSTALLER_PLATFORM_DIR");
        const std::string saved = old ? old : "";
        ::setenv("NORDA_INSTALLER_PLATFORM_DIR", (base / "state").c_str(), 1);
        const int result = int(platform::setSettings(TempState::sandboxFolderSettings((base / "folders").string())));
        if (old) ::setenv("NORDA_INSTALLER_PLATFORM_DIR", saved.c_str(), 1);
        else ::unsetenv("NORDA_INSTALLER_PLATFORM_DIR");
        if (result != 0) ADD_FAILURE() << "the machine's folders could not be redirected";
    }

    // Starts a program of the machine; its output goes to a file.
    pid_t start(std::vector<std::string> arguments, const std::string& outputName) {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string output = (base / outputName).string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A program gets its signals as a person's would: a test started
            // in the background or under nohup ignores the interrupt, and
            // an ignored signal stays ignored across exec.
            withDefaultSignals();
            const int nothing = ::open("/dev/null", O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (nothing >= 0) ::dup2(nothing, 0);
            if (out >= 0) {
                ::dup2(out, 1);
                ::dup2(out, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(98);
        }
        return pid;
    }
    int run(std::vector<std::string> arguments, const std::string& outputName) {
        const pid_t pid = start(std::move(arguments), outputName);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // What the machine holds: every path under the product root with its
    // kind, mode and content, and every store, with the machine's own
    // folder names replaced so that two machines compare. The answer the
    // licence page asked for is left out of the action log: the unattended
    // run takes the default and the person ticked the box.
    std::string snapshot() {
        std::ostringstream out;
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(base / "root")) paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            const auto status = fs::symlink_status(path);
            out << fs::relative(path, base / "root").string() << " "
                << std::oct << int(status.permissions()) << std::dec << " ";
            if (fs::is_regular_file(status)) {
                std::string content = readFile(path);
                if (path.filename() == "installer") content = "<the uninstaller>";
                if (path.filename() == "install.log") {
                    std::string kept;
                    std::istringstream lines(content);
                    // A made folder's identity is the run's own.
                    for (std::string line; std::getline(lines, line);)
                        if (line.rfind("FOLDERID\t", 0) == 0)
                            kept += "FOLDERID\t<identity>" + line.substr(line.find('\t', line.find('\t', 9) + 1)) + "\n";
                        else if (line.rfind("VAR\tACCEPT\t", 0) != 0)
                            kept += line + "\n";
                    content = kept;
                }
                replaceAll(content, base.string(), "<machine>");
                out << content.size() << "\n" << content << "\n";
            } else {
                out << (fs::is_directory(status) ? "folder" : "other") << "\n";
            }
        }
        const std::string exportName = "export-" + std::to_string(exports++) + ".json";
        EXPECT_EQ(run({NORDA_PLATFORM_TOOL, "export"}, exportName), 0);
        out << readFile(base / exportName);
        std::string text = out.str();
        replaceAll(text, base.string(), "<machine>");
        return text;
    }

    fs::path base;
    std::vector<std::string> environment;
    int exports = 0;
};

// The installer's debug log in a temporary folder, read afresh each time.
struct DebugLog {
    fs::path folder;
    std::string text() const {
        std::string all;
        if (!fs::exists(folder)) return all;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("installer_debug", 0) == 0) all += readFile(entry.path());
        return all;
    }
    int count(const std::string& needle) const {
        const std::string all = text();
        int n = 0;
        for (size_t at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++n;
        return n;
    }
    // Waits until `needle` appeared `times` times (at most 60 s).
    bool waitFor(const std::string& needle, int times = 1) const {
        for (int i = 0; i < 1200; ++i) {
            if (count(needle) >= times) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
};

inline int occurrences(const std::string& text, const std::string& needle) {
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

// Moves the pointer to the point of the screen and waits until the
// display reports it there: keys go to the window under the pointer (the
// display runs no window manager), so a key sent before the server has
// moved the pointer could reach the window it left. False, with a test
// failure, when the pointer never arrives.
inline bool pointAt(const wxPoint& point) {
    wxUIActionSimulator().MouseMove(point);
    const bool there = waitUntil(
        [&] {
            const ScreenPointer pointer = pointerPosition();
            return pointer.found && pointer.x == point.x && pointer.y == point.y;
        },
        10s);
    if (!there) ADD_FAILURE() << "the display never reported the pointer at " << point.x << "," << point.y;
    return there;
}

// Rests the pointer in the middle of the shown window with the title, so
// that the keys that follow go to it.
inline bool pointAtWindow(const std::string& title) {
    const ScreenWindow box = findWindowByTitle(title);
    if (!box.found) {
        ADD_FAILURE() << "no window titled " << title << " to point at";
        return false;
    }
    return pointAt(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
}

// The text on the clipboard; empty when there is none.
inline std::string clipboardText() {
    std::string text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data))
            text = data.GetText().utf8_string();
        wxTheClipboard->Close();
    }
    return text;
}

// A process the test started, killed if it still runs when this goes.
struct ChildProcess {
    ChildProcess() = default;
    explicit ChildProcess(pid_t pid) : pid(pid) {}
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Waits at most `limit` for the process to end: its exit code, or 128
    // plus the signal that ended it; -1 while it runs.
    int waitForExit(std::chrono::milliseconds limit) {
        if (pid <= 0) return status;
        waitUntil(
            [&] {
                int raw = 0;
                if (::waitpid(pid, &raw, WNOHANG) != pid) return false;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                pid = 0;
                return true;
            },
            limit);
        return status;
    }

    pid_t pid = 0;
    int status = -1;
};

// A folder nobody may write into, not even the administrator (immutable),
// for as long as this lives; `made` is false where the file system cannot
// make it so.
// `writableInside`, when given, is made inside it first and stays
// writable (the demo keeps its log in "uninstall" below the product
// folder: a run gets past the log to the files the folder refuses).
struct ImmutableFolder {
    explicit ImmutableFolder(const fs::path& path, const char* writableInside = nullptr) : path(path) {
        fs::create_directories(writableInside ? path / writableInside : path);
        made = std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    ~ImmutableFolder() {
        // The temporary folder's removal fails on what stays immutable.
        if (made) (void)std::system(("chattr -i '" + path.string() + "' 2>/dev/null").c_str());
    }

    fs::path path;
    bool made = false;
};

// Synthetic input on the display, where the wizard's window is: centred
// on the screen with the page size of the demo's dialogs.
class Robot {
public:
    Robot() {
        const wxSize screen = wxGetDisplaySize();
        const double scale = measureUIScale();
        page_ = wxSize(int(640 * scale), int(440 * scale));
        origin_ = wxPoint((screen.GetWidth() - page_.GetWidth()) / 2, (screen.GetHeight() - page_.GetHeight()) / 2);
        scale_ = scale;
    }
    // Lets the page paint, then rests the pointer on an empty part of it,
    // so that the keys go to the wizard's window.
    void settle() {
        std::this_thread::sleep_for(600ms);
        pointAt(origin_ + wxPoint(page_.GetWidth() / 2, int(400 * scale_) - int(60 * scale_)));
    }
    void key(int code, int modifiers = wxMOD_NONE) {
        input_.Char(code, modifiers);
        std::this_thread::sleep_for(300ms);
    }
    // Presses or lets go of a key, as a person holds one down.
    void hold(int code, bool down) {
        if (down)
            input_.KeyDown(code);
        else
            input_.KeyUp(code);
        std::this_thread::sleep_for(300ms);
    }
    // Clicks at a point of the page given in the description's units.
    void click(int x, int y) {
        pointAt(origin_ + wxPoint(int(x * scale_), int(y * scale_)));
        input_.MouseClick();
        std::this_thread::sleep_for(300ms);
    }
    // Types the text as keys.
    void type(const std::string& text) {
        input_.Text(text.c_str());
        std::this_thread::sleep_for(300ms);
    }
    // What the screen shows of a rectangle of the page (description units).
    std::vector<uint32_t> grab(int x, int y, int width, int height) const {
        const wxPoint at = origin_ + wxPoint(int(x * scale_), int(y * scale_));
        return screenPixels(at.x, at.y, int(width * scale_), int(height * scale_));
    }
    // The row of a text box shown at a point of the page, as a person
    // takes it: a click there, Home, Shift+End select the row as shown,
    // which is copied and read from the clipboard once it came (at most
    // 10 s; the clipboard held something else before); empty when nothing
    // came.
    std::string copyRowAt(int x, int y) {
        const std::string before = clipboardText();
        click(x, y);
        key(WXK_HOME);
        key(WXK_END, wxMOD_SHIFT);
        key('c', wxMOD_CONTROL);
        std::string row;
        waitUntil([&] { return (row = clipboardText()) != before; }, 10s);
        return row == before ? std::string() : row;
    }
    // The text of a text box of the page as a person takes it: a click
    // into it, select all, copy; then read from the clipboard. Empty when
    // nothing came.
    std::string copyText(int x, int y) {
        click(x, y);
        key('a', wxMOD_CONTROL);
        key('c', wxMOD_CONTROL);
        return clipboardText();
    }
    void screenshot(const std::string& name) { takeScreenshot(name, ""); }
    // Only the part of the screen the window covers: the display has no
    // window manager to stack the windows as a desktop does.
    void screenshotOf(const std::string& name, const ScreenWindow& window) {
        takeScreenshot(name, " -crop " + std::to_string(window.width) + "x" + std::to_string(window.height) + "+" +
                                 std::to_string(window.x) + "+" + std::to_string(window.y) + " +repage");
    }

private:
    void takeScreenshot(const std::string& name, const std::string& options) {
        const char* folder = std::getenv("NORDA_WIZARD_SCREENSHOTS");
        if (!folder || !*folder) return;
        const std::string command = "import -window root" + options + " '" +
                                    (fs::path(folder) / (name + ".png")).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "no screenshot " << name;
    }

    wxUIActionSimulator input_;
    wxSize page_;
    wxPoint origin_;
    double scale_ = 1.0;
};

inline std::string registeredUninstallCommand(Machine& machine) {
    const std::string key =
        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norda Demo Tools";
    machine.run({NORDA_PLATFORM_TOOL, "reg", "query", key, "/v", "UninstallString"}, "query.txt");
    const std::string text = readFile(machine.base / "query.txt");
    const std::string marker = "REG_SZ";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    std::string command = text.substr(at + marker.size());
    command.erase(0, command.find_first_not_of(" \t"));
    command.erase(command.find_last_not_of("\r\n ") + 1);
    return command;
}

// The registered command split as the installer's own command lines are
// (a quoted part is one argument).
inline std::vector<std::string> splitCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

inline bool productGone(Machine& machine) {
    return !fs::exists(machine.base / "root/opt") && registeredUninstallCommand(machine).empty();
}


// The pixels that have the colour (0xRRGGBB).
inline int countColour(const std::vector<uint32_t>& pixels, uint32_t colour) {
    return int(std::count(pixels.begin(), pixels.end(), colour));
}

// The folder field's text box on the Options page: the field spans
// 25..615 at 70; its box starts a third of the way in and leaves room for
// the "..." button.
constexpr int kFolderBoxX = 260, kFolderBoxY = 76, kFolderBoxW = 300, kFolderBoxH = 16;

// The demo's buttons, centred, in the description's units (640 x 440
// page; "Next" and its stand-ins 110 from the right, "Back" 210, "Cancel"
// at 20, all 45 from the bottom, 90 x 30).
constexpr int kButtonRow = 440 - 45 + 15;
constexpr int kNextColumn = 640 - 110 + 45;
constexpr int kBackColumn = 640 - 210 + 45;
constexpr int kCancelColumn = 20 + 45;
// The demo's button label colours: enabled (ButtonsText) and disabled
// (InactiveText).
constexpr uint32_t kButtonText = 0x1E2A38;
constexpr uint32_t kInactiveButtonText = 0x8A94A0;
constexpr uint32_t kHoveredButtonText = 0xFFFFFF;

// The titles of the message boxes a person answers.
constexpr const char* kCancelQuestionTitle = "Cancel confirmation";
constexpr const char* kInformationTitle = "Norda Group Installer Information";

// Whether the demo's button in the column shows enabled, as a person tells
// it: its label drawn, in the buttons' text colour (white on the active
// colour while the pointer is on it), none of it greyed.
inline bool buttonShowsEnabled(const Robot& robot, int column) {
    const std::vector<uint32_t> button = robot.grab(column - 40, kButtonRow - 12, 80, 24);
    const bool label = countColour(button, kButtonText) > 4 || countColour(button, kHoveredButtonText) > 4;
    return label && countColour(button, kInactiveButtonText) == 0;
}

// A temporary folder of the test, removed with everything in it at the end.
struct TempFolder {
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/norda-wizard-XXXXXX";
        if (::mkdtemp(name.data())) path = name.c_str();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Writes the demo package (with this build's installer as its
// uninstaller) to `package`; the writer's output when it fails.
inline std::string writeDemoPackage(const fs::path& base, const fs::path& package) {
    Machine writer(base / "writer");
    const int status = writer.run({PACKAGE_WRITER_TOOL, "--dir1", DEMO_PACKAGE_DIR, "--file1",
                                   std::string("uninstaller=") + INSTALLER_EXE, "-o", package.string()},
                                  "writer.txt");
    return status == 0 ? std::string() : "the package writer failed: " + readFile(writer.base / "writer.txt");
}

// Writes the demo package with its description changed by `edit` (which
// returns "" or why the description could not be changed) to `package`;
// "" or why it could not be written.
inline std::string writeEditedDemoPackage(const fs::path& base, const fs::path& package,
                                          const std::function<std::string(std::string& xml)>& edit) {
    const fs::path copy = base / "edited-package";
    fs::remove_all(copy);
    fs::copy(DEMO_PACKAGE_DIR, copy, fs::copy_options::recursive);
    std::string xml = readFile(copy / "install.xml");
    if (std::string refused = edit(xml); !refused.empty()) return refused;
    std::ofstream(copy / "install.xml", std::ios::binary | std::ios::trunc) << xml;
    Machine writer(base / "edited-writer");
    const int status = writer.run({PACKAGE_WRITER_TOOL, "--dir1", copy.string(), "--file1",
                                   std::string("uninstaller=") + INSTALLER_EXE, "-o", package.string()},
                                  "writer.txt");
    return status == 0 ? std::string() : "the package writer failed: " + readFile(writer.base / "writer.txt");
}

// Writes the demo package with `inserted` put into its description before
// the first place that reads `before`; "" or why it could not be written.
inline std::string writeDemoPackageInserting(const fs::path& base, const fs::path& package, const std::string& before,
                                             const std::string& inserted) {
    return writeEditedDemoPackage(base, package, [&](std::string& xml) {
        const size_t at = xml.find(before);
        if (at == std::string::npos) return "the description has no " + before;
        xml.insert(at, inserted);
        return std::string();
    });
}

// A program for a run to wait for, held by the test: it leaves the mark
// "started" in `marks`, waits for the test's mark "go" (two minutes at
// most, so that a failed test leaves nothing running for long) and leaves
// "done" as it ends.
inline void writeHeldProgram(const fs::path& program, const fs::path& marks) {
    fs::create_directories(marks);
    std::ofstream(program, std::ios::binary | std::ios::trunc)
        << "#!/bin/sh\n: > '" << (marks / "started").string() << "'\ni=0\nwhile [ ! -e '" << (marks / "go").string()
        << "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i + 1)); done\n: > '" << (marks / "done").string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
}

// What each test of the demo package's wizard starts from: a display, the
// administrator (the installer runs as root only), a temporary folder of
// its own, the toolkit in the test process (its X input, clipboard and
// screen reads go through it) and the demo package written into the
// folder. A derived fixture's SetUp goes on only when this one got through
// (`ready()`). When the toolkit could not start on the display the test
// fails on its own, and the clean-up assumes nothing of what never began.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DISPLAY();
        if (::geteuid() != 0) GTEST_SKIP() << "the installer runs as the administrator only";
        ASSERT_FALSE(folder_.path.empty()) << "no temporary folder";
        ASSERT_TRUE(startToolkit(toolkit_)) << "the toolkit could not start on the display";
        package_ = folder_.path / "demo.bin";
        ASSERT_EQ(writeDemoPackage(folder_.path, package_), "");
    }
    // An initializer that could not start the toolkit ends nothing.
    void TearDown() override { toolkit_.reset(); }
    bool ready() const { return !HasFailure() && !IsSkipped(); }

    TempFolder folder_;
    fs::path package_;

private:
    std::unique_ptr<wxInitializer> toolkit_;
};

// One graphical run of the demo package's installer on a machine of its
// own, followed page by page through its debug log. A run still going at
// the end is killed.
class WizardRun {
public:
    // `wrapper` (may be empty) is put before the installer's command line:
    // a program that runs it (tools/overlay-root.sh) with the same process.
    WizardRun(const fs::path& base, const fs::path& package, std::vector<std::string> wrapper = {})
        : machine(base), log{base / "tmp"} {
        for (std::string word : {(machine.base / "setup/installer").string(), "-bin=" + package.string(),
                                 std::string("-debug=1")})
            wrapper.push_back(std::move(word));
        process.pid = machine.start(std::move(wrapper), "install.txt");
    }
    // Waits for the page (the dialog's name in the description) and lets it
    // paint.
    bool page(const char* name) {
        const bool entered = log.waitFor(std::string("Setting dialog \"") + name + "\"");
        EXPECT_TRUE(entered) << "the wizard never showed " << name << "\n" << log.text();
        robot.settle();
        return entered;
    }
    // Gives the input again while the next page does not come: a busy
    // machine may drop synthetic input that arrives before the window is
    // ready for it. `attempt` counts from 0.
    bool advance(const std::function<void(int attempt)>& input, const char* next) {
        const std::string needle = std::string("Setting dialog \"") + next + "\"";
        const int before = log.count(needle);
        for (int attempt = 0; attempt < 4; ++attempt) {
            input(attempt);
            if (waitUntil([&] { return log.count(needle) > before; }, 8s)) {
                robot.settle();
                return true;
            }
        }
        ADD_FAILURE() << "the wizard never showed " << next << "\n" << log.text();
        return false;
    }
    // From the start to the folder page: Next, the licence accepted, Next.
    bool toOptions() {
        if (!page("Welcome")) return false;
        if (!advance([&](int) { robot.key(WXK_RETURN); }, "License")) return false;
        return advance(
            [&](int attempt) {
                // A lost click ticks the box at the third try.
                if (attempt % 2 == 0) robot.click(25 + 8, 305 + 9);  // "I accept the licence"
                robot.key('N', wxMOD_ALT);
            },
            "Options");
    }
    bool buttonShowsEnabled(int column) { return demo_wizard::buttonShowsEnabled(robot, column); }
    // From the start to the failure page of an installation into `folder`
    // that fails: the folder typed on the Options page, the copy, Next to
    // its revert.
    bool toFailurePage(const fs::path& folder) {
        if (!toOptions()) return false;
        typeFolder(folder);
        if (!advance([&](int) { robot.key('I', wxMOD_ALT); }, "CopyProgress")) return false;
        EXPECT_TRUE(log.waitFor("Main installation complete")) << log.text();
        EXPECT_TRUE(waitUntil([&] { return buttonShowsEnabled(kNextColumn); }, 60s)) << "Next stayed disabled";
        robot.settle();
        if (!advance([&](int) { robot.click(kNextColumn, kButtonRow); }, "RevertInstallation")) return false;
        return page("BadFinish");
    }
    // On the Options page: the folder field emptied and `folder` typed in.
    void typeFolder(const fs::path& folder) {
        robot.click(kFolderBoxX + kFolderBoxW / 2, kFolderBoxY + kFolderBoxH / 2);
        robot.key('a', wxMOD_CONTROL);
        robot.key(WXK_BACK);
        robot.type(folder.string());
    }
    // From the start through the copy (into `folder` when one is given) to
    // the progress page, once the copy has ended and the page's Next and
    // Cancel show enabled (the end of the copy enables them a moment later:
    // a press before that does nothing).
    bool throughTheCopy(const fs::path& folder = {}) {
        if (!toOptions()) return false;
        if (!folder.empty()) typeFolder(folder);
        if (!advance([&](int) { robot.key('I', wxMOD_ALT); }, "CopyProgress")) return false;
        if (!log.waitFor("Main installation complete")) {
            ADD_FAILURE() << "the copy never ended\n" << log.text();
            return false;
        }
        if (!waitUntil([&] { return buttonShowsEnabled(kNextColumn) && buttonShowsEnabled(kCancelColumn); }, 60s)) {
            robot.screenshot("failed-buttons-enabled");
            ADD_FAILURE() << "the progress page's buttons stayed disabled\n" << log.text();
            return false;
        }
        robot.settle();
        return true;
    }
    // Waits until the wizard has handled the input given so far, on a page
    // with a Cancel button: Escape there asks the Cancel question, which
    // the window can only open once it has handled every input before it
    // (input is handled in order); Enter then answers it with its default,
    // No. A check that some input did nothing follows it, never a fixed
    // wait.
    bool inputHandled() {
        robot.key(WXK_ESCAPE);
        if (!waitForWindow(kCancelQuestionTitle)) {
            ADD_FAILURE() << "Escape did not ask the Cancel question";
            return false;
        }
        // Keys go to the window under the pointer (no window manager).
        pointAtWindow(kCancelQuestionTitle);
        robot.key(WXK_RETURN);
        const bool answered = waitUntil([&] { return !findWindowByTitle(kCancelQuestionTitle).found; }, 10s);
        if (!answered) ADD_FAILURE() << "Enter did not answer the Cancel question";
        robot.settle();
        return answered;
    }
    // Waits for a message box with the title (a question of the run).
    bool waitForWindow(const std::string& title, std::chrono::milliseconds limit = 30s) {
        return waitUntil([&] { return findWindowByTitle(title).found; }, limit);
    }
    // Waits at most `limit` for the installer to end: its exit code, or
    // 128 plus the signal that ended it; -1 while it runs.
    int waitForExit(std::chrono::milliseconds limit) { return process.waitForExit(limit); }
    // What the installer wrote to its standard output and error.
    std::string output() const { return readFile(machine.base / "install.txt"); }

    Machine machine;
    DebugLog log;
    Robot robot;
    // The installer; killed at the end if it still runs.
    ChildProcess process;
};

}  // namespace demo_wizard
