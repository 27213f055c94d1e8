/*
 * Pins down a tagged value type. Each constructor sets a type code, and equality compares the type
 * as well as the value. ChangeType converts into a separate output, returns a status code and
 * writes the output only on success. ConvertedTo throws the failing code instead.
 */
#include <gtest/gtest.h>

#include "core/Variant.h"

TEST(VariantTest, ValuesKeepTheirTypeCode)
{
    EXPECT_EQ(CVariant().GetType(), VT_EMPTY);
    EXPECT_EQ(CVariant(12).GetType(), VT_I4);
    EXPECT_EQ(CVariant(1.5).GetType(), VT_R8);
    EXPECT_EQ(CVariant::FromDate(39448.5).GetType(), VT_DATE);
    EXPECT_EQ(CVariant(L"x").GetType(), VT_BSTR);
    EXPECT_EQ(CVariant(true).GetType(), VT_BOOL);
    // A code with no constructor of its own, such as 20, can still be held through OfType, and
    // such values compare by code.
    const CVariant other = CVariant::OfType(20);
    EXPECT_EQ(other.GetType(), 20);
    EXPECT_EQ(other, CVariant::OfType(20));
    EXPECT_NE(other, CVariant::OfType(21));
    EXPECT_NE(CVariant(1.0), CVariant::FromDate(1.0)) << "a date is not a double of the same value";
    // The plain getters do no conversion: a text asked for a number, or a number asked for text,
    // yields the default.
    EXPECT_EQ(CVariant(L"x").GetInt(), 0);
    EXPECT_EQ(CVariant(7).GetString(), CString());
}

TEST(VariantTest, ChangeTypeTable)
{
    struct Case
    {
        CVariant from;
        VARTYPE to;
        HRESULT hr;
        CVariant expected;
    };
    // Doubles become integers by rounding halves to the even neighbour, so 2.5 gives 2, 3.5 gives
    // 4 and -2.5 gives -2, while 2.6 gives 3. 3e9 is beyond the 32-bit range and overflows. True
    // converts to -1, any non-zero number text converts to true, and a comma is read as a decimal
    // point.
    const Case cases[] = {
        {CVariant(12), VT_BSTR, S_OK, CVariant(L"12")},
        {CVariant(-7), VT_R8, S_OK, CVariant(-7.0)},
        {CVariant(2.5), VT_I4, S_OK, CVariant(2)},
        {CVariant(3.5), VT_I4, S_OK, CVariant(4)},
        {CVariant(-2.5), VT_I4, S_OK, CVariant(-2)},
        {CVariant(2.6), VT_I4, S_OK, CVariant(3)},
        {CVariant(3e9), VT_I4, DISP_E_OVERFLOW, CVariant()},
        {CVariant(L" 12 "), VT_I4, S_OK, CVariant(12)},
        {CVariant(L"1,5"), VT_R8, S_OK, CVariant(1.5)},
        {CVariant(L"abc"), VT_I4, DISP_E_TYPEMISMATCH, CVariant()},
        {CVariant(L""), VT_R8, DISP_E_TYPEMISMATCH, CVariant()},
        {CVariant(true), VT_I4, S_OK, CVariant(-1)},
        {CVariant(true), VT_BSTR, S_OK, CVariant(L"-1")},
        {CVariant(false), VT_BSTR, S_OK, CVariant(L"0")},
        {CVariant(L"TRUE"), VT_BOOL, S_OK, CVariant(true)},
        {CVariant(L"0"), VT_BOOL, S_OK, CVariant(false)},
        {CVariant(L"2"), VT_BOOL, S_OK, CVariant(true)},
        {CVariant(L"yes"), VT_BOOL, DISP_E_TYPEMISMATCH, CVariant()},
        {CVariant(), VT_BSTR, S_OK, CVariant(L"")},
        {CVariant(), VT_I4, S_OK, CVariant(0)},
        {CVariant(5), VT_EMPTY, S_OK, CVariant()},
        {CVariant(0.25), VT_BSTR, S_OK, CVariant(L"0.25")},
        {CVariant::FromDate(39448.5), VT_BSTR, S_OK, CVariant(L"2008-01-01 12:00:00")},
        {CVariant::FromDate(39448.5), VT_R8, S_OK, CVariant(39448.5)},
        {CVariant::FromDate(39448.5), VT_I4, S_OK, CVariant(39448)},
        {CVariant::FromDate(9e6), VT_BSTR, DISP_E_OVERFLOW, CVariant()},
        {CVariant(39448.0), VT_DATE, S_OK, CVariant::FromDate(39448.0)},
        {CVariant(1e7), VT_DATE, DISP_E_OVERFLOW, CVariant()},
        {CVariant(L"2008-01-01"), VT_DATE, S_OK, CVariant::FromDate(39448.0)},
        {CVariant(L"39448"), VT_DATE, DISP_E_TYPEMISMATCH, CVariant()},
        {CVariant::OfType(13), VT_BSTR, DISP_E_TYPEMISMATCH, CVariant()},
        {CVariant::OfType(13), VT_EMPTY, S_OK, CVariant()},
        {CVariant::OfType(13), 13, S_OK, CVariant::OfType(13)},
        {CVariant(5), 20, DISP_E_BADVARTYPE, CVariant()},
    };
    for (const Case& c : cases)
    {
        // Starting each case from a text value shows that a failed conversion leaves the output
        // exactly as it was.
        CVariant out(L"untouched");
        EXPECT_EQ(c.from.ChangeType(c.to, out), c.hr) << c.from << " -> " << c.to;
        EXPECT_EQ(out, SUCCEEDED(c.hr) ? c.expected : CVariant(L"untouched")) << c.from << " -> " << c.to;
    }
}

TEST(VariantTest, ConvertedToThrowsTheFailingCode)
{
    EXPECT_EQ(CVariant(L"42").ConvertedTo(VT_I4), CVariant(42));
    try
    {
        CVariant(L"4x2").ConvertedTo(VT_I4);
        FAIL() << "no exception";
    }
    catch (const CComError& e)
    {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
        EXPECT_STREQ(e.GetWhy(), L"Type mismatch.");
        EXPECT_STREQ(e.GetWhat(), L"Unexpected error occured.");
    }
    // 9e6 overflows when converted to text in the table above. ToText reports that with an empty
    // result instead of throwing as ConvertedTo does.
    EXPECT_EQ(CVariant::FromDate(9e6).ToText(), CString()) << "a value that cannot become text gives an empty text";
}
