// Preloaded (LD_PRELOAD) into the program by a session-end test, and so into
// the processes WebKit starts for the program's web views: each of those
// stops itself before its main runs, which is before it has sent WebKit the
// word that says it came up, and goes on only when it is continued
// (SIGCONT). The program itself runs on untouched.

// Standard headers
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

__attribute__((constructor)) void HoldWebKitProcess()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    path[length] = '\0';
    const char* name = std::strrchr(path, '/');
    if (name && std::strncmp(name + 1, "WebKit", 6) == 0)
        raise(SIGSTOP);
}

} // namespace
