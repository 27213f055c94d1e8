/*
 * Tests a bag that maps names to variants. Names match without regard to case, including accented
 * letters, and are stored lower-cased. Setting an existing name replaces its entry, and a failed
 * lookup leaves the output untouched. Iteration yields the names in UTF-16 code-unit order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/VariableBag.h"

namespace {

// Collects the names in the order the bag's iteration yields them, so a test can check both the
// content and the sorting.
std::vector<CString> Names(const CVariableBag& bag)
{
    std::vector<CString> names;
    for (const auto& [name, value] : bag) names.push_back(name);
    return names;
}

} // namespace

TEST(VariableBagTest, NamesIgnoreCaseAndAreStoredInLowerCase)
{
    CVariableBag bag;
    bag.SetVariable(L"Title", CVariant(L"Summer"));
    CVariant out;
    ASSERT_TRUE(bag.GetVariable(L"TITLE", out));
    EXPECT_EQ(out, CVariant(L"Summer"));
    bag.SetVariable(L"\x00C9t\x00C9", CVariant(1));
    EXPECT_TRUE(bag.GetVariable(L"\x00E9T\x00E9", out));
    EXPECT_EQ(Names(bag), (std::vector<CString>{L"title", L"\x00E9t\x00E9"}));
}

TEST(VariableBagTest, SettingAgainReplacesTypeAndValue)
{
    CVariableBag bag;
    bag.SetVariable(L"when", CVariant(L"today"));
    bag.SetVariable(L"WHEN", CVariant::FromDate(39448.5));
    EXPECT_EQ(bag.GetCount(), 1u);
    CVariant out;
    ASSERT_TRUE(bag.GetVariable(L"when", out));
    EXPECT_EQ(out, CVariant::FromDate(39448.5));
}

TEST(VariableBagTest, UnknownNameLeavesTheOutputAlone)
{
    CVariableBag bag;
    bag.SetVariable(L"a", CVariant(1));
    CVariant out;
    EXPECT_FALSE(bag.GetVariable(L"b", out));
    EXPECT_TRUE(out.IsEmpty());
    CVariant kept(L"kept");
    EXPECT_FALSE(bag.GetVariable(L"", kept));
    EXPECT_EQ(kept, CVariant(L"kept"));
}

TEST(VariableBagTest, EntriesComeInUtf16OrdinalOrder)
{
    CVariableBag bag;
    // U+FF01 is above every surrogate in code points but below them in UTF-16.
    for (const wchar_t* name : {L"c", L"B", L"9lives", L"\xFF01", L"\U0001F600", L"a", L"_x"})
        bag.SetVariable(name, CVariant(0));
    // Lower-casing happens before sorting, so "B" sorts as "b" after "a". U+1F600 is stored as the
    // surrogate pair D83D DE00, and its first unit is below FF01.
    EXPECT_EQ(Names(bag), (std::vector<CString>{L"9lives", L"_x", L"a", L"b", L"c", L"\U0001F600", L"\xFF01"}));
}

TEST(VariableBagTest, TheSharedEmptyBagIsOneObject)
{
    EXPECT_TRUE(CVariableBag::GetEmptyBag().IsEmpty());
    EXPECT_EQ(&CVariableBag::GetEmptyBag(), &CVariableBag::GetEmptyBag());
}
