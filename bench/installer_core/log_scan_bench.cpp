// Finding every record of one kind in an action log (the uninstallation
// looks for its MODIFYFILE records this way) against reading the log once
// line by line, for logs of 6,000 and 30,000 such records among as many
// file records; the minimum and median of the rounds. Whether the text
// holds a NUL is noted once per text, so the search grows with the log,
// not with its square. A plain program, run by hand:
//   bench_log_scan [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/core/action_log.h"

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string logOf(int records) {
    std::string log = "/opt/p/install.xml\r\n/opt/p/backup.bin\r\nNUMVARS\t0\r\n";
    for (int i = 0; i < records; ++i) {
        log += "FILE\tCREATE\t/opt/p/files/file" + std::to_string(i) + ".dat\r\n";
        log += "MODIFYFILE\tADDAFTER\t/opt/p/etc/conf" + std::to_string(i) + "\t/opt/p/src" + std::to_string(i) + "\r\n";
    }
    return log;
}

// How many MODIFYFILE records one pass found (so that nothing is
// optimised away): searched for by kind, or every line read.
size_t found(const std::string& text, bool byKind) {
    LogText log;
    log.text = text;
    std::string line;
    size_t count = 0;
    if (byKind) {
        while (readLogLineStartingWith(log, "MODIFYFILE", line)) ++count;
    } else {
        while (readLogLine(log, line)) count += recordIs(line, "MODIFYFILE") ? 1 : 0;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    for (const int records : {6000, 30000}) {
        const std::string text = logOf(records);
        std::vector<double> searched, read;
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            const size_t a = found(text, true);
            searched.push_back(seconds(std::chrono::steady_clock::now() - start));
            start = std::chrono::steady_clock::now();
            const size_t b = found(text, false);
            read.push_back(seconds(std::chrono::steady_clock::now() - start));
            if (a != size_t(records) || b != size_t(records)) {
                std::fprintf(stderr, "found %zu and %zu of %d records\n", a, b, records);
                return 1;
            }
        }
        std::printf("%6d MODIFYFILE records (%zu KiB): by kind min %.2f ms median %.2f ms, read once min %.2f ms "
                    "median %.2f ms\n",
                    records, text.size() / 1024, 1000 * *std::min_element(searched.begin(), searched.end()),
                    1000 * median(searched), 1000 * *std::min_element(read.begin(), read.end()), 1000 * median(read));
    }
    return 0;
}
