/*
 * Checks that the converter writes variants as page text: dates lose their time of day, while
 * empty values and values of a type with no content give empty text. 14.5/24 of a day is 14:30,
 * which is dropped.
 */
#include <gtest/gtest.h>

#include "generation/ContentGenerator.h"

namespace {

TEST(ConvertToStringTest, ShowsValuesAsPageText)
{
    const CContentGeneratorStringConverter writer;
    const struct
    {
        const char* name;
        CVariant value;
        const wchar_t* expected;
    } cases[] = {
        {"Empty", CVariant(), L""},
        {"Text", CVariant(L"Summer"), L"Summer"},
        {"Integer", CVariant(std::int32_t{-12}), L"-12"},
        {"DateDropsTheTime", CVariant::FromDate(39448.0 + 14.5 / 24), L"2008-01-01"},
        // -1.25 is 06:00 on the day before day 0; the day stays that day.
        {"EarlyDateKeepsItsDay", CVariant::FromDate(-1.25), L"1899-12-29"},
        {"TypeWithoutContent", CVariant::OfType(13), L""},
    };
    for (const auto& c : cases)
    {
        // Seeded with other text so the empty cases show the output is overwritten, not left as it
        // was.
        CString text = L"stale";
        writer.ConvertToString(c.value, text);
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

} // namespace
