#pragma once
// The MD5 message digest as RFC 1321 defines it, for the one-time-password
// response. Not for anything that needs a secure hash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class CMD5
{
public:
    using Digest = std::array<uint8_t, 16>;

    CMD5();
    void Update(const void* data, size_t length);
    // Pads, appends the bit count and returns the digest; the context is then
    // spent and starts over.
    Digest Finish();

    static Digest Of(const void* data, size_t length);
    static Digest Of(std::string_view text) { return Of(text.data(), text.size()); }

private:
    void Transform(const uint8_t* block);

    uint32_t m_state[4];
    uint64_t m_bitCount = 0;
    uint8_t m_buffer[64] = {};
};
