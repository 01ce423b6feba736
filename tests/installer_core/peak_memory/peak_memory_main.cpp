// Runs a program and prints its peak resident memory in KiB; ends with the
// program's exit code (128 plus the signal that ended it).
//
//   norda-peak-memory PROGRAM [ARGUMENT...]
//
// A test that limits a program's memory starts it through this small
// process. The peak a parent reads for its forked child counts the pages
// the child had from the parent at the fork, before the program ran: a
// test program's own memory, which grows from test to test, would be taken
// for the program's. Forked from here, the program starts with next to
// nothing of its parent's, and the peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: norda-peak-memory PROGRAM [ARGUMENT...]\n");
        return 125;
    }
    const pid_t child = fork();
    if (child < 0) return 125;
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 125;
    std::printf("%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
