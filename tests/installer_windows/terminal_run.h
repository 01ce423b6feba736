// The installer executable in a pseudo-terminal of its own, as a shell
// starts it, for the tests that type into it or signal it there: what the
// terminal shows, the keys a person types, Enter for every question until
// the run ends.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace install_run_test {

// How the terminal of a TerminalRun is set up.
struct TerminalSetup {
    unsigned short rows = 40; // the terminal is this high and 120 columns wide
    bool tostop = false;      // `stty tostop`: output from a background group stops it
    bool background = false;  // the installer runs in a background group (`installer &` at a shell)
};

// The installer in a terminal of its own, as a shell starts it: the
// pseudo-terminal is its controlling terminal and its group the foreground
// one, so the key Ctrl+C is an interrupt to it (in the background: a
// group of its own beside the terminal's foreground group, whose leader
// waits for it).
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                TerminalSetup setup = {}) {
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        struct winsize size = {setup.rows, 120, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            struct termios settings {};
            if (setup.tostop && ::tcgetattr(STDIN_FILENO, &settings) == 0) {
                settings.c_lflag |= TOSTOP;
                ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
            }
            if (setup.background) {
                const pid_t installer = ::fork();
                if (installer == 0) {
                    // Gone with the run's terminal, should a test end it.
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                    ::setpgid(0, 0);
                    ::execve(argv[0], argv.data(), envp.data());
                    ::_exit(127);
                }
                int status = 0;
                while (installer > 0 && ::waitpid(installer, &status, 0) < 0 && errno == EINTR) {
                }
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (master_ >= 0) ::close(master_);
    }
    bool started() const { return pid_ > 0 && master_ >= 0; }
    // Reads what the terminal shows until it showed `text` (true), also
    // across a line the console broke, or a minute has passed.
    bool awaitText(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!showed(text)) {
            if (std::chrono::steady_clock::now() >= end || !readSome(100)) return showed(text);
        }
        return true;
    }
    void signal(int number) { EXPECT_EQ(::kill(pid_, number), 0); }
    void type(const std::string& keys) { EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    // Answers every question with Enter until the installer ends (at most a
    // minute); its exit code.
    int finish() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) return -1;
            if (!readSome(100) && ::waitpid(pid_, &status, WNOHANG) != 0) break;
            if (screen_.size() > answeredAt_ && screen_.back() != '\n') {
                answeredAt_ = screen_.size();
                type("\r");
            }
        }
        pid_ = -1;
        // The installer may have ended before the loop read anything: what
        // it wrote is still in the terminal.
        drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& screen() const { return screen_; }
    // Whether the terminal showed `text`, also where the console broke
    // its line at a blank to fit the terminal's width (how long a line is
    // depends on the sandbox's paths).
    bool showed(const std::string& text) const {
        std::string folded;
        for (size_t i = 0; i < screen_.size(); ++i) {
            if (screen_[i] == '\r' && i + 1 < screen_.size() && screen_[i + 1] == '\n') continue;
            folded += screen_[i] == '\n' ? ' ' : screen_[i];
        }
        return folded.find(text) != std::string::npos;
    }

private:
    // False once the terminal has nothing more to give (the installer ended).
    bool readSome(int waitMs) {
        struct pollfd entry = {master_, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0) return true;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        screen_.append(buffer, size_t(got));
        return true;
    }
    // Reads what an ended installer left in the terminal: until the
    // terminal says its last writer is gone, or nothing more comes within a
    // second (a program of the run's still holding it).
    void drain() {
        for (;;) {
            struct pollfd entry = {master_, POLLIN, 0};
            if (::poll(&entry, 1, 1000) <= 0) return;
            char buffer[4096];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) return;
            screen_.append(buffer, size_t(got));
        }
    }
    pid_t pid_ = -1;
    int master_ = -1;
    std::string screen_;
    size_t answeredAt_ = 0;
};

}  // namespace install_run_test
