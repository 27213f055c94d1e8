#pragma once
// The number in a rendered attribute value, read the way templates have
// always been read: leading blanks (ASCII white space) and one sign are
// skipped, then decimal digits are taken up to the first other character.
// A text without digits gives 0; a number beyond 32 bits is clamped to the
// nearest 32-bit value.

#include <string_view>

int ParseAttributeNumber(std::string_view text);
