// The first seconds of the demo package's wizard when it must wait or
// recover: the installer executable of this build runs as a process of its
// own, and the test reads what a person reads (the window's title in the
// window list, the text copied out of its list with the mouse and keys, the
// buttons it shows) and answers with X input from outside the program.
//   - A run of the product that another run holds shows a window that
//     says it waits and names the holder (its process id and program),
//     titled short and whole with the product's name, the sentence being
//     its heading only; its
//     Cancel ends the run at once, having changed nothing, and the holder
//     goes on as if nothing had happened.
//   - The console dialogue prints the waiting line and the holder's line
//     once each, and goes on when the other run has ended.
//   - A run after a killed installation (the fault-injection seam kills
//     the installer's own start-up midway) shows the undoing of the killed
//     run in a window of its own, whose heading says when it is done, and
//     goes on to the first page with Continue; nothing of the killed run is
//     left.
#include <sys/inotify.h>

#include "common/md5.h"
#include "demo_wizard.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "platform/state_dir.h"

using namespace demo_wizard;

namespace {

// The windows' titles, and the sentences of their headings (never a title).
constexpr const char* kWaitingTitle = "Norda Demo Tools - Waiting";
constexpr const char* kRecoveryTitle = "Norda Demo Tools - Recovery";
constexpr const char* kWaitingLine =
    "Another installation or uninstallation of Norda Demo Tools is running; waiting for it to finish";
constexpr const char* kRecoveryLine = "An interrupted installation of Norda Demo Tools was found; rolling it back first";
constexpr const char* kRecoveredLine = "The interrupted run of Norda Demo Tools was undone";

// Waits for a shown window with the title.
ScreenWindow waitForWindow(const std::string& title, std::chrono::milliseconds limit) {
    ScreenWindow window;
    waitUntil(
        [&] {
            window = findWindowByTitle(title);
            return window.found;
        },
        limit);
    return window;
}

// Whether the notice window shows its Continue button (hidden until the
// undoing has ended): the button's middle, at the window's bottom right,
// differs from the window's background beside it. The window's size says
// the scale of its layout (560 units wide, 20 of margin, buttons 90 by
// 30).
bool showsContinue(const ScreenWindow& window) {
    const double scale = window.width / 560.0;
    const int y = window.y + window.height - int(35 * scale);
    const std::vector<uint32_t> button = screenPixels(window.x + window.width - int(65 * scale), y, 1, 1);
    const std::vector<uint32_t> beside = screenPixels(window.x + window.width - 4, y, 1, 1);
    return button.size() == 1 && beside.size() == 1 && button[0] != beside[0];
}

// The text of the notice window's list as a person takes it: a click into
// the list (below the middle of the window), select all, copy.
std::string copyNoticeList(const ScreenWindow& window) {
    wxUIActionSimulator input;
    input.MouseMove(wxPoint(window.x + window.width / 2, window.y + window.height * 3 / 5));
    std::this_thread::sleep_for(150ms);
    input.MouseClick();
    std::this_thread::sleep_for(300ms);
    input.Char('a', wxMOD_CONTROL);
    std::this_thread::sleep_for(200ms);
    input.Char('c', wxMOD_CONTROL);
    std::this_thread::sleep_for(300ms);
    return clipboardText();
}

// The product's lock file in a state directory: named by the MD5 of the
// product's name in lower case.
fs::path productLockFile(const fs::path& state, const std::string& lowerName) {
    uint8_t digest[16];
    Md5(lowerName.data(), int(lowerName.size()), digest);
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    for (uint8_t b : digest) key += {kHex[b >> 4], kHex[b & 15]};
    return state / "locks" / (key + ".lock");
}

// Whether a file below the product root holds an action log marked in
// progress (a run killed between its start and its registration).
bool journalLeftInProgress(const fs::path& root) {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root, ignored))
        if (entry.is_regular_file() && entry.path().filename() == "install.log" &&
            readFile(entry.path()).find("\nJOURNAL\tINSTALL\t") != std::string::npos)
            return true;
    return false;
}

// Counts how often any process opens a file: a run waiting for the
// product's lock opens the lock file at each look, so the count tells the
// test how often the run has looked again.
class OpenCount {
public:
    explicit OpenCount(const fs::path& file) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, file.c_str(), IN_OPEN) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenCount() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenCount(const OpenCount&) = delete;
    OpenCount& operator=(const OpenCount&) = delete;
    bool watching() const { return fd_ >= 0; }
    // The opens since the count began.
    int opens() {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; fd_ >= 0 && (got = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->mask & IN_OPEN) ++opens_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return opens_;
    }

private:
    int fd_ = -1;
    int opens_ = 0;
};

class WizardStartup : public WizardTest {};


TEST_F(WizardStartup, ASecondRunWaitsInAWindowNamingTheHolderAndItsCancelChangesNothing) {
    WizardRun holder(folder_.path / "machine", package_);
    ASSERT_TRUE(holder.page("Welcome"));
    const std::string before = holder.machine.snapshot();
    const std::string program = (holder.machine.base / "setup/installer").string();

    // The second run shares the machine's state directory (and so the
    // product's lock) but writes its debug log to a temporary folder of
    // its own: the holder's log is how the test follows the holder.
    const std::vector<std::string> environment = holder.machine.environment;
    fs::create_directories(holder.machine.base / "tmp2");
    for (std::string& variable : holder.machine.environment)
        if (variable.rfind("TMPDIR=", 0) == 0) variable = "TMPDIR=" + (holder.machine.base / "tmp2").string();
    ChildProcess second{holder.machine.start({program, "-bin=" + package_.string(), "-debug=1"}, "second.txt")};
    holder.machine.environment = environment;
    const ScreenWindow window = waitForWindow(kWaitingTitle, 60s);
    ASSERT_TRUE(window.found) << "the second run showed no waiting window\n"
                              << readFile(holder.machine.base / "second.txt");
    EXPECT_FALSE(findWindowByTitle(kWaitingLine).found) << "the sentence is the window's title";
    // As it first shows, once the wait has named the holder (its own log
    // says when).
    const DebugLog secondLog{holder.machine.base / "tmp2"};
    if (secondLog.waitFor("The other run is process")) holder.robot.screenshotOf("wizard-0-waiting", window);
    // The list holds what the wait learns (copied again until the holder's
    // line has come: the window shows before the wait has named it); the
    // sentence is the window's heading only, not said again in the list.
    std::string listed;
    EXPECT_TRUE(waitUntil(
        [&] {
            listed = copyNoticeList(window);
            return listed.find("The other run is process") != std::string::npos;
        },
        30s))
        << listed;
    EXPECT_EQ(listed.find(kWaitingLine), std::string::npos) << listed;
    EXPECT_EQ(occurrences(listed, "The other run is process " + std::to_string(holder.process.pid) + " (" + program + ")"), 1)
        << listed;

    // Cancel by its key: the run ends at once, without a question.
    wxUIActionSimulator().Char(WXK_ESCAPE);
    const int status = second.waitForExit(20s);
    ASSERT_NE(status, -1) << "Cancel did not end the waiting run";
    EXPECT_EQ(status, 255) << readFile(holder.machine.base / "second.txt");
    EXPECT_FALSE(findWindowByTitle(kWaitingTitle).found);
    EXPECT_EQ(holder.machine.snapshot(), before) << "the cancelled run changed the machine";

    // The holder is untouched: it runs and goes on to its next page (a
    // click on its page first gives it the keys back).
    EXPECT_EQ(holder.waitForExit(0ms), -1) << "the holder ended";
    EXPECT_TRUE(holder.advance(
        [&](int) {
            holder.robot.click(320, 300);
            holder.robot.key(WXK_RETURN);
        },
        "License"));
}

TEST_F(WizardStartup, TheRunAfterAKilledInstallationShowsItsUndoingAndGoesOnWithContinue) {
    Machine machine(folder_.path / "machine");
    // The unattended installation killed at its Nth operation, N growing
    // until the kill leaves a journal in progress.
    bool killedMidway = false;
    for (int n = 30; n <= 200 && !killedMidway; n += 5) {
        const int status = machine.run(
            {KILLED_INSTALLER_TOOL, std::to_string(n), "-bin=" + package_.string(), "-auto", "-VARIABLE_ACCEPT=1"},
            "killed.txt");
        if (status != 128 + SIGKILL) break;
        killedMidway = journalLeftInProgress(machine.base / "root");
    }
    ASSERT_TRUE(killedMidway) << "no kill left an installation in progress\n" << readFile(machine.base / "killed.txt");

    DebugLog log{machine.base / "tmp"};
    ChildProcess wizard{machine.start({(machine.base / "setup/installer").string(), "-bin=" + package_.string(), "-debug=1"},
                                 "install.txt")};
    ASSERT_TRUE(log.waitFor(kRecoveryLine)) << "the run did not undo the killed one\n" << log.text();
    const ScreenWindow window = waitForWindow(kRecoveryTitle, 60s);
    ASSERT_TRUE(window.found) << "the run showed no recovery window\n" << log.text();
    for (const char* sentence : {kRecoveryLine, kRecoveredLine})
        EXPECT_FALSE(findWindowByTitle(sentence).found) << "the sentence is the window's title: " << sentence;
    // The window stays once the undoing is done and offers Continue (its
    // heading then says it was done: never "rolling it back" over a list
    // that says it was done).
    ASSERT_TRUE(log.waitFor(kRecoveredLine)) << log.text();
    ASSERT_TRUE(waitUntil([&] { return showsContinue(window); }, 30s)) << "no Continue came\n" << log.text();
    Robot robot;
    robot.screenshot("wizard-0-recovery");
    const std::string listed = copyNoticeList(window);
    // The heading says the undoing's end; the list says what was undone,
    // once, without the heading again at its end.
    EXPECT_NE(listed.find("Undone: "), std::string::npos) << listed;
    EXPECT_EQ(listed.find(kRecoveredLine), std::string::npos) << "the list repeats the heading\n" << listed;
    EXPECT_EQ(listed.find(kRecoveryLine), std::string::npos) << "the list repeats the heading\n" << listed;
    EXPECT_EQ(log.count("Setting dialog \"Welcome\""), 0) << "the first page came before Continue";
    EXPECT_FALSE(journalLeftInProgress(machine.base / "root"));
    EXPECT_TRUE(productGone(machine));

    // Continue (Enter: its default) leads to the first page.
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(log.waitFor("Setting dialog \"Welcome\"")) << log.text();
    EXPECT_TRUE(waitUntil([&] { return !findWindowByTitle(kRecoveryTitle).found; }, 10s));
    EXPECT_EQ(wizard.waitForExit(0ms), -1) << readFile(machine.base / "install.txt");
}

TEST_F(WizardStartup, TheConsoleSaysEachLineOfTheWaitOnceAndGoesOnWhenTheOtherRunEnds) {
    Machine machine(folder_.path / "machine");
    const fs::path lockFile = productLockFile(machine.base / "state", "norda demo tools");
    // The other run: a shell that holds the product's lock and notes itself
    // as its holder, as a run does, until it is let go. Not a process that
    // starts the console run (this test's): a run refuses to wait for a
    // lock that a process which started it holds.
    fs::create_directories(lockFile.parent_path());
    const fs::path heldMark = machine.base / "held", letGo = machine.base / "let-go";
    platform::StartInfo holderStart;
    holderStart.arguments = {"/bin/sh", "-c",
                             "exec 9<>'" + lockFile.string() + "' && flock -x 9 && printf '%s\\t%s\\n' $$ /bin/sh >&9 && "
                             ": > '" + heldMark.string() + "' && while [ ! -e '" + letGo.string() +
                                 "' ]; do sleep 0.05; done"};
    holderStart.standardInput = platform::kNullDevice;
    platform::ProcessId holder = platform::kNoProcess;
    ASSERT_EQ(platform::startProcess(holderStart, &holder), platform::err::Success);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(heldMark); }, 60s));
    const std::string self = "/bin/sh";

    // Ten looks at the lock after the holder was named (a second at the
    // least) find nothing new to say.
    constexpr int kLooks = 10;
    OpenCount looks(lockFile);
    ASSERT_TRUE(looks.watching()) << lockFile;
    ChildProcess console{machine.start({(machine.base / "setup/installer").string(), "-bin=" + package_.string(), "-gui=0"},
                                  "console.txt")};
    const fs::path output = machine.base / "console.txt";
    const std::string holderLine = "The other run is process " + std::to_string(holder) + " (" + self + ")";
    ASSERT_TRUE(waitUntil([&] { return readFile(output).find(holderLine) != std::string::npos; }, 60s))
        << readFile(output);
    // It waits as long as the other run holds the product (an attended
    // run has no limit), saying nothing more: it looks at the lock again
    // and again (each look opens the lock file twice: the holder's note,
    // then the lock), and is still there.
    const int opensBefore = looks.opens();
    ASSERT_TRUE(waitUntil([&] { return looks.opens() >= opensBefore + 2 * kLooks; }, 60s))
        << "the waiting run stopped looking at the lock\n" << readFile(output);
    EXPECT_EQ(console.waitForExit(0ms), -1) << readFile(output);
    { std::ofstream(letGo.string()); }
    platform::ProcessEnd holderEnd;
    EXPECT_EQ(platform::waitProcessEnd(holder, &holderEnd), platform::err::Success);
    // Its first question then reads the end of its input, and it ends.
    EXPECT_NE(console.waitForExit(60s), -1) << readFile(output);
    const std::string said = readFile(output);
    EXPECT_EQ(occurrences(said, kWaitingLine), 1) << said;
    EXPECT_EQ(occurrences(said, holderLine), 1) << said;
}

}  // namespace
