#include "core/Random.h"

#include <random>
#include <sys/random.h>

std::uint64_t RandomNumber()
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof(value), 0) == static_cast<ssize_t>(sizeof(value))) return value;
    // Only a kernel without getrandom gets here.
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}
