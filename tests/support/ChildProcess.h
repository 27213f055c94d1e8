#pragma once
// Runs a piece of a test in a child process of its own, which may end the
// way a killed program does (SIGKILL), leaving on disk what such a program
// leaves. The child runs only the body (no test assertions reach the
// parent from it) and exits with 0 after it, 2 when it threw.

#include <cerrno>
#include <functional>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's id, -1 when none started.
inline pid_t StartChild(const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    int code = 0;
    try
    {
        body();
    }
    catch (...)
    {
        code = 2;
    }
    _exit(code);
}

// The child's wait status (WIFSIGNALED, WTERMSIG ...), -1 when there is none.
inline int WaitForChild(pid_t pid)
{
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

inline int RunInChild(const std::function<void()>& body) { return WaitForChild(StartChild(body)); }

// Ends the calling process as kill -9 does.
inline void KillSelf() { kill(getpid(), SIGKILL); }
