#include "core/UsableCpus.h"

// Standard headers
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

// POSIX
#include <sched.h>

namespace {

// Where a cgroup v2 hierarchy is mounted on every current distribution.
constexpr char kCgroupMount[] = "/sys/fs/cgroup";

std::string ReadSmallFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<std::int64_t> ParseCount(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The CPUs in the calling thread's affinity mask; 0 when it cannot be read.
int GetAffinityCpuCount()
{
    // The mask grows with the CPUs the kernel knows; a set too small for
    // them is refused with EINVAL.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2)
    {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0) return count;
        if (errno != EINVAL) return 0;
    }
    return 0;
}

} // namespace

std::optional<int> ParseCpuMax(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = text.substr(0, space);
    const std::optional<std::int64_t> period = ParseCount(text.substr(space + 1));
    if (!period || *period <= 0) return std::nullopt;
    if (quotaText == "max") return std::nullopt;
    const std::optional<std::int64_t> quota = ParseCount(quotaText);
    if (!quota || *quota <= 0) return std::nullopt;
    // Part of a CPU still wants a worker of its own.
    const std::int64_t cpus = (*quota + *period - 1) / *period;
    return static_cast<int>(std::clamp<std::int64_t>(cpus, 1, 1 << 20));
}

std::optional<int> GetCgroupCpuLimit(const std::filesystem::path& mountPoint, std::string_view procCgroup)
{
    // The unified hierarchy's line is "0::<path>"; the others (cgroup v1)
    // carry no cpu.max.
    std::string_view path;
    bool found = false;
    while (!procCgroup.empty())
    {
        const std::size_t end = procCgroup.find('\n');
        const std::string_view line = procCgroup.substr(0, end);
        procCgroup.remove_prefix(end == std::string_view::npos ? procCgroup.size() : end + 1);
        if (line.substr(0, 3) == "0::")
        {
            path = line.substr(3);
            found = true;
        }
    }
    if (!found) return std::nullopt;
    // A group's limit holds for every group below it.
    std::optional<int> lowest;
    std::filesystem::path group = std::filesystem::path(path).relative_path();
    for (;;)
    {
        const std::optional<int> limit = ParseCpuMax(ReadSmallFile(mountPoint / group / "cpu.max"));
        if (limit && (!lowest || *limit < *lowest)) lowest = limit;
        if (group.empty()) break;
        group = group.parent_path();
    }
    return lowest;
}

int GetUsableCpuCount()
{
    int cpus = GetAffinityCpuCount();
    if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
    const std::optional<int> quota = GetCgroupCpuLimit(kCgroupMount, ReadSmallFile("/proc/self/cgroup"));
    if (quota) cpus = std::min(cpus, *quota);
    return std::max(1, cpus);
}
