#pragma once
// How many CPUs this process may keep busy at once: the CPUs it may run on
// (its affinity, as `taskset` or a container's cpuset leaves it), or fewer
// where the control group's CPU quota (cgroup v2 cpu.max, of its own group
// or of any group above it) allows less time than that.

// Standard headers
#include <filesystem>
#include <optional>
#include <string_view>

// At least 1. Read anew on each call: the affinity belongs to the calling
// thread (inherited by the threads it starts).
int GetUsableCpuCount();

// The CPUs that a cpu.max text ("<quota> <period>" in microseconds, or
// "max <period>") allows, rounded up and at least 1; nothing when there is
// no limit or the text is not of that form.
std::optional<int> ParseCpuMax(std::string_view text);

// The lowest limit of cpu.max in the group named by a /proc/<pid>/cgroup
// text (its "0::<path>" line) and in each group above it, below the
// hierarchy's mount point; nothing when none of them limits.
std::optional<int> GetCgroupCpuLimit(const std::filesystem::path& mountPoint, std::string_view procCgroup);
