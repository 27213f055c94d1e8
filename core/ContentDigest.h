#pragma once
// A short name for what a cached file is made of (64-bit FNV-1a over the
// parts added): equal parts give an equal text in every run, so a file named
// by it is found again instead of made again, and other parts give another
// name. Enough to tell one user's cached files apart; not a defence against
// anyone choosing inputs to collide.

#include <cstdint>
#include <string_view>

#include "core/String.h"

class CContentDigest
{
public:
    // Each part is closed by a separator, so that "ab"+"c" and "a"+"bc"
    // differ.
    void Add(std::string_view bytes);
    void AddNumber(std::uint64_t value);

    // Sixteen lower-case hexadecimal digits.
    CString GetText() const;

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};
