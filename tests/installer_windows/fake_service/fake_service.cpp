// A program for the running-application tests. Run with "-stop" it leaves
// the file "stop-requested" beside itself and ends; run with "obey" it
// waits (at most 30 s) until that file appears and ends with 0; run
// otherwise it just waits 30 s. Copied under names of the test's own.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 2;
    self[n] = 0;
    std::string marker(self);
    marker = marker.substr(0, marker.rfind('/')) + "/stop-requested";
    if (argc > 1 && std::strcmp(argv[1], "-stop") == 0) {
        FILE* file = std::fopen(marker.c_str(), "w");
        if (file) std::fclose(file);
        return 0;
    }
    const bool obey = argc > 1 && std::strcmp(argv[1], "obey") == 0;
    for (int i = 0; i < 3000; ++i) {
        if (obey && access(marker.c_str(), F_OK) == 0) return 0;
        usleep(10000);
    }
    return 0;
}
