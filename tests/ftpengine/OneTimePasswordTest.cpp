/*
 * Checks the MD5 digest, the one-time password key and its six-word encoding, the word table, the
 * bit-field reader and the choice of password sent after a 331 reply, all against fixed expected
 * results. MD5 is fed both whole and in growing pieces. The one-time password cases compute the
 * key for a given count from the lower-cased seed followed by the pass phrase. The reply cases
 * show which 331 texts trigger an otp-md5 answer and which fall back to the plain pass phrase.
 */
#include <gtest/gtest.h>

#include <string>

#include "ftpengine/CommandSequence.h"
#include "ftpengine/MD5.h"
#include "ftpengine/OneTimePassword.h"
#include "platform/ErrorNumbers.h"

namespace {

// Writes two lower-case digits per byte, high nibble first, to match the expected strings; byte
// 0x9e becomes "9e".
std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

template <size_t N> std::string Hex(const std::array<uint8_t, N>& bytes) { return Hex(bytes.data(), N); }

} // namespace

// The test suite of RFC 1321 (A.5), and messages around the padding's
// block boundary, fed whole and in uneven pieces.
TEST(MD5, MatchesTheReferenceDigests)
{
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const auto& c : cases)
    {
        // Each message is hashed once whole through CMD5::Of and once through Update calls on
        // uneven pieces, and both must give the same digest.
        EXPECT_EQ(Hex(CMD5::Of(c.message)), c.digest) << c.message.size() << " bytes";
        CMD5 pieces;
        // Piece sizes grow as 1, 3, 7, 15 and so on. For 1000 bytes the pieces are 1, 3, 7, 15,
        // 31, 63, 127 and 255 (502 bytes), and then min clips the last one to 498.
        for (size_t at = 0, step = 1; at < c.message.size(); at += step, step = step * 2 + 1)
            pieces.Update(c.message.data() + at, std::min(step, c.message.size() - at));
        EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.message.size() << " bytes in pieces";
    }
}

// The MD5 results of RFC 2289 (Appendix C): the 64 bits and their six words.
TEST(OneTimePassword, MatchesTheRfcResults)
{
    const struct
    {
        const char* passPhrase;
        const char* seed;
        int count;
        const char* hex;
        const wchar_t* words;
    } cases[] = {
        {"This is a test.", "TeSt", 0, "9e876134d90499dd", L"INCH SEA ANNE LONG AHEM TOUR"},
        {"This is a test.", "TeSt", 1, "7965e05436f5029f", L"EASE OIL FUM CURE AWRY AVIS"},
        {"This is a test.", "TeSt", 99, "50fe1962c4965880", L"BAIL TUFT BITS GANG CHEF THY"},
        {"AbCdEfGhIjK", "alpha1", 0, "87066dd9644bf206", L"FULL PEW DOWN ONCE MORT ARC"},
        {"AbCdEfGhIjK", "alpha1", 1, "7cd34c1040add14b", L"FACT HOOF AT FIST SITE KENT"},
        {"AbCdEfGhIjK", "alpha1", 99, "5aa37a81f212146c", L"BODE HOP JAKE STOW JUT RAP"},
        {"OTP's are good", "correct", 0, "f205753943de4cf9", L"ULAN NEW ARMY FUSE SUIT EYED"},
        {"OTP's are good", "correct", 1, "ddcdac956f234937", L"SKIM CULT LOB SLAM POE HOWL"},
        {"OTP's are good", "correct", 99, "b203e28fa525be47", L"LONG IVY JULY AJAR BOND LEE"},
    };
    for (const auto& c : cases)
    {
        // The seed is lower-cased before it is put in front of the pass phrase, so "TeSt" and
        // "test" give the same input.
        CString seed(c.seed);
        seed.MakeLower();
        const CString input = seed + CString(c.passPhrase);
        EXPECT_EQ(Hex(ComputeOneTimePasswordKey(c.count, input.ToUtf8())), c.hex) << c.seed << " " << c.count;
        EXPECT_EQ(ComputeOneTimePassword(c.count, input), CString(c.words)) << c.seed << " " << c.count;

        // The chain: one more fold of the response for count n - 1 gives count n.
        if (c.count > 0)
        {
            // Folding the key for count n - 1 once more must give the hex of count n.
            const OneTimePasswordKey previous = ComputeOneTimePasswordKey(c.count - 1, input.ToUtf8());
            EXPECT_EQ(Hex(FoldMD5(previous.data(), previous.size())), c.hex);
        }
    }
    // A count below zero repeats nothing, like 0.
    EXPECT_EQ(ComputeOneTimePassword(-5, L"testThis is a test."), CString(L"INCH SEA ANNE LONG AHEM TOUR"));
}

TEST(OneTimePassword, DictionaryAndBitFields)
{
    // Checks the first entry, index 2047 (the largest value an 11-bit field reaches) and the
    // neighbouring entries 570 and 571.
    EXPECT_STREQ(kOneTimePasswordWords[0], "A");
    EXPECT_STREQ(kOneTimePasswordWords[570], "YOU");
    EXPECT_STREQ(kOneTimePasswordWords[571], "ABED");
    EXPECT_STREQ(kOneTimePasswordWords[2047], "YOKE");

    const uint8_t bytes[] = {0xA5, 0xFF, 0x00, 0x80, 0, 0, 0, 0, 0, 0};
    // Each call reads a field of the given width starting at the given bit offset; offset 14 with
    // width 11 spans bytes 1, 2 and 3.
    EXPECT_EQ(ExtractBits(bytes, 0, 2), 2u);
    EXPECT_EQ(ExtractBits(bytes, 0, 11), 0x52Fu);
    EXPECT_EQ(ExtractBits(bytes, 5, 11), 0x5FFu);
    EXPECT_EQ(ExtractBits(bytes, 14, 11), 0x601u);

    // All bits set: the checksum 96 keeps its low bits 0, so the last word is 2044.
    OneTimePasswordKey ones;
    ones.fill(0xFF);
    const CString longest = EncodeSixWords(ones);
    EXPECT_EQ(longest, CString(L"YOKE YOKE YOKE YOKE YOKE YEAR"));
    // Five four-letter words, "YEAR" and five spaces make 29 characters.
    EXPECT_EQ(longest.GetLength(), 29);
}

TEST(OneTimePassword, PasswordToSendAnswersAChallenge)
{
    const std::string passPhrase = "This is a test.";
    const std::string expected99 = "BAIL TUFT BITS GANG CHEF THY";
    const struct
    {
        const wchar_t* reply;
        std::string sent;
    } cases[] = {
        {L"331 Password required for joe.\r\n", passPhrase},
        {L"331 Response to otp-md5 99 test required for joe.\r\n", expected99},
        {L"331 Response to otp-md5 99 TeSt required\r\n", expected99},
        {L"331 otp-md5 99 test\r\n", expected99},
        {L"331 otp-md5 99 test", expected99},
        {L"331 otp-md5 0 TeSt ext\r\n", "INCH SEA ANNE LONG AHEM TOUR"},
        // The challenge word is case-sensitive.
        {L"331 OTP-MD5 99 test\r\n", passPhrase},
    };
    // A plain 331 sends the pass phrase unchanged. An "otp-md5 <count> <seed>" reply sends six
    // words whatever the seed's case, with or without CR LF and with trailing text after the seed.
    for (const auto& c : cases)
        EXPECT_EQ(GetPasswordToSend(FTPReply(331, c.reply), passPhrase), c.sent) << CString(c.reply);

    // The seed and count of the example challenge otp-md5 499 ke1234.
    const CString expected499 = ComputeOneTimePassword(499, L"ke1234secret");
    // Upper-case and lower-case seeds both give the words computed from "ke1234".
    EXPECT_EQ(GetPasswordToSend(FTPReply(331, L"331 otp-md5 499 ke1234 ext\r\n"), "secret"), expected499.ToUtf8());
    EXPECT_EQ(GetPasswordToSend(FTPReply(331, L"331 otp-md5 499 KE1234\r\n"), "secret"), expected499.ToUtf8());
}

TEST(OneTimePassword, AHugeSequenceCountIsRefused)
{
    // Each reply must throw kErrorInvalidData; a call that returns reaches ADD_FAILURE.
    for (const wchar_t* reply : {L"331 otp-md5 2147483647 seed\r\n", L"331 otp-md5 99999999999999 seed\r\n",
                                 L"331 otp-md5 10000 seed\r\n"})
    {
        try
        {
            GetPasswordToSend(FTPReply(331, reply), "secret");
            ADD_FAILURE() << "accepted " << CString(reply);
        }
        catch (int error)
        {
            EXPECT_EQ(error, kErrorInvalidData);
        }
    }
    // 9999 passes and 10000 is refused, so the limit lies between them.
    EXPECT_NO_THROW(GetPasswordToSend(FTPReply(331, L"331 otp-md5 9999 seed\r\n"), "secret"));
}
