#pragma once
// Runs a program in a child process of its own and measures it: wall time
// and the peak memory the kernel counted for the child, so that each side
// of a benchmark is measured alone.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct ChildRun
{
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

inline double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the program (found on PATH) and waits for it; its own peak memory
// comes from the kernel's account of the child. Quiet: its output goes to
// /dev/null.
inline ChildRun Run(const std::vector<std::string>& arguments, bool quiet = false)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
    {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    ChildRun run;
    const double start = Now();
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = Now() - start;
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Starts the program (a path) with its standard output to a pipe, whose
// reading end goes to output, and its errors to /dev/null; returns its
// process id, or 0 (with the reason on standard error) when it could not
// start.
inline pid_t StartWithOutput(const std::vector<std::string>& arguments, int& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (error != 0)
    {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(error));
        close(pipeEnds[0]);
        return 0;
    }
    output = pipeEnds[0];
    return pid;
}

} // namespace bench
