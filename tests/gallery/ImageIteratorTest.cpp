/*
 * Checks the parts of CImageIterator that need no pictures: size classes, the stamp chain kept for
 * each class, and how a dotted variable reference is split into an object and a name.
 * CRecordingIterator answers each abstract call with a fixed value. It records every GetVariable
 * and SetVariable call it receives as object|name or object|name=value text, so the tests can see
 * what the base class passed on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "gallery/ImageIterator.h"

namespace {

// Records the variables asked for and stored; everything else is inert.
class CRecordingIterator : public CImageIterator
{
public:
    void Reset() override {}
    void Next() override {}
    bool HasCurrent() override { return false; }
    const CString& GetCurrentPicturePath(CString& path) override { return path; }
    bool GetPageVariable(int, const CString&, CVariant&) override { return false; }
    // Every lookup answers true with the text answer, so only the recorded object and name tell
    // one call from another.
    bool GetVariable(const CString& object, const CString& name, CVariant& out) override
    {
        asked.push_back((object + L"|" + name).ToUtf8());
        out = CVariant(L"answer");
        return true;
    }
    void SetVariable(const CString& object, const CString& name, const CVariant& value) override
    {
        stored.push_back((object + L"|" + name + L"=" + value.ToText()).ToUtf8());
    }
    void RegisterPicture(const CString&) override {}
    void RegisterPictureReference(const CString&, int, int) override {}
    int GetPicturesPerPage() override { return 0; }
    int GetCurrentPage() override { return 0; }
    int GetPageCount() override { return 0; }
    int GetPictureCount() override { return 0; }
    CString GetPageFileName(int) override { return CString(); }
    bool IsLastPage() override { return true; }
    bool IsVisible(const CString&) override { return true; }
    void SetPage(int) override {}
    CPictureInfo* GetCurrentPicture() override { return nullptr; }

    std::vector<std::string> asked;
    std::vector<std::string> stored;
};

} // namespace

TEST(ImageIteratorTest, SizeClasses)
{
    struct Case
    {
        int width;
        int height;
        int sizeClass;
    };
    // The larger side decides the class: below 200 gives 0, below 600 gives 1, and anything else
    // gives 2. For example, 199x200 is class 1 because its larger side is 200.
    const Case cases[] = {
        {0, 0, 0},     {199, 199, 0}, {199, 200, 1}, {200, 199, 1}, {599, 599, 1},
        {599, 600, 2}, {600, 10, 2},  {10, 600, 2},  {4000, 3000, 2},
    };
    CRecordingIterator vars;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(CImageIterator::GetSizeClass(c.width, c.height), c.sizeClass);
    }
    // Each class has its own stamp chain.
    EXPECT_NE(&vars.GetStampEffect(100, 100), &vars.GetStampEffect(300, 300));
    EXPECT_NE(&vars.GetStampEffect(300, 300), &vars.GetStampEffect(900, 900));
    EXPECT_EQ(&vars.GetStampEffect(100, 100), &vars.GetStampEffect(1, 199));
    EXPECT_TRUE(vars.GetStampEffect(100, 100).IsEmpty());
    EXPECT_EQ(vars.GetCurrentURL(), CString());
}

TEST(ImageIteratorTest, VariablesByReference)
{
    CRecordingIterator vars;
    // The reference is split at the first dot: page.link.url gives page and link.url, and picture.
    // gives an empty name. .x has no object and nodot has no dot, so neither stores anything.
    vars.SetVariableByName(L".x", CVariant(L"1"));
    vars.SetVariableByName(L"nodot", CVariant(L"2"));
    vars.SetVariableByName(L"gallery.title", CVariant(L"Summer"));
    vars.SetVariableByName(L"page.link.url", CVariant(L"u"));
    vars.SetVariableByName(L"picture.", CVariant(L"e"));
    EXPECT_EQ(vars.stored, (std::vector<std::string>{"gallery|title=Summer", "page|link.url=u", "picture|=e"}));

    CVariant out;
    EXPECT_TRUE(vars.GetVariableByName(L"gallery.title", out));
    EXPECT_EQ(out, CVariant(L"answer"));
    EXPECT_EQ(vars.asked, (std::vector<std::string>{"gallery|title"}));
    // Reading a name with no dot throws CTemplateParsingException, whose message repeats the name
    // and shows the expected syntax.
    try
    {
        vars.GetVariableByName(L"nodot", out);
        FAIL() << "no exception";
    }
    catch (const CTemplateParsingException& e)
    {
        EXPECT_STREQ(e.GetWhy(), L"Invalid syntax of variable template section: nodot. Variable section syntax: "
                                 L"<%=object.variable_name%>.");
    }
}
