// What the install benchmarks share: a side run in a child process of its
// own (its time on the clock, its processor time and its peak memory), the
// programs it times started directly (never through a shell, whose start
// would weigh on both sides of a ratio), series of such runs and the
// reports of interleaved pairs (the packaged files' content comes with it:
// bench/support/bench_content.h).
//
// A side may run pinned to a set of processors (`pinnedTo`): `tar -xzf`
// inflates in a second process and the install run on a second thread, so
// how many processors both may use changes both sides; the ratio is shown
// both ways.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_content.h"
#include "tools/package-writer/package_writer.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct Measure {
    double seconds;
    long peakKiB;
    int status;
    // Processor time (user and system) of the child and of the children it
    // waited for: under load it varies less than the time on the clock.
    double cpuSeconds = 0;
};

// The processors the timed children run on (empty: wherever the system
// puts them). Set with `pinTo`, inherited by what a child starts.
inline std::vector<int>& pinnedTo() {
    static std::vector<int> processors;
    return processors;
}

// Parses a processor list ("0-2", "1,3,5"); false when it names none.
inline bool parseProcessors(const std::string& text, std::vector<int>* out) {
    out->clear();
    size_t at = 0;
    while (at < text.size()) {
        char* end = nullptr;
        const long first = std::strtol(text.c_str() + at, &end, 10);
        long last = first;
        if (end == text.c_str() + at || first < 0 || first >= CPU_SETSIZE) return false;
        at = size_t(end - text.c_str());
        if (at < text.size() && text[at] == '-') {
            last = std::strtol(text.c_str() + at + 1, &end, 10);
            if (last < first || last >= CPU_SETSIZE) return false;
            at = size_t(end - text.c_str());
        }
        for (long cpu = first; cpu <= last; ++cpu) out->push_back(int(cpu));
        if (at < text.size() && text[at] != ',') return false;
        if (at < text.size()) ++at;
    }
    return !out->empty();
}

inline Measure inChild(const std::function<int()>& body) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!pinnedTo().empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const int cpu : pinnedTo()) CPU_SET(cpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        _exit(body());
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto toSeconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// For what is not timed (making the archive, printing the load): a line
// for the shell.
inline Measure shell(const std::string& command) {
    return inChild([&] {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

// A program started as it is, with no shell between: its arguments (the
// first found on PATH when it holds no slash) and the file that takes its
// output and errors (empty: the bench's own).
struct Command {
    std::vector<std::string> argv;
    std::string output;
};

[[noreturn]] inline void startCommand(const Command& command) {
    if (!command.output.empty()) {
        const int fd = open(command.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0) _exit(127);
        close(fd);
    }
    std::vector<char*> argv;
    for (const std::string& argument : command.argv) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// What is timed: the commands one after the other in the timed child, the
// last in place of the child (as a shell's "a && exec b" runs them, without
// the shell's own start on both sides of a ratio), with the environment's
// additions. The first that fails ends the row with its code.
inline Measure run(const std::vector<Command>& commands, const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    return inChild([&] {
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        for (size_t i = 0; i + 1 < commands.size(); ++i) {
            const pid_t pid = fork();
            if (pid == 0) startCommand(commands[i]);
            int status = 0;
            if (pid < 0 || waitpid(pid, &status, 0) != pid) return 127;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        if (!commands.empty()) startCommand(commands.back());
        return 0;
    });
}


// Several runs of one side: their minimum and median time, the largest peak.
struct Series {
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
    long peakKiB = 0;
    void add(const Measure& m) {
        seconds.push_back(m.seconds);
        cpuSeconds.push_back(m.cpuSeconds);
        peakKiB = std::max(peakKiB, m.peakKiB);
    }
    void addAll(const Series& other) {
        seconds.insert(seconds.end(), other.seconds.begin(), other.seconds.end());
        cpuSeconds.insert(cpuSeconds.end(), other.cpuSeconds.begin(), other.cpuSeconds.end());
        peakKiB = std::max(peakKiB, other.peakKiB);
    }
    double cpuMin() const { return *std::min_element(cpuSeconds.begin(), cpuSeconds.end()); }
    double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
    double median() const {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
};

// The q-quantile (0..1) of values, interpolated between neighbours.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t low = size_t(at);
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

// Two sides timed in interleaved pairs (one of each, back to back, the
// order alternating from pair to pair), so that both see the same load:
// each side's median, and the median of the pairs' ratios with its spread
// (quartiles and extremes), which holds the goal.
inline bool reportPairs(const char* what, const Series& ours, const char* tool, const Series& theirs, double goal) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.seconds.size() && i < theirs.seconds.size(); ++i)
        ratios.push_back(ours.seconds[i] / theirs.seconds[i]);
    const double median = quantile(ratios, 0.5);
    char verdict[64] = "for information";
    if (goal > 0)
        std::snprintf(verdict, sizeof verdict, "goal: median <= %.2f; %s", goal, median <= goal ? "met" : "MISSED");
    std::printf("%s: %zu interleaved pairs: ours median %.3f s (quartiles %.3f-%.3f s), %s median %.3f s "
                "(quartiles %.3f-%.3f s); ratio of each pair: median %.2f, quartiles %.2f-%.2f, range %.2f-%.2f "
                "(%s)\n",
                what, ratios.size(), ours.median(), quantile(ours.seconds, 0.25), quantile(ours.seconds, 0.75), tool,
                theirs.median(), quantile(theirs.seconds, 0.25), quantile(theirs.seconds, 0.75), median,
                quantile(ratios, 0.25), quantile(ratios, 0.75), quantile(ratios, 0), quantile(ratios, 1), verdict);
    return goal <= 0 || median <= goal;
}

// A `goal` of 0 shows the ratio for information.
inline bool report(const char* what, const Series& ours, const char* tool, const Series& theirs, double goal) {
    const double ratio = ours.min() / theirs.min();
    char verdict[48];
    if (goal > 0) {
        std::snprintf(verdict, sizeof verdict, "goal <= %.2f) %s", goal, ratio <= goal ? "met" : "MISSED");
    } else {
        std::snprintf(verdict, sizeof verdict, "for information)");
    }
    std::printf("%s: ours min %.3f s median %.3f s (peak %ld MiB), %s min %.3f s median %.3f s (peak %ld MiB): "
                "ratio %.2f (median %.2f; %s\n",
                what, ours.min(), ours.median(), ours.peakKiB / 1024, tool, theirs.min(), theirs.median(),
                theirs.peakKiB / 1024, ratio, ours.median() / theirs.median(), verdict);
    return goal <= 0 || ratio <= goal;
}

inline bool reportPeak(const char* what, const Series& ours, long limitMiB) {
    const bool met = ours.peakKiB < limitMiB * 1024;
    std::printf("%s: peak %ld MiB (goal < %ld MiB) %s\n", what, ours.peakKiB / 1024, limitMiB, met ? "met" : "MISSED");
    return met;
}

}  // namespace bench
