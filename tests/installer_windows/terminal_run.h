// The installer executable as a job of a job-control shell in a
// pseudo-terminal of its own, as a person starts it at a shell, for the
// tests that type into it or signal it there: what the terminal shows, the
// keys a person types, Enter for every question until the run ends.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace install_run_test {

// How the terminal of a TerminalRun is set up.
struct TerminalSetup {
    unsigned short rows = 40; // the terminal is this high and 120 columns wide
    bool tostop = false;      // `stty tostop`: output from a background group stops it
    bool background = false;  // the installer runs in a background group (`installer &` at a shell)
    // Shell commands the shell runs before it starts the installer (a job
    // of its own, say), with the installer's environment.
    std::string shellFirst;
};

// The installer as a job of an interactive bash (job control on) in a
// terminal of its own: the pseudo-terminal is the shell's controlling
// terminal, and the installer's group, which the shell makes for it, the
// foreground one while it runs (in the background: beside the shell's).
// Its group is not orphaned (its parent, the shell, is in another group of
// the same session), so the kernel stops it as it would at a person's
// shell when it reads or sets the terminal from the background; the shell
// then says "Stopped", as it says it when the installer is stopped by a
// signal, and reads a line: `fg` (typed) continues the installer in the
// foreground, an empty line ends the shell with the stopped run's status.
// The terminal's exit code is the shell's: the installer's, or 128 plus
// the signal that ended or stopped it.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                TerminalSetup setup = {}) {
        std::string script = "unset HISTFILE\n" + setup.shellFirst + "\n";
        script += setup.background ? "\"$@\" &\nwait $!\n" : "\"$@\"\n";
        script += "status=$?\n"
                  "while jobs %% >/dev/null 2>&1; do\n"
                  "  printf '$ '\n"
                  "  IFS= read -r line || break\n"
                  "  [ -n \"$line\" ] || break\n"
                  "  eval \"$line\"\n"
                  "  status=$?\n"
                  "done\n"
                  "(exit $status)\n";
        program_ = arguments.empty() ? std::string() : arguments.front();
        std::vector<std::string> shell = {"/bin/bash", "--norc", "--noprofile", "-i", "-c", script, "bash"};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (const std::string& a : shell) argv.push_back(const_cast<char*>(a.c_str()));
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
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        findInstaller();
        if (installer_ > 0) ::kill(-installer_, SIGKILL);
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
    // Signals the installer (not the shell).
    void signal(int number) {
        const pid_t installer = installerId();
        ASSERT_GT(installer, 0) << "the shell started no installer";
        EXPECT_EQ(::kill(installer, number), 0);
    }
    void type(const std::string& keys) { EXPECT_EQ(::write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    // Answers every question with Enter until the terminal shows `text`
    // (true), or a minute has passed. A question is a line left open at
    // one of the console's prompt endings: a line the terminal got only
    // part of so far is not answered, so no Enter waits in the terminal
    // for the question after it.
    bool answerUntil(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!showed(text)) {
            if (std::chrono::steady_clock::now() >= end || !readSome(100)) return showed(text);
            if (!showed(text) && screen_.size() > answeredAt_ && endsAtAPrompt()) {
                answeredAt_ = screen_.size();
                type("\r");
            }
        }
        return true;
    }
    // Answers every question with Enter until the shell ends (at most a
    // minute); its exit code.
    int finish() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) return -1;
            findInstaller();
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
    // Whether the screen ends with a line left open at a prompt: a choice
    // or a default in brackets and a colon, or a pause's dots.
    bool endsAtAPrompt() const {
        const size_t lineEnd = screen_.rfind('\n');
        std::string open = screen_.substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
        while (!open.empty() && open.back() == ' ') open.pop_back();
        for (const std::string ending : {"):", "]:", "..."})
            if (open.size() >= ending.size() && open.compare(open.size() - ending.size(), ending.size(), ending) == 0)
                return true;
        return false;
    }
    // The installer: the shell's child that runs the installer's file
    // (once it has started it, within a minute), remembered so that it is
    // ended with the run whatever the shell did.
    pid_t installerId() {
        for (int i = 0; i < 600 && !findInstaller() && pid_ > 0; ++i) readSome(100);
        return installer_;
    }
    bool findInstaller() {
        if (installer_ > 0) return true;
        if (pid_ <= 0) return false;
        struct stat program {};
        if (::stat(program_.c_str(), &program) != 0) return false;
        std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
        for (long id = 0; children >> id;) {
            struct stat running {};
            if (::stat(("/proc/" + std::to_string(id) + "/exe").c_str(), &running) == 0 &&
                running.st_dev == program.st_dev && running.st_ino == program.st_ino)
                installer_ = pid_t(id);
        }
        return installer_ > 0;
    }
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
    std::string program_;
    pid_t installer_ = -1;
    int master_ = -1;
    std::string screen_;
    size_t answeredAt_ = 0;
};

}  // namespace install_run_test
