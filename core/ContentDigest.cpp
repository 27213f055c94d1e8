/*
 * Folds bytes into a running FNV-1a hash, closing each part with the byte 0xff, and prints the
 * state as fixed-width hex.
 */
#include "core/ContentDigest.h"

void CContentDigest::Add(std::string_view bytes)
{
    for (const char c : bytes)
    {
        m_hash ^= static_cast<unsigned char>(c);
        m_hash *= 0x100000001b3ULL;
    }
    m_hash ^= 0xff;
    m_hash *= 0x100000001b3ULL;
}

void CContentDigest::AddNumber(std::uint64_t value)
{
    // Least significant byte first, so the digest does not depend on the host's byte order.
    char bytes[8];
    for (char& byte : bytes)
    {
        byte = static_cast<char>(value & 0xff);
        value >>= 8;
    }
    Add(std::string_view(bytes, sizeof(bytes)));
}

CString CContentDigest::GetText() const
{
    CString text;
    text.Format(L"%016llx", static_cast<unsigned long long>(m_hash));
    return text;
}
