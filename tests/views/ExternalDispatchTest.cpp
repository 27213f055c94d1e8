// The window.external objects: names in any case, argument counts, the
// variant conversions, and the trace line of every refused call.

// Standard headers
#include <string>
#include <vector>

// Third-party
#include <gtest/gtest.h>

// Ours
#include "core/FormattedString.h"
#include "gallery/TraceCapture.h"
#include "support/ScopedKeyStore.h"
#include "views/ExternalDispatchViews.h"

namespace
{
// Every command call as one line, "Name(arg|arg|...)", texts as they came.
class CCommandRecorder : public CViewFolderExternalDispatchCommands,
                         public CViewGalleriesExternalDispatchCommands,
                         public CViewPagesExternalDispatchCommands
{
public:
    // The calls in the order they were made. RunCases clears the list before each case.
    std::vector<std::wstring> calls;

    // Every override records the interface's spelling of the name, whatever case the script used.
    // Integers are written in decimal and booleans as true or false.
    void AddImage(const CString& id) override { Add(L"AddImage", {id}); }
    void AddAllImages() override { Add(L"AddAllImages", {}); }
    void AddChildGallery(std::int32_t n) override { Add(L"AddChildGallery", {Number(n)}); }
    void AddParentGallery(std::int32_t n) override { Add(L"AddParentGallery", {Number(n)}); }
    void RemoveGallery(std::int32_t n) override { Add(L"RemoveGallery", {Number(n)}); }
    void SetCurrentGallery(std::int32_t n) override { Add(L"SetCurrentGallery", {Number(n)}); }
    void ChangeVisibility(const CString& s) override { Add(L"ChangeVisibility", {s}); }
    void RotateImageRight(const CString& s) override { Add(L"RotateImageRight", {s}); }
    void RotateImageLeft(const CString& s) override { Add(L"RotateImageLeft", {s}); }
    void MoveImageUp(const CString& s) override { Add(L"MoveImageUp", {s}); }
    void MoveImageDown(const CString& s) override { Add(L"MoveImageDown", {s}); }
    void DeleteImage(const CString& s) override { Add(L"DeleteImage", {s}); }
    void EditText(const CString& variable, const CString& title, const CString& html, std::int32_t x,
                  std::int32_t y, bool multiLine) override
    {
        Add(L"EditText", {variable, title, html, Number(x), Number(y), multiLine ? L"true" : L"false"});
    }
    void EditReference(const CString& title, const CString& url, const CString& text) override
    {
        Add(L"EditReference", {title, url, text});
    }

private:
    // Signed decimal, so -40 is recorded as "-40".
    static CString Number(std::int32_t n) { return CFormattedString(L"%d", n); }
    // The arguments are joined with '|' exactly as they are, with no quoting, inside "Name(...)".
    void Add(const wchar_t* name, std::vector<CString> args)
    {
        std::wstring line = name;
        line += L'(';
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? L"|" : L"") + std::wstring(args[i].GetString());
        calls.push_back(line + L')');
    }
};

CVariant Text(const wchar_t* s) { return CVariant(s); }
CVariant Int(std::int32_t n) { return CVariant(n); }
CVariant Real(double d) { return CVariant(d); }
CVariant Bool(bool b) { return CVariant(b); }
// A variant of type VT_NULL, used to test that null is not accepted as text.
CVariant Null() { return CVariant::OfType(VT_NULL); }

struct Case
{
    const char* label;
    const wchar_t* name;
    CScriptArguments args;
    HRESULT expected;
    // The expected HRESULT goes with exactly one recorded call when call is set, or with none when
    // it is not.
    const wchar_t* call; // the recorded command, or nullptr for none
};

void RunCases(CExternalDispatch& dispatch, CCommandRecorder& recorder, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        // Clearing first means a command recorded by an earlier case cannot satisfy this one.
        recorder.calls.clear();
        EXPECT_EQ(CallExternal(dispatch, c.name, c.args), c.expected) << c.label;
        if (c.call)
            EXPECT_EQ(recorder.calls, std::vector<std::wstring>{c.call}) << c.label;
        else
            EXPECT_TRUE(recorder.calls.empty()) << c.label;
    }
}
} // namespace

// Names match in any case. An integer argument converts to its text, a wrong argument count is
// DISP_E_BADPARAMCOUNT and null is a type mismatch. AddAllImages accepts and ignores any
// arguments. Names from another view are unknown here.
TEST(ExternalDispatchTest, FolderMethods)
{
    CCommandRecorder recorder;
    CViewFolderExternalDispatch folder(recorder);
    RunCases(folder, recorder,
             {
                 {"exact name", L"AddImage", {Text(L"img12")}, S_OK, L"AddImage(img12)"},
                 {"all lower case", L"addimage", {Text(L"img3")}, S_OK, L"AddImage(img3)"},
                 {"a number converts to text", L"ADDIMAGE", {Int(7)}, S_OK, L"AddImage(7)"},
                 {"no argument", L"AddImage", {}, DISP_E_BADPARAMCOUNT, nullptr},
                 {"two arguments", L"AddImage", {Text(L"a"), Text(L"b")}, DISP_E_BADPARAMCOUNT, nullptr},
                 {"null is no text", L"AddImage", {Null()}, DISP_E_TYPEMISMATCH, nullptr},
                 {"add all without arguments", L"AddAllImages", {}, S_OK, L"AddAllImages()"},
                 {"add all ignores its arguments", L"addallimages", {Text(L"x"), Null()}, S_OK, L"AddAllImages()"},
                 {"unknown name", L"AddImages", {Text(L"img1")}, DISP_E_UNKNOWNNAME, nullptr},
                 {"a name of another view", L"DeleteImage", {Text(L"img1")}, DISP_E_UNKNOWNNAME, nullptr},
             });
}

// Text made of digits parses as a number, while other text or empty text is a mismatch. 2.5 rounds
// to the even 2. 3e10 is above the int32 maximum of 2147483647, so it overflows. A true variant is
// -1.
TEST(ExternalDispatchTest, GalleriesMethodsConvertToIntegers)
{
    CCommandRecorder recorder;
    CViewGalleriesExternalDispatch galleries(recorder);
    RunCases(galleries, recorder,
             {
                 {"integer", L"AddChildGallery", {Int(3)}, S_OK, L"AddChildGallery(3)"},
                 {"number as text", L"AddChildGallery", {Text(L"7")}, S_OK, L"AddChildGallery(7)"},
                 {"text that is no number", L"AddChildGallery", {Text(L"seven")}, DISP_E_TYPEMISMATCH, nullptr},
                 {"empty text", L"RemoveGallery", {Text(L"")}, DISP_E_TYPEMISMATCH, nullptr},
                 {"real rounds half to even", L"AddParentGallery", {Real(2.5)}, S_OK, L"AddParentGallery(2)"},
                 {"too large for 32 bits", L"RemoveGallery", {Real(3e10)}, DISP_E_OVERFLOW, nullptr},
                 {"true is -1", L"SetCurrentGallery", {Bool(true)}, S_OK, L"SetCurrentGallery(-1)"},
                 {"any case", L"setcurrentGALLERY", {Int(0)}, S_OK, L"SetCurrentGallery(0)"},
                 {"remove", L"RemoveGallery", {Int(5)}, S_OK, L"RemoveGallery(5)"},
                 {"no argument", L"RemoveGallery", {}, DISP_E_BADPARAMCOUNT, nullptr},
                 {"two arguments", L"AddParentGallery", {Int(1), Int(2)}, DISP_E_BADPARAMCOUNT, nullptr},
                 {"unknown name", L"AddGallery", {Int(1)}, DISP_E_UNKNOWNNAME, nullptr},
             });
}

TEST(ExternalDispatchTest, PagesMethods)
{
    CCommandRecorder recorder;
    CViewPagesExternalDispatch pages(recorder);
    // Quotes, a backslash, a script end tag, a newline and an apostrophe, all of which must arrive
    // unchanged.
    const wchar_t* awkward = L"say \"hi\" \\ </script>\nnext 'line'";
    RunCases(
        pages, recorder,
        {
            {"visibility", L"ChangeVisibility", {Text(L"")}, S_OK, L"ChangeVisibility()"},
            {"rotate right", L"RotateImageRight", {Text(L"slot1")}, S_OK, L"RotateImageRight(slot1)"},
            {"rotate left", L"rotateimageleft", {Text(L"slot2")}, S_OK, L"RotateImageLeft(slot2)"},
            {"up", L"MoveImageUp", {Text(L"slot3")}, S_OK, L"MoveImageUp(slot3)"},
            {"down", L"MoveImageDown", {Text(L"slot4")}, S_OK, L"MoveImageDown(slot4)"},
            {"delete", L"DeleteImage", {Int(12)}, S_OK, L"DeleteImage(12)"},
            {"rotate without argument", L"RotateImageRight", {}, DISP_E_BADPARAMCOUNT, nullptr},
            {"edit text, texts kept as they came",
             L"EditText",
             {Text(L"varTitle"), Text(awkward), Text(L"<b>x</b>"), Int(120), Int(-40), Bool(true)},
             S_OK,
             L"EditText(varTitle|say \"hi\" \\ </script>\nnext 'line'|<b>x</b>|120|-40|true)"},
            {"edit text, numbers given as text",
             L"edittext",
             {Text(L"v"), Text(L"t"), Text(L""), Text(L"15"), Text(L"16"), Int(0)},
             S_OK,
             L"EditText(v|t||15|16|false)"},
            {"edit text, a position that is no number",
             L"EditText",
             {Text(L"v"), Text(L"t"), Text(L""), Text(L"left"), Int(16), Bool(false)},
             DISP_E_TYPEMISMATCH,
             nullptr},
            {"edit text, five arguments",
             L"EditText",
             {Text(L"v"), Text(L"t"), Text(L""), Int(1), Int(2)},
             DISP_E_BADPARAMCOUNT,
             nullptr},
            {"edit reference",
             L"EditReference",
             {Text(L"Link"), Text(L"varUrl"), Text(L"varText")},
             S_OK,
             L"EditReference(Link|varUrl|varText)"},
            {"edit reference, two arguments",
             L"EditReference",
             {Text(L"Link"), Text(L"varUrl")},
             DISP_E_BADPARAMCOUNT,
             nullptr},
            {"unknown name", L"EditTexts", {Text(L"x")}, DISP_E_UNKNOWNNAME, nullptr},
        });
}

// Each view numbers its names from 1 in table order. On the pages view, DeleteImage is 6, EditText
// 7 and EditReference 8. A name from another view gets DISPID_UNKNOWN.
TEST(ExternalDispatchTest, IdsFollowTheTablesAndOnlyMethodCallsAreAccepted)
{
    CCommandRecorder recorder;
    CViewFolderExternalDispatch folder(recorder);
    CViewGalleriesExternalDispatch galleries(recorder);
    CViewPagesExternalDispatch pages(recorder);
    struct IdCase
    {
        CExternalDispatch* dispatch;
        const wchar_t* name;
        DISPID id;
    };
    const IdCase ids[] = {
        {&folder, L"AddImage", 1},         {&folder, L"addallimages", 2},     {&galleries, L"AddChildGallery", 1},
        {&galleries, L"AddParentGallery", 2}, {&galleries, L"RemoveGallery", 3}, {&galleries, L"SetCurrentGallery", 4},
        {&pages, L"ChangeVisibility", 1},  {&pages, L"DeleteImage", 6},       {&pages, L"EditText", 7},
        {&pages, L"EDITREFERENCE", 8},     {&pages, L"AddImage", DISPID_UNKNOWN},
    };
    for (const IdCase& c : ids)
    {
        // Starting at 99 shows that GetIDOfName writes DISPID_UNKNOWN on failure rather than
        // leaving the id unchanged.
        DISPID id = 99;
        const HRESULT hr = c.dispatch->GetIDOfName(c.name, id);
        EXPECT_EQ(id, c.id) << CString(c.name).ToUtf8();
        EXPECT_EQ(hr, c.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK) << CString(c.name).ToUtf8();
    }

    for (CExternalDispatch* dispatch : {static_cast<CExternalDispatch*>(&folder),
                                        static_cast<CExternalDispatch*>(&galleries),
                                        static_cast<CExternalDispatch*>(&pages)})
    {
        // Only a plain method call is accepted: a property get is refused, even when combined with
        // the method flag. Ids 0 and 9 lie outside every table.
        EXPECT_EQ(dispatch->Invoke(1, DISPATCH_PROPERTYGET, {Int(1)}), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(dispatch->Invoke(1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Int(1)}), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(dispatch->Invoke(0, DISPATCH_METHOD, {Int(1)}), DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(dispatch->Invoke(9, DISPATCH_METHOD, {Int(1)}), DISP_E_MEMBERNOTFOUND);
    }
    // 5 is one past the four galleries ids, and 3 is one past the two folder ids. None of the
    // refused calls reached a command.
    EXPECT_EQ(galleries.Invoke(5, DISPATCH_METHOD, {Int(1)}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(folder.Invoke(3, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(recorder.calls.empty());
}

namespace
{
// A command that fails the way a COM call inside it would.
class CFailingGalleries : public CViewGalleriesExternalDispatchCommands
{
public:
    // CComError carries the HRESULT that the dispatch returns, as the test below checks.
    void AddChildGallery(std::int32_t) override { throw CComError(E_INVALIDARG); }
    // A program exception that CallExternal lets through to the caller.
    void AddParentGallery(std::int32_t) override { throw CGenericException(L"what", L"why", L"todo"); }
    // These two are not exercised; they only complete the interface.
    void RemoveGallery(std::int32_t) override {}
    void SetCurrentGallery(std::int32_t) override {}
};
} // namespace

TEST(ExternalDispatchTest, CommandFailures)
{
    CFailingGalleries commands;
    CViewGalleriesExternalDispatch galleries(commands);
    EXPECT_EQ(CallExternal(galleries, L"AddChildGallery", {Int(1)}), E_INVALIDARG);
    // Only the COM-like failure becomes a result; the program's own failures
    // reach the host, which reports them.
    EXPECT_THROW(CallExternal(galleries, L"AddParentGallery", {Int(1)}), CGenericException);
}

TEST(ExternalDispatchTest, RefusalsAreTracedWithoutTheirTexts)
{
    // The trace lines are captured under the scoped key store's folder for the duration of this
    // test.
    CScopedKeyStore store;
    const CTraceCapture trace(store.Folder());
    CCommandRecorder recorder;
    CViewPagesExternalDispatch pages(recorder);

    // An unknown name, a missing argument, a position that is not a number, and then one valid
    // call.
    CallExternal(pages, L"EditTexts", {Text(L"secret words")});
    CallExternal(pages, L"RotateImageRight", {});
    CallExternal(pages, L"EditText", {Text(L"v"), Text(L"t"), Text(L""), Text(L"left"), Int(1), Bool(true)});
    CallExternal(pages, L"DeleteImage", {Text(L"slot1")});

    const CString traced = trace.Text();
    // Each refusal line gives the name as called, the number of arguments and the reason, but
    // never the argument texts.
    EXPECT_GE(traced.Find(L"window.external.EditTexts with 1 argument(s) refused: Unknown name."), 0) << traced;
    EXPECT_GE(traced.Find(L"window.external.RotateImageRight with 0 argument(s) refused: Invalid number of parameters."),
              0)
        << traced;
    EXPECT_GE(traced.Find(L"window.external.EditText with 6 argument(s) refused: Type mismatch."), 0) << traced;
    // "secret words" was only passed as an argument, so its absence shows that arguments are not
    // traced.
    EXPECT_LT(traced.Find(L"secret words"), 0) << traced;
    EXPECT_LT(traced.Find(L"DeleteImage"), 0) << "an accepted call leaves no refusal line";
}
