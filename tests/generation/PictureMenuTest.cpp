/*
 * Tests the menu of picture commands built from strip images: one strip shows all buttons plain,
 * and one strip per button shows that button highlighted. Icons come from a theme or, when it has
 * none, from drawn shapes. Strips go into a given folder and are taken from the user's cache under
 * XDG_CACHE_HOME when a matching one is there; they can also be drawn ahead on another thread.
 * CSolidIcons stands in for the theme and records each request and its thread, which shows whether
 * strips were drawn or reused. The markup tests check the hidden images and click handlers the
 * menu writes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/FileContent.h"
#include "core/Paths.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PreviewCache.h"
#include "generation/CommandGenerators.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PictureMenu.h"
#include "generation/PictureMenuImages.h"
#include "platform/Picture.h"
#include "support/ScopedKeyStore.h"
#include "support/ScratchFolder.h"
#include "support/TestPictures.h"

namespace {

// A theme stand-in: every icon is a file of one colour made at test time
// (or none at all); every request is counted.
class CSolidIcons : public CPictureMenuImages
{
public:
    // colour is the RGBA fill of every icon; another colour stands for another theme.
    CSolidIcons(const std::string& folder, bool haveIcons, std::vector<double> colour = {200, 0, 0, 255})
        : m_folder(folder), m_haveIcons(haveIcons), m_colour(std::move(colour))
    {
    }

    // Records the request and thread first, so a request counts even when no icon is returned.
    // With icons it saves a size-by-size solid PNG named after the icon; otherwise it returns an
    // empty path.
    CString GetIconFile(const CString& iconName, int size) override
    {
        requests.push_back(iconName.ToUtf8());
        threads.insert(std::this_thread::get_id());
        if (!m_haveIcons) return CString();
        const std::string path = m_folder + "/" + iconName.ToUtf8() + ".png";
        testpictures::SaveAs(testpictures::Solid(size, size, m_colour), path, "png");
        return CString::FromUtf8(path);
    }

    std::vector<std::string> requests;
    std::set<std::thread::id> threads;

private:
    std::string m_folder;
    bool m_haveIcons;
    std::vector<double> m_colour;
};

// The first number of an entry is the button's command and names it in the plain strip, and the
// second names it when highlighted. So the plain strip is menu_278_281_280.png, and highlighting
// the second button swaps 281 for 288.
constexpr CPictureMenuEntry kEntries[] = {{278, 295, 154}, {281, 288, 155}, {280, 287, 157}};
constexpr int kButton = kPictureMenuButtonSize;

class PictureMenuTest : public testing::Test
{
protected:
    // Ends with a slash because strip names are joined straight onto the folder, as GetStripPath's
    // expected value shows.
    CString Folder() const { return CString::FromUtf8(m_strips.Path() + "/"); }

    CScratchFolder m_strips;
    CScratchFolder m_icons;
};

TEST_F(PictureMenuTest, MakesThePlainStripAndOneHighlightedStripPerButton)
{
    CSolidIcons icons(m_icons.Path(), true);
    CPictureMenu menu;
    menu.Create(Folder(), kEntries, icons);

    EXPECT_EQ(testpictures::FileNames(m_strips.Path()),
              (std::vector<std::string>{"menu_278_281_280.png", "menu_278_281_287.png", "menu_278_288_280.png",
                                        "menu_295_281_280.png"}));
    EXPECT_EQ(menu.GetStripPath(), Folder() + L"menu_278_281_280.png");
    // Four strips, but each theme icon is asked for once.
    EXPECT_EQ(icons.requests, (std::vector<std::string>{"go-up", "go-down", "edit-delete"}));
    std::vector<std::string> items;
    for (const CPictureMenuItem& item : menu.GetItems())
        items.push_back(std::to_string(item.command) + " " + ExtractLastName(item.stripPath).ToUtf8() + " " + item.tooltip.ToUtf8());
    // Items follow the entries' order, and each points at the strip in which its own button is
    // highlighted.
    EXPECT_EQ(items, (std::vector<std::string>{"278 menu_295_281_280.png Move up", "281 menu_278_288_280.png Move down",
                                                "280 menu_278_281_287.png Delete"}));
}

TEST_F(PictureMenuTest, StripShowsTheIconsAndHighlightsOneButton)
{
    CSolidIcons icons(m_icons.Path(), true);
    CPictureMenu menu;
    menu.Create(Folder(), kEntries, icons);

    const CPicture plain = CPicture::Load(menu.GetStripPath());
    // Buttons sit side by side, each kButton square, so three entries make a strip 3 × kButton
    // wide.
    ASSERT_EQ(plain.GetWidth(), 3 * kButton);
    ASSERT_EQ(plain.GetHeight(), kButton);
    const CPicture second = CPicture::Load(std::next(menu.GetItems().begin())->stripPath);
    const int middle = kButton / 2;
    for (int button = 0; button < 3; ++button)
        EXPECT_TRUE(testpictures::ColorNear(plain, button * kButton + middle, middle, MakeARGB(255, 200, 0, 0), 2))
            << "icon of button " << button;
    // Between the icon and the button's edge: the strip's background, or
    // the highlight on the second strip's second button only.
    const int margin = (kButton - kPictureMenuIconSize) / 4 + 1;
    ARGB plainBackground = 0, highlighted = 0, other = 0;
    // The margin is a quarter of the button's spare width plus one pixel, which lands between the
    // edge and a centred icon. With 8 spare pixels, for example, it gives 3, inside the 4-pixel
    // gap.
    ASSERT_TRUE(plain.GetPixel(kButton + margin, middle, plainBackground));
    ASSERT_TRUE(second.GetPixel(kButton + margin, middle, highlighted));
    ASSERT_TRUE(second.GetPixel(2 * kButton + margin, middle, other));
    EXPECT_NE(highlighted, plainBackground);
    // The third button of the second strip is not highlighted, so it matches the plain strip.
    EXPECT_EQ(other, plainBackground);
}

TEST_F(PictureMenuTest, MissingThemeIconGetsADrawnShape)
{
    CSolidIcons icons(m_icons.Path(), false);
    CPictureMenu menu;
    menu.Create(Folder(), kEntries, icons);

    const testpictures::RgbaPixels strip(CPicture::Load(menu.GetStripPath()));
    // The top of the first button's middle column is taken as background. Pixels matching it or a
    // button's top-left corner do not count as ink.
    ARGB background = strip.At(kButton / 2, 1);
    for (int button = 0; button < 3; ++button)
    {
        int inked = 0;
        // Two columns at each side of a button are skipped so its edges never count as ink.
        for (int y = 0; y < kButton; ++y)
            for (int x = button * kButton + 2; x < (button + 1) * kButton - 2; ++x)
                if (strip.At(x, y) != background && strip.At(x, y) != strip.At(button * kButton, 0)) ++inked;
        EXPECT_GT(inked, 20) << "button " << button << " is blank";
    }
}

TEST_F(PictureMenuTest, LaterMenusReuseTheStrips)
{
    {
        CSolidIcons icons(m_icons.Path(), true);
        CPictureMenu menu;
        menu.Create(Folder(), kEntries, icons);
        EXPECT_FALSE(icons.requests.empty());
    }
    // The first menu and its icon source ended with the block above, so the second Create starts
    // with an empty request list.
    const auto written = std::filesystem::last_write_time(m_strips / "menu_278_281_280.png");
    CSolidIcons icons(m_icons.Path(), true);
    CPictureMenu again;
    again.Create(Folder(), kEntries, icons);
    // No request and an unchanged write time show the strips already in the folder were kept, not
    // drawn again.
    EXPECT_TRUE(icons.requests.empty());
    EXPECT_EQ(std::filesystem::last_write_time(m_strips / "menu_278_281_280.png"), written);
    EXPECT_EQ(testpictures::FileNames(m_strips.Path()).size(), 4u);
}

TEST_F(PictureMenuTest, StripsComeFromTheUsersCacheUntilAnIconChanges)
{
    const auto firstButton = [](const CString& strip) {
        ARGB colour = 0;
        EXPECT_TRUE(CPicture::Load(strip).GetPixel(kButton / 2, kButton / 2, colour));
        return colour;
    };
    CScratchFolder first, second, third, cacheHome;
    CScopedEnvironment environment;
    // Points the cache at a scratch folder, so the user's real cache is neither read nor filled.
    environment.Set("XDG_CACHE_HOME", cacheHome.Path().c_str());
    CSolidIcons red(m_icons.Path(), true);
    CPictureMenu menu;
    menu.Create(CString::FromUtf8(first.Path() + "/"), kEntries, red);
    EXPECT_EQ(firstButton(menu.GetStripPath()), MakeARGB(255, 200, 0, 0));

    // What the cache holds is what a later run shows: each cached strip
    // replaced by a green one shows green.
    const std::filesystem::path cache = (GetPreviewCacheFolder() + L"menus").ToUtf8();
    std::vector<std::string> cached = testpictures::FileNames(cache);
    ASSERT_EQ(cached.size(), 4u);
    for (const std::string& name : cached)
        testpictures::SaveAs(testpictures::Solid(3 * kButton, kButton, {0, 160, 0}), (cache / name).string(), "png");
    CPictureMenu again;
    // A fresh folder holds no strips, so green can only come from the cache copies.
    again.Create(CString::FromUtf8(second.Path() + "/"), kEntries, red);
    EXPECT_EQ(firstButton(again.GetStripPath()), MakeARGB(255, 0, 160, 0));

    // Another theme's icons are other strips, not the cached ones.
    CSolidIcons blue(m_icons.Path(), true, {0, 0, 220, 255});
    CPictureMenu other;
    other.Create(CString::FromUtf8(third.Path() + "/"), kEntries, blue);
    EXPECT_EQ(firstButton(other.GetStripPath()), MakeARGB(255, 0, 0, 220));
    // Four strips per icon set: red and blue give eight cache files.
    EXPECT_EQ(testpictures::FileNames(cache).size(), 8u);
}

// The cache is written without waiting for the disk: a strip that a crash
// cut short must be drawn again, never shown broken in every later run.
TEST_F(PictureMenuTest, ACachedStripCutShortIsDrawnAgain)
{
    CScratchFolder first, second, cacheHome;
    CScopedEnvironment environment;
    environment.Set("XDG_CACHE_HOME", cacheHome.Path().c_str());
    CSolidIcons red(m_icons.Path(), true);
    CPictureMenu menu;
    menu.Create(CString::FromUtf8(first.Path() + "/"), kEntries, red);

    const std::filesystem::path cache = (GetPreviewCacheFolder() + L"menus").ToUtf8();
    const std::vector<std::string> cached = testpictures::FileNames(cache);
    ASSERT_EQ(cached.size(), 4u);
    for (const std::string& name : cached)
        std::filesystem::resize_file(cache / name, std::filesystem::file_size(cache / name) / 2);
    CPictureMenu again;
    again.Create(CString::FromUtf8(second.Path() + "/"), kEntries, red);
    ARGB colour = 0;
    EXPECT_TRUE(CPicture::Load(again.GetStripPath()).GetPixel(kButton / 2, kButton / 2, colour));
    EXPECT_EQ(colour, MakeARGB(255, 200, 0, 0));
    // Every cache file loads at full height again, so the cut-short copies were replaced.
    for (const std::string& name : cached)
        EXPECT_EQ(CPicture::Load(CString::FromUtf8((cache / name).string())).GetHeight(), kButton) << name;
}

// Strips drawn ahead on a thread of their own are the ones menus show: the
// same bytes as a menu draws itself, found in the cache by later menus, and
// the provider is only ever asked on the caller's thread.
TEST_F(PictureMenuTest, StripsDrawnAheadAreTheOnesMenusShow)
{
    constexpr CPictureMenuEntry kOther[] = {{285, 292, 180}, {286, 293, 156}};
    // Separate caches keep the strips drawn on the spot apart from those drawn ahead, so
    // cacheAhead starts empty.
    CScratchFolder drawnHere, cacheHome, cacheAhead, shown;
    CScopedEnvironment environment;
    environment.Set("XDG_CACHE_HOME", cacheHome.Path().c_str());
    CSolidIcons red(m_icons.Path(), true);
    for (const std::span<const CPictureMenuEntry> entries : CPictureMenuTables{kEntries, kOther})
        CPictureMenu().Create(CString::FromUtf8(drawnHere.Path() + "/"), entries, red);

    environment.Set("XDG_CACHE_HOME", cacheAhead.Path().c_str());
    CSolidIcons ahead(m_icons.Path(), true);
    PrepareMenuStrips({kEntries, kOther}, ahead);
    WaitForPreparedMenuStrips();
    EXPECT_EQ(ahead.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    const std::filesystem::path cache = (GetPreviewCacheFolder() + L"menus").ToUtf8();
    const std::vector<std::string> cached = testpictures::FileNames(cache);
    // kEntries' three buttons give four strips and kOther's two give three, seven in all.
    ASSERT_EQ(cached.size(), 7u);
    std::map<std::string, std::filesystem::file_time_type> written;
    for (const std::string& name : cached) written[name] = std::filesystem::last_write_time(cache / name);

    for (const std::span<const CPictureMenuEntry> entries : CPictureMenuTables{kEntries, kOther})
        CPictureMenu().Create(CString::FromUtf8(shown.Path() + "/"), entries, ahead);
    // Unchanged write times show the menus took the strips drawn ahead.
    for (const std::string& name : cached)
        EXPECT_EQ(std::filesystem::last_write_time(cache / name), written[name]) << name << " drawn again";
    const std::vector<std::string> strips = testpictures::FileNames(shown.Path());
    EXPECT_EQ(strips, testpictures::FileNames(drawnHere.Path()));
    for (const std::string& name : strips)
    {
        std::string mine, theirs;
        ASSERT_EQ(ReadFileContent(CString::FromUtf8(shown / name), mine), 0);
        ASSERT_EQ(ReadFileContent(CString::FromUtf8(drawnHere / name), theirs), 0);
        EXPECT_EQ(mine, theirs) << name;
    }
}

TEST_F(PictureMenuTest, UnwritableFolderStillWritesTheMarkup)
{
    CSolidIcons icons(m_icons.Path(), true);
    CPictureMenu menu;
    const CString missing = Folder() + L"no/such/folder/";
    // The folder is never created, yet the strip path is named in it and markup is still written.
    menu.Create(missing, kEntries, icons);
    EXPECT_EQ(menu.GetStripPath(), missing + L"menu_278_281_280.png");
    EXPECT_FALSE(std::filesystem::exists(m_strips / "no"));
    std::ostringstream out;
    menu.Write(out, "p1", CPreviewCommandGenerator(nullptr, nullptr, nullptr, false));
    EXPECT_NE(out.str().find("menu_278_281_280.png"), std::string::npos);
}

TEST_F(PictureMenuTest, WritesTheMenuBeforeItsElement)
{
    CSolidIcons icons(m_icons.Path(), true);
    CPictureMenu menu;
    menu.Create(Folder(), kEntries, icons);
    std::ostringstream out;
    menu.Write(out, "p1", CPreviewCommandGenerator(nullptr, nullptr, nullptr, false));

    const std::string folder = "file://" + m_strips.Path() + "/";
    const std::string hidden = "style=\"position:absolute;display:none;z-index:1000";
    // One span holds a plain-strip image without a handler. Then comes one image per item: its
    // highlighted strip, a pointer cursor, a click handler passing the element id, and the tooltip
    // as alt and title. All start hidden.
    EXPECT_EQ(out.str(),
              "<span class=\"orv-menu\" id=\"p1_menu\">"
              "<img id=\"p1_menu_0\" src=\"" + folder + "menu_278_281_280.png\" " + hidden + "\">"
              "<img id=\"p1_menu_1\" src=\"" + folder + "menu_295_281_280.png\" " + hidden + ";cursor:pointer\""
              " onclick=\"window.external.MoveImageUp('p1');\" alt=\"Move up\" title=\"Move up\">"
              "<img id=\"p1_menu_2\" src=\"" + folder + "menu_278_288_280.png\" " + hidden + ";cursor:pointer\""
              " onclick=\"window.external.MoveImageDown('p1');\" alt=\"Move down\" title=\"Move down\">"
              "<img id=\"p1_menu_3\" src=\"" + folder + "menu_278_281_287.png\" " + hidden + ";cursor:pointer\""
              " onclick=\"window.external.DeleteImage('p1');\" alt=\"Delete\" title=\"Delete\">"
              "</span>");
}

TEST_F(PictureMenuTest, IdsAndPathsAreEscapedForTheirAttributes)
{
    std::ostringstream out;
    CPictureMenu::WriteMenuImage(out, "a\"b", 0, L"/tmp/x&y #1/menu.png", nullptr, nullptr);
    // WriteTrigger writes only the attribute, with a leading blank, for use inside the element's
    // own tag.
    CPictureMenu::WriteTrigger(out, "a\"b");
    EXPECT_EQ(out.str(),
              "<img id=\"a&quot;b_menu_0\" src=\"file:///tmp/x%26y%20%231/menu.png\" "
              "style=\"position:absolute;display:none;z-index:1000\"> data-orv-menu=\"a&quot;b_menu\"");
}

TEST(DrawnMenuImagesTest, DrawsEachIconOnceIntoItsFolder)
{
    CScratchFolder folder;
    CDrawnPictureMenuImages images(CString::FromUtf8(folder.Path() + "/"));
    const CString path = images.GetIconFile(L"go-up", 20);
    EXPECT_EQ(path, CString::FromUtf8(folder / "icon_go-up_20.png"));
    const CPicture icon = CPicture::Load(path);
    ASSERT_EQ(icon.GetWidth(), 20);
    ASSERT_EQ(icon.GetHeight(), 20);
    EXPECT_TRUE(icon.HasAlpha());
    // An arrow: inked in the middle of its top row, clear in the corners.
    EXPECT_TRUE(testpictures::ColorNear(icon, 10, 1, MakeARGB(255, 46, 52, 54), 2));
    EXPECT_TRUE(testpictures::ColorNear(icon, 0, 0, MakeARGB(0, 0, 0, 0), 0));
    // '.', '/' and the blank each become '_', so "../odd name" gives icon____odd_name and stays in
    // the folder.
    EXPECT_EQ(images.GetIconFile(L"../odd name", 20), CString::FromUtf8(folder / "icon____odd_name_20.png"));
    EXPECT_EQ(testpictures::FileNames(folder.Path()),
              (std::vector<std::string>{"icon____odd_name_20.png", "icon_go-up_20.png"}));
}

} // namespace
