// Preloaded (LD_PRELOAD) into the program by the start-up test: notes every
// write to the environment and the start of the picture library, in the
// order they happen, in the file ORV_PROBE_LOG names. One line each:
//   <process id> <main|other> <write|start> <variable or library>
// "main" is the process's first thread (the UI thread). The calls go on to
// the C library and libvips unchanged.

// Standard headers
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

int g_log = -1;

__attribute__((constructor)) void OpenLog()
{
    if (const char* path = std::getenv("ORV_PROBE_LOG"))
        g_log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

void Note(const char* what, const char* name)
{
    if (g_log < 0)
        return;
    // putenv's text carries the value: the name is what comes before "=".
    const std::size_t length = name ? std::strcspn(name, "=") : 0;
    const bool mainThread = syscall(SYS_gettid) == getpid();
    char line[300];
    const int size = std::snprintf(line, sizeof line, "%d %s %s %.*s\n", int(getpid()), mainThread ? "main" : "other",
                                   what, int(length > 200 ? 200 : length), name ? name : "");
    if (size > 0)
        (void)!write(g_log, line, std::size_t(size));
}

template <typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int setenv(const char* name, const char* value, int replace)
{
    Note("write", name);
    static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
    return next(name, value, replace);
}

int unsetenv(const char* name)
{
    Note("write", name);
    static const auto next = Next<int (*)(const char*)>("unsetenv");
    return next(name);
}

int putenv(char* text)
{
    Note("write", text);
    static const auto next = Next<int (*)(char*)>("putenv");
    return next(text);
}

int clearenv()
{
    Note("write", "(all)");
    static const auto next = Next<int (*)()>("clearenv");
    return next();
}

int vips_init(const char* argv0)
{
    Note("start", "libvips");
    static const auto next = Next<int (*)(const char*)>("vips_init");
    return next(argv0);
}

} // extern "C"
