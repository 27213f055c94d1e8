#include "platform/AllocatorMemory.h"

// Standard headers
#include <algorithm>
#include <cstddef>

// Third-party headers
#include <dlfcn.h>
#include <malloc.h>

// Ours
#include "core/UsableCpus.h"

namespace {

// tcmalloc (linked by the build; the sanitizer builds bring their own
// allocators) is found by name, so that a build without it needs nothing.
template <typename Function>
Function FindTcmalloc(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

// The threads' caches of tcmalloc may hold 32 MiB of freed memory in all by
// default; with the picture workers and libvips' own threads that showed as
// 25 MiB of the peak of a site of 90 large photographs on eight workers, and
// a limit of 8 MiB cost no speed.
// On glibc's allocator each thread gets a heap of its own that keeps what
// the thread freed: there the heaps are one a CPU the process may use, two
// to eight (too few serialise the workers on their locks: with two, the
// covers of 300 galleries took a quarter longer on eight workers).
void LimitAllocatorCaches()
{
    using SetProperty = int (*)(const char*, size_t);
    if (const auto set = FindTcmalloc<SetProperty>("MallocExtension_SetNumericProperty"))
        set("tcmalloc.max_total_thread_cache_bytes", size_t{8} << 20);
    else
        mallopt(M_ARENA_MAX, std::clamp(GetUsableCpuCount(), 2, 8));
}

void ReleaseFreeMemory()
{
    // The C entry of MallocExtension::instance()->ReleaseFreeMemory().
    using Release = void (*)();
    if (const auto release = FindTcmalloc<Release>("MallocExtension_ReleaseFreeMemory"))
        release();
    else
        malloc_trim(0);
}
