#pragma once
// The response to a one-time-password challenge of the MD5 kind (RFC 2289):
// the seed and the secret pass phrase are hashed, folded to 64 bits, hashed
// and folded again `count` times, and written as six words of the standard
// dictionary.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/String.h"

using OneTimePasswordKey = std::array<uint8_t, 8>;

// The 2048 words, each up to four letters in a field of five bytes.
extern const char kOneTimePasswordWords[2048][5];

// Six upper-case words separated by single blanks (at most 29 characters)
// for the seed (already in lower case) followed directly by the pass phrase.
// A count of 0 or less hashes once and folds, nothing more.
CString ComputeOneTimePassword(int count, const CString& seedAndPassPhrase);

// The 64 bits behind the six words; `seedAndPassPhrase` is 8-bit (UTF-8).
OneTimePasswordKey ComputeOneTimePasswordKey(int count, std::string_view seedAndPassPhrase);
// One more step of the chain: MD5 of the 64 bits, folded.
OneTimePasswordKey FoldMD5(const void* data, size_t length);
// The six-word form of 64 bits, with their two-bit checksum.
CString EncodeSixWords(const OneTimePasswordKey& key);

// Up to 11 bits of `bytes` (eight bytes plus the checksum byte) from bit
// `first`, bits counted from the most significant bit of the first byte.
unsigned ExtractBits(const uint8_t* bytes, unsigned first, unsigned count);
