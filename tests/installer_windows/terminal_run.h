// The installer executable in a pseudo-terminal of its own, as a shell
// starts it, for the tests that type into it or signal it there: what the
// terminal shows, the keys a person types, Enter for every question until
// the run ends.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace install_run_test {

// The installer in a terminal of its own, as a shell starts it: the
// pseudo-terminal is its controlling terminal and its group the foreground
// one, so the key Ctrl+C is an interrupt to it.
class TerminalRun {
public:
    // A terminal `rows` high and 120 columns wide.
    TerminalRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                unsigned short rows = 40) {
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        struct winsize size = {rows, 120, 0, 0};
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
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
    // Reads what the terminal shows until it holds `text` (true) or a
    // minute has passed.
    bool awaitText(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (screen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end || !readSome(100)) return screen_.find(text) != std::string::npos;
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
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& screen() const { return screen_; }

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
    pid_t pid_ = -1;
    int master_ = -1;
    std::string screen_;
    size_t answeredAt_ = 0;
};

}  // namespace install_run_test
