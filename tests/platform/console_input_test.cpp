// Reading the console: lines, keys without echo on a terminal, and the
// interruption that closes standard input. Each case runs in a child
// process, because it replaces the process's standard input.
#include "platform/console_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// Standard input becomes the read end of a pipe holding `text` (closed
// when `close` is set).
int pipeAsStandardInput(const std::string& text, bool close) {
    int fds[2];
    if (pipe(fds) != 0) _exit(90);
    if (!text.empty() && write(fds[1], text.data(), text.size()) != ssize_t(text.size())) _exit(91);
    if (close) ::close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    return close ? -1 : fds[1];
}

#define CHECK_OR_EXIT(condition, code) \
    if (!(condition)) _exit(code)

void linesChild() {
    pipeAsStandardInput("short\r\n" + std::string(300, 'x') + "\nnext", true);
    std::string line;
    CHECK_OR_EXIT(platform::readConsoleLine(line, 10) == platform::ConsoleRead::Ok && line == "short", 1);
    CHECK_OR_EXIT(platform::readConsoleLine(line, 10) == platform::ConsoleRead::Ok && line == "xxxxxxxxxx", 2);
    // The last line needs no line feed; then the input has ended.
    CHECK_OR_EXIT(platform::readConsoleLine(line, 10) == platform::ConsoleRead::Ok && line == "next", 3);
    CHECK_OR_EXIT(platform::readConsoleLine(line, 10) == platform::ConsoleRead::EndOfInput, 4);
    int key = 0;
    CHECK_OR_EXIT(platform::readConsoleKey(key) == platform::ConsoleRead::EndOfInput, 5);
    _exit(0);
}

void interruptChild() {
    const int writer = pipeAsStandardInput("", false);
    platform::ConsoleRead result = platform::ConsoleRead::Ok;
    std::thread reader([&] {
        std::string line;
        result = platform::readConsoleLine(line, 100);
    });
    usleep(50 * 1000);
    platform::interruptConsoleInput();
    reader.join();
    CHECK_OR_EXIT(result == platform::ConsoleRead::Interrupted, 1);
    CHECK_OR_EXIT(platform::consoleInputInterrupted(), 2);
    // Descriptor 0 is now the null device, not closed: a file opened
    // later cannot take its place.
    struct stat in {
    }, null{};
    CHECK_OR_EXIT(fstat(STDIN_FILENO, &in) == 0 && stat("/dev/null", &null) == 0, 3);
    CHECK_OR_EXIT(in.st_rdev == null.st_rdev && S_ISCHR(in.st_mode), 4);
    const int later = open("/dev/null", O_RDONLY);
    CHECK_OR_EXIT(later > STDIN_FILENO, 5);
    // The pipe lost its reader: nothing typed can reach a later question.
    signal(SIGPIPE, SIG_IGN);
    CHECK_OR_EXIT(write(writer, "yes\n", 4) == -1, 6);
    std::string line;
    CHECK_OR_EXIT(platform::readConsoleLine(line, 100) == platform::ConsoleRead::Interrupted, 7);
    _exit(0);
}

void keysChild() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    CHECK_OR_EXIT(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, 1);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    CHECK_OR_EXIT(slave >= 0, 2);
    dup2(slave, STDIN_FILENO);
    CHECK_OR_EXIT(platform::standardInputIsTerminal(), 3);
    struct termios before {};
    tcgetattr(STDIN_FILENO, &before);
    CHECK_OR_EXIT((before.c_lflag & ECHO) && (before.c_lflag & ICANON), 4);
    {
        platform::KeyReadSession session;
        struct termios during {};
        tcgetattr(STDIN_FILENO, &during);
        CHECK_OR_EXIT(!(during.c_lflag & (ECHO | ICANON | ISIG)), 5);
        // Backspace arrives as 127, Enter as a line feed, Ctrl-C as 3.
        CHECK_OR_EXIT(write(master, "a\x7f\r\x03", 4) == 4, 6);
        int key = 0;
        for (int expected : {int('a'), 127, int('\n'), 3}) {
            CHECK_OR_EXIT(platform::readConsoleKey(key) == platform::ConsoleRead::Ok && key == expected, 7);
        }
        // Nothing typed came back to the screen.
        char echoed[16];
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        CHECK_OR_EXIT(read(master, echoed, sizeof echoed) <= 0, 8);
    }
    struct termios after {};
    tcgetattr(STDIN_FILENO, &after);
    CHECK_OR_EXIT(after.c_lflag == before.c_lflag, 9);
    _exit(0);
}

TEST(ConsoleInputTest, ATerminatedPasswordReadLeavesTheEchoOn) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    EXPECT_EXIT(
        {
            dup2(slave, STDIN_FILENO);
            platform::KeyReadSession session;
            struct termios during {};
            tcgetattr(STDIN_FILENO, &during);
            CHECK_OR_EXIT(!(during.c_lflag & ECHO), 1);
            raise(SIGTERM);
            _exit(2);
        },
        testing::KilledBySignal(SIGTERM), "");
    struct termios after {};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
    close(slave);
    close(master);
}

TEST(ConsoleInputTest, LinesAreCutAndTheirRestDiscarded) { EXPECT_EXIT(linesChild(), testing::ExitedWithCode(0), ""); }

TEST(ConsoleInputTest, InterruptWakesAWaitingReadAndClosesStandardInput) {
    EXPECT_EXIT(interruptChild(), testing::ExitedWithCode(0), "");
}

TEST(ConsoleInputTest, KeyReadsOnATerminalHaveNoEcho) { EXPECT_EXIT(keysChild(), testing::ExitedWithCode(0), ""); }

// Ctrl+C while a CancelKeyNoted or CancelKeyIgnored lives: the process goes
// on, the key noted (taken once) or dropped; the handling that was in place
// before comes back at the end, also when one is made inside the other.
volatile sig_atomic_t keysSeen = 0;
void seeKey(int) { keysSeen = keysSeen + 1; }

void cancelKeyChild() {
    struct sigaction own {};
    own.sa_handler = seeKey;
    sigemptyset(&own.sa_mask);
    CHECK_OR_EXIT(sigaction(SIGINT, &own, nullptr) == 0, 90);
    {
        platform::CancelKeyNoted noted;
        raise(SIGINT);
        CHECK_OR_EXIT(keysSeen == 0, 1);
        CHECK_OR_EXIT(platform::takeCancelKey(), 2);
        CHECK_OR_EXIT(!platform::takeCancelKey(), 3);
    }
    raise(SIGINT);
    CHECK_OR_EXIT(keysSeen == 1, 4);
    {
        platform::CancelKeyIgnored ignored;
        raise(SIGINT);
        CHECK_OR_EXIT(keysSeen == 1 && !platform::takeCancelKey(), 5);
    }
    raise(SIGINT);
    CHECK_OR_EXIT(keysSeen == 2, 6);
    {
        platform::CancelKeyNoted outer;
        {
            platform::CancelKeyIgnored inner;
            raise(SIGINT);
        }
        CHECK_OR_EXIT(!platform::takeCancelKey(), 7);
        raise(SIGINT);
        CHECK_OR_EXIT(platform::takeCancelKey() && keysSeen == 2, 8);
    }
    raise(SIGINT);
    CHECK_OR_EXIT(keysSeen == 3, 9);
    _exit(0);
}

TEST(ConsoleInputTest, TheCancelKeyIsNotedOrIgnoredWhileAskedAndItsHandlingComesBackAfter) {
    EXPECT_EXIT(cancelKeyChild(), testing::ExitedWithCode(0), "");
}

}  // namespace
