#pragma once

#include <cstdint>

// A random 64-bit number from the system's generator, for names that must
// not be guessed or collide.
std::uint64_t RandomNumber();
