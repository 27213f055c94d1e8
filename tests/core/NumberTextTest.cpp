/*
 * Covers the number text helpers: strict 32-bit integer parsing with a separate overflow result,
 * the project-file text form of doubles and its exact round trip, lenient and strict double
 * reading, and a short form for display.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/NumberText.h"

TEST(NumberTextTest, Int32ParsesStrictly)
{
    struct Case
    {
        const wchar_t* text;
        ENumberParse result;
        std::int32_t value;
    };
    // White space around the number and leading zeros are allowed, and any other stray character
    // makes the whole text NotANumber; one past either end of the 32-bit range reports Overflow.
    const Case cases[] = {
        {L"12", ENumberParse::Ok, 12},
        {L"-3", ENumberParse::Ok, -3},
        {L"+5", ENumberParse::Ok, 5},
        {L" \t7 \n", ENumberParse::Ok, 7},
        {L"007", ENumberParse::Ok, 7},
        {L"2147483647", ENumberParse::Ok, 2147483647},
        {L"-2147483648", ENumberParse::Ok, std::numeric_limits<std::int32_t>::min()},
        {L"2147483648", ENumberParse::Overflow, 0},
        {L"-2147483649", ENumberParse::Overflow, 0},
        {L"99999999999999999999999", ENumberParse::Overflow, 0},
        {L"", ENumberParse::NotANumber, 0},
        {L"  ", ENumberParse::NotANumber, 0},
        {L"-", ENumberParse::NotANumber, 0},
        {L"12abc", ENumberParse::NotANumber, 0},
        {L"1 2", ENumberParse::NotANumber, 0},
        {L"1.5", ENumberParse::NotANumber, 0},
        {L"0x10", ENumberParse::NotANumber, 0},
        {L"\x0661\x0662", ENumberParse::NotANumber, 0}, // Arabic-Indic digits are not decimal digits here
    };
    for (const Case& c : cases)
    {
        std::int32_t value = 99;
        EXPECT_EQ(ParseInt32(c.text, value), c.result) << CString(c.text);
        // On failure the output keeps its old 99.
        EXPECT_EQ(value, c.result == ENumberParse::Ok ? c.value : 99) << CString(c.text);
    }
}

TEST(NumberTextTest, DoublesAreWrittenInTheProjectFileForm)
{
    struct Case
    {
        double value;
        const wchar_t* text;
    };
    // Whole values end in a bare point, as in "2." and "0.", and so does a one-digit mantissa
    // before an exponent, as in "5.e-002". Exponents carry a sign and three digits. 1.5e77 is
    // written out in full, while 1e78 takes an exponent.
    const Case cases[] = {
        {2.0, L"2."},
        {0.5, L"0.5"},
        {39448.5, L"39448.5"},
        {0.1, L"0.1"},
        {-2.25, L"-2.25"},
        {0.0, L"0."},
        {1200.0, L"1200."},
        {0.1 + 0.2, L"0.30000000000000004"},
        {0.05, L"5.e-002"},
        {1.25e-5, L"1.25e-005"},
        {1e78, L"1.e+078"},
        {1e-300, L"1.e-300"},
        {1.5e77, L"150000000000000000000000000000000000000000000000000000000000000000000000000000."},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDoubleText(c.value), CString(c.text)) << c.value;
}

TEST(NumberTextTest, EveryWrittenDoubleReadsBackExactly)
{
    const double values[] = {39448.5, 1.0 / 3.0, -1e-310, 6.02214076e23, 2958465.9999884259, 0.1 + 0.2,
                             std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()};
    // Includes subnormals, the largest double and a sum with rounding error; each written text
    // must read back as the same value.
    for (double v : values) EXPECT_EQ(ParseDoubleLenient(FormatDoubleText(v).str()), v) << FormatDoubleText(v);
}

TEST(NumberTextTest, LenientReadingStopsAtTheFirstCharacterThatDoesNotFit)
{
    struct Case
    {
        const wchar_t* text;
        double value;
    };
    // A comma works as the decimal point, but only the first one counts. "1e" and "1e+" keep the
    // mantissa and drop the unfinished exponent, and "1e-999" underflows to 0.
    const Case cases[] = {
        {L" 39448.5", 39448.5},  {L"39448,5", 39448.5}, {L"12abc", 12.0},  {L"abc", 0.0},
        {L"", 0.0},              {L"-1.5e3x", -1500.0}, {L".5", 0.5},      {L"5.", 5.0},
        {L"+3", 3.0},            {L"1e", 1.0},          {L"1e+", 1.0},     {L"1,5,6", 1.5},
        {L"1e-999", 0.0},        {L"-", 0.0},           {L"\t2.5e2", 250.0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseDoubleLenient(c.text), c.value) << CString(c.text);
    EXPECT_EQ(ParseDoubleLenient(L"1e999"), std::numeric_limits<double>::infinity());
}

TEST(NumberTextTest, StrictReadingWantsTheWholeText)
{
    double value = 7;
    // Spaces around the number and a comma as the point are accepted.
    EXPECT_TRUE(ParseDoubleStrict(L" 1,5 ", value));
    EXPECT_EQ(value, 1.5);
    // Infinity, NaN, out-of-range values, text after the number and a lone point all fail, and
    // value stays 7.
    for (const wchar_t* bad : {L"1.5x", L"", L"inf", L"nan", L"1e999", L"1 5", L"."})
    {
        value = 7;
        EXPECT_FALSE(ParseDoubleStrict(bad, value)) << CString(bad);
        EXPECT_EQ(value, 7);
    }
}

TEST(NumberTextTest, ShortFormForDisplay)
{
    // The short form rounds away the error in 0.1+0.2, writes 2 without a point and uses an
    // exponent for 1e20.
    EXPECT_EQ(FormatDoubleShort(0.1 + 0.2), CString(L"0.3"));
    EXPECT_EQ(FormatDoubleShort(2.0), CString(L"2"));
    EXPECT_EQ(FormatDoubleShort(-39448.25), CString(L"-39448.25"));
    EXPECT_EQ(FormatDoubleShort(1e20), CString(L"1e+20"));
}
