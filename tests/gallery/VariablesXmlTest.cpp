/*
 * Checks how a variable bag is written to and read from XML. Each variable becomes one element
 * with a name, a type code and a value attribute whose name depends on the type. The helpers write
 * a bag under a gallery root into a scratch file and read the children of one element name back
 * into a fresh bag. Entries turns a bag into a list so that whole bags compare at once. The tests
 * pin the exact text, the round trip, what the reader tolerates or rejects, and that the decimal
 * point never follows the process locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "Include/xmldomutils.h"
#include "core/ComError.h"
#include "core/DateTime.h"
#include "core/VariableBag.h"
#include "gallery/VariablesXml.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"

namespace {

// Holds one variable of each kind the writer handles: text with characters XML must escape, a
// negative integer, a whole and a fractional double, a date with a time of day and a boolean. The
// mixed-case "Title" shows that names are folded.
CVariableBag SampleBag()
{
    CVariableBag bag;
    bag.SetVariable(L"Title", CVariant(L"Sea & \"sky\" <1>"));
    bag.SetVariable(L"count", CVariant(std::int32_t{-12}));
    bag.SetVariable(L"ratio", CVariant(2.0));
    bag.SetVariable(L"addition_date", CVariant::FromDate(39448.5));
    bag.SetVariable(L"small", CVariant(0.05));
    bag.SetVariable(L"flag", CVariant(true));
    return bag;
}

std::string WriteBag(const CScratchFolder& folder, const CVariableBag& bag)
{
    const CString path(folder / "vars.xml");
    CXmlDocument document = CreateDOMDocument();
    CXmlNode root = document.CreateElement(L"gallery");
    // The variables go into the root before it becomes the document element. ReadBag must be given
    // the same element name to read them back.
    WriteVariables(document, root, bag, L"project_variable");
    document.SetDocumentElement(root);
    document.Save(path);
    return path.ToUtf8();
}

// Only direct children of the document element that carry the given name are read, as the "only
// children count" case shows.
CVariableBag ReadBag(const std::string& path, const wchar_t* elementName = L"project_variable")
{
    const CXmlDocument document = LoadDOMDocument(CString(path));
    CVariableBag bag;
    ReadVariables(document.GetDocumentElement(), bag, elementName);
    return bag;
}

std::vector<std::pair<CString, CVariant>> Entries(const CVariableBag& bag)
{
    // The bag's iteration order is kept, so two bags compare equal only with the same names,
    // values and order.
    return std::vector<std::pair<CString, CVariant>>(bag.begin(), bag.end());
}

} // namespace

TEST(VariablesXmlTest, EachTypeIsWrittenWithItsValueAttributeThenNameAndType)
{
    CScratchFolder folder;
    const std::string text = ReadBytes(WriteBag(folder, SampleBag()));
    // The bag's order: names folded to lower case, in ordinal order.
    const std::string expected = "<gallery>\n"
                                 "\t<project_variable doubleVal=\"39448.5\" name=\"addition_date\" vt=\"7\" />\n"
                                 "\t<project_variable lVal=\"-12\" name=\"count\" vt=\"3\" />\n"
                                 "\t<project_variable name=\"flag\" vt=\"11\" />\n"
                                 "\t<project_variable doubleVal=\"2.\" name=\"ratio\" vt=\"5\" />\n"
                                 "\t<project_variable doubleVal=\"5.e-002\" name=\"small\" vt=\"5\" />\n"
                                 "\t<project_variable bstrVal=\"Sea &amp; &quot;sky&quot; &lt;1>\" name=\"title\" "
                                 "vt=\"8\" />\n"
                                 "</gallery>\n";
    // The expected text is searched for inside the file rather than compared whole, so whatever
    // precedes the root does not matter. A boolean gets only a name and a type. Doubles are
    // written "2." and "5.e-002", and only &, " and < are escaped in text.
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST(VariablesXmlTest, WrittenBagReadsBackExceptTypesWithoutContent)
{
    CScratchFolder folder;
    CVariableBag expected = SampleBag();
    // Line breaks, a tab, a double blank, an accented letter and a character outside the basic
    // plane must come back unchanged. So must the smallest subnormal, the most negative finite
    // double and 1/3, which needs every digit written to read back exactly.
    expected.SetVariable(L"notes", CVariant(L"line 1\r\nline 2\ttab  \x00E9\U0001F600"));
    expected.SetVariable(L"tiny", CVariant(4.9406564584124654e-324));
    expected.SetVariable(L"huge", CVariant(-1.7976931348623157e308));
    expected.SetVariable(L"third", CVariant(1.0 / 3));
    const CVariableBag read = ReadBag(WriteBag(folder, expected));
    // A boolean is written without a value and skipped on reading, so the expected bag is the
    // written one without it.
    CVariableBag withoutFlag;
    for (const auto& [name, value] : expected)
        if (value.GetType() != VT_BOOL) withoutFlag.SetVariable(name, value);
    EXPECT_EQ(Entries(read), Entries(withoutFlag));
}

TEST(VariablesXmlTest, ReadingTolerances)
{
    CScratchFolder folder;
    struct Case
    {
        const char* label;
        const char* element;
        std::vector<std::pair<CString, CVariant>> expected;
    };
    // Each case is one or more elements under a parent. A missing type or name, an empty name, a
    // boolean or an unknown type code drops the element. A known type without a value gives that
    // type's zero. A double is read from its leading number after blanks, with a comma accepted as
    // the point and text that is no number read as 0. A later element of the same folded name
    // replaces the earlier one's type as well.
    const Case cases[] = {
        {"no type", R"(<v name="a" lVal="3"/>)", {}},
        {"no name", R"(<v lVal="3" vt="3"/>)", {}},
        {"empty name", R"(<v name="" bstrVal="x" vt="8"/>)", {}},
        {"boolean is not restored", R"(<v name="a" vt="11"/>)", {}},
        {"unknown type", R"(<v name="a" lVal="3" vt="17"/>)", {}},
        {"integer without value", R"(<v name="a" vt="3"/>)", {{L"a", CVariant(std::int32_t{0})}}},
        {"text without value", R"(<v name="a" vt="8"/>)", {{L"a", CVariant(L"")}}},
        {"double without value", R"(<v name="a" vt="5"/>)", {{L"a", CVariant(0.0)}}},
        {"comma as the point", R"(<v name="a" doubleVal="39448,75" vt="7"/>)",
         {{L"a", CVariant::FromDate(39448.75)}}},
        {"leading blanks and trailing text", R"(<v name="a" doubleVal="  12.5 cm" vt="5"/>)",
         {{L"a", CVariant(12.5)}}},
        {"not a number at all", R"(<v name="a" doubleVal="twelve" vt="5"/>)", {{L"a", CVariant(0.0)}}},
        {"exponent form", R"(<v name="a" doubleVal="1.5e+003" vt="5"/>)", {{L"a", CVariant(1500.0)}}},
        {"name in capitals is folded", R"(<v name="Caption" bstrVal="x" vt="8"/>)", {{L"caption", CVariant(L"x")}}},
        {"a later element replaces, type and all",
         R"(<v name="a" bstrVal="x" vt="8"/><v name="A" lVal="4" vt="3"/>)",
         {{L"a", CVariant(std::int32_t{4})}}},
        {"other elements are not read", R"(<w name="a" lVal="4" vt="3"/><v name="b" lVal="5" vt="3"/>)",
         {{L"b", CVariant(std::int32_t{5})}}},
        {"only children count", R"(<x><v name="a" lVal="4" vt="3"/></x>)", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same file, so no case sees an earlier case's elements.
        const std::string path = folder.Write("v.xml", std::string("<parent>") + c.element + "</parent>");
        EXPECT_EQ(Entries(ReadBag(path, L"v")), c.expected);
    }
}

TEST(VariablesXmlTest, ADateReadsWithItsTimeOfDay)
{
    CScratchFolder folder;
    // The day number 39448.5 must read as noon on 1 January 2008, the fraction being the time of
    // day.
    const std::string path = folder.Write("v.xml", R"(<parent><v name="d" doubleVal="39448.5" vt="7"/></parent>)");
    CVariant value;
    ASSERT_TRUE(ReadBag(path, L"v").GetVariable(L"d", value));
    ASSERT_EQ(value.GetType(), VT_DATE);
    SYSTEMTIME time;
    ASSERT_TRUE(VariantTimeToSystemTime(value.GetDate(), time));
    EXPECT_EQ(time.wYear, 2008);
    EXPECT_EQ(time.wMonth, 1);
    EXPECT_EQ(time.wDay, 1);
    EXPECT_EQ(time.wHour, 12);
    EXPECT_EQ(time.wMinute, 0);
}

TEST(VariablesXmlTest, BadValuesFailWithTheFileAndTheElement)
{
    CScratchFolder folder;
    // An integer with a fraction, a type that is not a number, a date too large and a negative
    // date must each raise a CComError rather than be tolerated like the cases above.
    for (const char* element : {R"(<v name="a" lVal="1.5" vt="3"/>)", R"(<v name="a" lVal="3" vt="three"/>)",
                                R"(<v name="a" doubleVal="1e300" vt="7"/>)", R"(<v name="a" doubleVal="-1e7" vt="7"/>)"})
    {
        SCOPED_TRACE(element);
        const std::string path = folder.Write("bad.xml", std::string("<parent>\n") + element + "</parent>");
        try
        {
            ReadBag(path, L"v");
            ADD_FAILURE() << "no exception";
        }
        catch (const CComError& e)
        {
            EXPECT_NE(CString(e.GetWhat()).Find(L"bad.xml"), -1) << e.GetWhat();
            EXPECT_NE(CString(e.GetWhy()).Find(L"line 2"), -1) << e.GetWhy();
            EXPECT_STRNE(e.GetTodo(), L"");
        }
    }
}

// A user whose language writes "," as the decimal point: the file must
// still say "." and read back to the same values, times of day included.
TEST(VariablesXmlTest, TheLocaleChangesNothing)
{
    CScratchFolder folder;
    // A German locale, whose decimal point is a comma, is compiled into the scratch folder and
    // found through LOCPATH. Without localedef or its source the test is skipped rather than
    // failed.
    const std::string locales = folder / "locales";
    const std::string command = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(("mkdir -p " + locales + " && " + command).c_str()) != 0)
        GTEST_SKIP() << "localedef with the de_DE source is not available";
    CScopedEnvironment environment;
    environment.Set("LOCPATH", locales.c_str());
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "the generated locale cannot be set";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");

    const std::string path = WriteBag(folder, SampleBag());
    const std::string text = ReadBytes(path);
    const CVariableBag read = ReadBag(path);
    // The locale goes back to "C" right after writing and reading, so no later assertion can end
    // the test early with the comma locale still set.
    std::setlocale(LC_ALL, "C");

    // The text shows that the writer used "." under the comma locale, and the read value shows
    // that the reader did not parse by the locale either.
    EXPECT_NE(text.find("doubleVal=\"39448.5\""), std::string::npos) << text;
    CVariant date;
    ASSERT_TRUE(read.GetVariable(L"addition_date", date));
    EXPECT_EQ(date, CVariant::FromDate(39448.5));
}
