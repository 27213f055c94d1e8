/*
 * Tests the dialog logic objects for naming a new gallery, editing a text or link property,
 * choosing visible elements, editing advertisement sections and showing the about box's version
 * line. No windows are involved: each test builds a logic object, makes the calls a dialog's
 * handlers would make, and checks what the controls would show or what is handed back to the
 * caller. File existence is faked with a fixed set of paths held in a lambda, so the naming rules
 * are checked without touching the disk.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/String.h"
#include "views/DlgEditingLogic.h"

namespace {

// A file system of the given paths.
CDlgNewGalleryLogic::FileExistsFn Existing(std::set<std::wstring> paths)
{
    // The set is moved into the lambda, so the returned function owns its own copy. The lookup
    // compares whole strings exactly, so a path that differs only in case counts as a different
    // file.
    return [paths = std::move(paths)](const CString& path) { return paths.count(path.str()) != 0; };
}

} // namespace

TEST(DlgNewGalleryLogicTest, ProposesTheFirstFreeNumberedName)
{
    // Each case gives the open project's path, the files that exist, and the name and full path
    // the dialog should propose.
    struct Case
    {
        const char* what;
        const wchar_t* current;
        std::set<std::wstring> existing;
        const wchar_t* name;
        const wchar_t* path;
    };
    const Case cases[] = {
        {"the open project's own file exists", L"/p/Holiday.gallery", {L"/p/Holiday.gallery"}, L"Holiday1",
         L"/p/Holiday1.gallery"},
        {"trailing digits go, numbers count on past taken ones", L"/p/Trip2.gallery",
         {L"/p/Trip.gallery", L"/p/Trip1.gallery", L"/p/Trip2.gallery"}, L"Trip3", L"/p/Trip3.gallery"},
        {"an empty base takes the default name", L"/p/2024.gallery", {L"/p/2024.gallery"}, L"My Orvelstrand",
         L"/p/My Orvelstrand.gallery"},
        {"no extension", L"/p/Album", {L"/p/Album"}, L"Album1", L"/p/Album1"},
        {"a free base name is taken as it is", L"/p/Walk3.gallery", {L"/p/Walk3.gallery"}, L"Walk",
         L"/p/Walk.gallery"},
    };
    // Worked example: "Trip2" loses its trailing digits to give the base "Trip". Trip, Trip1 and
    // Trip2 are all taken, so counting goes on to Trip3. For "2024", removing the digits leaves an
    // empty base, so the default name is used instead. Every case sits in "/p", so the folder
    // check is the same for all of them.
    for (const Case& c : cases)
    {
        // Failures inside the loop are labelled with the case's description.
        SCOPED_TRACE(c.what);
        const CDlgNewGalleryLogic dialog(c.current, Existing(c.existing));
        EXPECT_EQ(dialog.GetName(), c.name);
        EXPECT_EQ(dialog.GetFolder(), L"/p");
        EXPECT_EQ(dialog.GetPath(), c.path);
    }
}

TEST(DlgNewGalleryLogicTest, StripsForbiddenCharactersAsTypedAndGatesOk)
{
    CDlgNewGalleryLogic dialog(L"/p/A.gallery", Existing({L"/p/A.gallery"}));
    // OnNameChanged returns true when cleaning changed the typed text, so the dialog must write
    // the cleaned name back into the edit box.
    EXPECT_TRUE(dialog.OnNameChanged(L"Sum/mer*"));
    EXPECT_EQ(dialog.GetName(), L"Summer");
    EXPECT_TRUE(dialog.CanAccept());
    EXPECT_FALSE(dialog.OnNameChanged(L"Summer")) << "nothing to write back";
    // The literal holds each forbidden character once, followed by "ok", so only "ok" is left.
    EXPECT_EQ(CDlgNewGalleryLogic::CleanName(L"~!#$%^&*\\/'?<>+=|\"ok"), L"ok") << "all eighteen characters";

    // An empty name disables OK.
    dialog.OnNameChanged(L"");
    EXPECT_FALSE(dialog.CanAccept());
    // "//" cleans down to nothing, so OK stays disabled even though the field had text in it.
    EXPECT_TRUE(dialog.OnNameChanged(L"//"));
    EXPECT_FALSE(dialog.CanAccept()) << "nothing but forbidden characters";

    // A 300-character name is cut down to exactly kMaxNameChars.
    EXPECT_EQ(CDlgNewGalleryLogic::CleanName(CString(L'x', 300)).GetLength(), CDlgNewGalleryLogic::kMaxNameChars);
}

TEST(DlgNewGalleryLogicTest, OkRefusesAnExistingFileAndKeepsTheChosenFolder)
{
    CDlgNewGalleryLogic dialog(L"/p/A.gallery", Existing({L"/p/A.gallery", L"/q/B.gallery"}));
    CString message;
    // Accept is refused when the target file exists, and the message names the name in quotes.
    EXPECT_FALSE(dialog.Accept(L"A", message));
    EXPECT_NE(message.Find(L"'A' already exists"), -1) << message;

    // After SetFolder("/q"), the name "B" collides with /q/B.gallery, while "A" is free there. The
    // resulting path then uses the chosen folder, not the project's own.
    dialog.SetFolder(L"/q");
    EXPECT_FALSE(dialog.Accept(L"B", message));
    // The message is cleared first, so the IsEmpty check shows that a successful Accept writes
    // nothing into it.
    message.Empty();
    EXPECT_TRUE(dialog.Accept(L"A", message));
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_EQ(dialog.GetPath(), L"/q/A.gallery");
}

TEST(DlgEditTextPropertyLogicTest, LineBreaksBothWays)
{
    // With the flag pair (false, true), the stored "</br>" is shown as CR LF in a multi-line edit
    // that allows 16192 characters.
    CDlgEditTextPropertyLogic multi(L"Title", L"one</br>two", false, true);
    EXPECT_EQ(multi.GetEditText(), L"one\r\ntwo");
    EXPECT_EQ(multi.GetMaxChars(), 16192);
    // Only "\r\n" pairs turn back into "</br>"; a lone "\n" or "\r" is stored as it is. Reopening
    // the result therefore shows the same text again.
    multi.Accept(L"one\r\ntwo\nthree\rfour");
    EXPECT_EQ(multi.GetText(), L"one</br>two\nthree\rfour") << "only CR LF pairs become breaks";

    CDlgEditTextPropertyLogic reopened(L"Title", multi.GetText(), false, true);
    EXPECT_EQ(reopened.GetEditText(), L"one\r\ntwo\nthree\rfour");

    // With the flag pair (true, false), the text is shown unconverted, the limit is 1024
    // characters and the note is shown. The multi-line dialog has no note.
    const CDlgEditTextPropertyLogic single(L"Title", L"a</br>b", true, false);
    EXPECT_EQ(single.GetEditText(), L"a</br>b") << "the one-line edit shows the text as it is";
    EXPECT_EQ(single.GetMaxChars(), 1024);
    EXPECT_TRUE(single.IsNoteShown());
    EXPECT_EQ(single.GetNoteText(), L"Note: This text will be changed in each gallery page");
    EXPECT_TRUE(multi.GetNoteText().IsEmpty());
}

TEST(DlgEditTextPropertyLogicTest, LengthLimitsOnRead)
{
    CDlgEditTextPropertyLogic text(L"T", L"", false, true);
    // The limits are applied when the dialog reads the text on Accept: 20000 characters are cut to
    // 16192.
    text.Accept(CString(L'x', 20000));
    EXPECT_EQ(text.GetText().GetLength(), 16192);

    CDlgEditHrefLogic href(L"Link", L"u", L"t");
    // The link's URL and text are each cut to 512 characters, so a 513-character text loses its
    // last character.
    href.Accept(CString(L'u', 600), CString(L't', 513));
    EXPECT_EQ(href.GetUrl().GetLength(), 512);
    EXPECT_EQ(href.GetText().GetLength(), 512);
}

TEST(DlgVisibilityLogicTest, ItemsSortedAndOkStoresChecks)
{
    // The items come from name/visible pairs and are sorted without regard to case, which puts
    // "footer" after "Captions".
    CDlgVisibilityLogic dialog({{L"footer", true}, {L"Breadcrumb", false}, {L"Captions", true}});
    const auto items = dialog.GetItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].first, L"Breadcrumb");
    EXPECT_FALSE(items[0].second);
    EXPECT_EQ(items[2].first, L"footer") << "sorted ignoring case";

    // Accept takes the checkbox states back. The item with an empty name is ignored, and
    // "Captions", which is not in the list, keeps its earlier value of true.
    dialog.Accept({{L"Breadcrumb", true}, {L"", false}, {L"footer", false}});
    EXPECT_TRUE(dialog.GetElements().at(L"Breadcrumb"));
    EXPECT_FALSE(dialog.GetElements().at(L"footer"));
    EXPECT_TRUE(dialog.GetElements().at(L"Captions"));
    EXPECT_EQ(dialog.GetElements().size(), 3u) << "an unreadable item adds nothing";
}

TEST(DlgAdvertisementsLogicTest, SwitchingSectionsKeepsEachTextAndCancelKeepsTheCallers)
{
    CGallery::Advertisements callers{{L"left", L"<b>L</b>"}, {L"top", L"T"}};
    {
        CDlgAdvertisementsLogic cancelled(callers);
        cancelled.ShowSection(L"left");
        cancelled.SelectSection(L"top", L"changed");
    }
    EXPECT_EQ(callers.at(L"left"), L"<b>L</b>") << "no Accept: the caller's map is untouched";

    CDlgAdvertisementsLogic dialog(callers);
    ASSERT_TRUE(dialog.IsEnabled());
    EXPECT_EQ(dialog.GetSectionNames(), (std::vector<CString>{L"left", L"top"}));
    EXPECT_EQ(dialog.ShowSection(L"left"), L"<b>L</b>");
    // SelectSection stores the edit box's text under the current section and returns the new
    // section's text. Here "L2" is saved under "left" and "T" comes back. Next, "T2" is saved
    // under "top" and "L2" is returned.
    EXPECT_EQ(dialog.SelectSection(L"top", L"L2"), L"T");
    EXPECT_EQ(dialog.SelectSection(L"left", L"T2"), L"L2");
    // Accept saves the final edit text under the current section, "left", and only then writes
    // every section back to the caller's map.
    dialog.Accept(L"L3");
    EXPECT_EQ(callers.at(L"left"), L"L3");
    EXPECT_EQ(callers.at(L"top"), L"T2");

    CGallery::Advertisements none;
    // With no sections at all, the dialog is disabled.
    EXPECT_FALSE(CDlgAdvertisementsLogic(none).IsEnabled());
}

TEST(DlgAboutLogicTest, VersionLine)
{
    EXPECT_EQ(CDlgAboutLogic::GetVersionLine(), L"Orvelstrand 2.0 build 122.");
}
