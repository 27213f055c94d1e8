/*
 * Builds the response in three steps. It hashes and folds the seed and pass phrase, then repeats
 * the fold on the 8-byte key `count` times. It then spells the 64 bits plus a 2-bit checksum as
 * six 11-bit dictionary indices.
 */
#include "ftpengine/OneTimePassword.h"

#include "ftpengine/MD5.h"

OneTimePasswordKey FoldMD5(const void* data, size_t length)
{
    const CMD5::Digest digest = CMD5::Of(data, length);
    OneTimePasswordKey key;
    // Folding XORs each of the first eight digest bytes with the byte eight further on, e.g.
    // key[0] = digest[0] ^ digest[8].
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(digest[i] ^ digest[i + 8]);
    return key;
}

OneTimePasswordKey ComputeOneTimePasswordKey(int count, std::string_view seedAndPassPhrase)
{
    OneTimePasswordKey key = FoldMD5(seedAndPassPhrase.data(), seedAndPassPhrase.size());
    for (int i = 0; i < count; ++i) key = FoldMD5(key.data(), key.size());
    return key;
}

unsigned ExtractBits(const uint8_t* bytes, unsigned first, unsigned count)
{
    // The bits lie within three bytes at most, since count <= 11.
    const unsigned byte = first / 8;
    const unsigned window = (unsigned{bytes[byte]} << 16) | (unsigned{bytes[byte + 1]} << 8) | unsigned{bytes[byte + 2]};
    // For first 55 and count 11: byte 6, window bytes 6 to 8, shift 24 - 7 - 11 = 6, mask 0x7FF.
    const unsigned shift = 24 - (first % 8) - count;
    return (window >> shift) & ((1u << count) - 1);
}

CString EncodeSixWords(const OneTimePasswordKey& key)
{
    // Eight bytes, the checksum byte, and one spare so that the three-byte
    // window of the last word stays inside the array.
    uint8_t bits[10] = {};
    for (size_t i = 0; i < key.size(); ++i) bits[i] = key[i];
    unsigned sum = 0;
    for (unsigned i = 0; i < 64; i += 2) sum += ExtractBits(bits, i, 2);
    bits[8] = static_cast<uint8_t>((sum & 3) << 6);

    CString words;
    for (unsigned i = 0; i < 6; ++i)
    {
        if (i > 0) words += L' ';
        words += CString(kOneTimePasswordWords[ExtractBits(bits, i * 11, 11)]);
    }
    return words;
}

CString ComputeOneTimePassword(int count, const CString& seedAndPassPhrase)
{
    return EncodeSixWords(ComputeOneTimePasswordKey(count, seedAndPassPhrase.ToUtf8()));
}
