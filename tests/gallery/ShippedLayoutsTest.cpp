#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "core/Paths.h"
#include "support/ReadBytes.h"
#include "gallery/GalleryCatalog.h"
#include "templates/TemplateSection.h"

// The layouts and styles in data/ are what every new project shows: they must
// load, parse, belong together and find every file they name. A missing
// include or icon would not fail anything at run time, it would only leave a
// hole in every generated page.

namespace {

namespace fs = std::filesystem;

fs::path ToPath(const CString& path)
{
    return fs::path(path.ToUtf8());
}

class ShippedLayouts : public testing::Test
{
protected:
    void SetUp() override
    {
        m_catalog.LoadProgramTemplates();
        m_catalog.LoadProgramStyles();
        ASSERT_FALSE(m_catalog.GetTemplates().empty());
        ASSERT_FALSE(m_catalog.GetStyles().empty());
    }

    CGalleryCatalog m_catalog;
};

} // namespace

// A new gallery takes the template with the smallest key and the first style
// marked default; that style must suit the template, or the pages view would
// switch to another one at once.
TEST_F(ShippedLayouts, NewGalleryTakesMosaicInDaylight)
{
    const CGalleryTemplate& layout = m_catalog.GetTemplates().begin()->second;
    EXPECT_EQ(layout.GetName(), CString(L"Mosaic"));

    const CGalleryStyle* style = nullptr;
    for (const auto& [key, candidate] : m_catalog.GetStyles())
        if (candidate.IsDefault())
        {
            style = &candidate;
            break;
        }
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetName(), CString(L"Daylight"));
    EXPECT_EQ(style->GetGroup(), layout.GetGroup());
}

TEST_F(ShippedLayouts, EveryPageParsesAndFindsItsFiles)
{
    const fs::path common = ToPath(GetProgramFolderPath(L"Styles")) / "Common";
    const std::regex include(R"(<%include file='([^']+)')");
    const std::regex commonFile(R"(<%=page\.common_styledir%>([A-Za-z0-9_.-]+))");

    for (const auto& [key, layout] : m_catalog.GetTemplates())
    {
        SCOPED_TRACE(key.ToUtf8());
        ASSERT_FALSE(layout.GetPages().empty());
        bool hasStyle = false;
        for (const auto& entry : m_catalog.GetStyles()) hasStyle = hasStyle || entry.second.GetGroup() == layout.GetGroup();
        EXPECT_TRUE(hasStyle) << "no style in the group " << layout.GetGroup().ToUtf8();

        for (const auto& page : layout.GetPages())
        {
            CCompoundTemplateSection root;
            EXPECT_NO_THROW(layout.ParsePage(page.GetFile(), root)) << page.GetFile().ToUtf8();
        }

        // Included files and included files' own references, too.
        const fs::path folder = ToPath(layout.GetFolderPath());
        for (const auto& entry : fs::directory_iterator(folder))
        {
            const std::string text = ReadBytes(entry.path().string());
            for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it)
                EXPECT_TRUE(fs::is_regular_file(folder / (*it)[1].str())) << entry.path() << " includes " << (*it)[1];
            for (std::sregex_iterator it(text.begin(), text.end(), commonFile), end; it != end; ++it)
                EXPECT_TRUE(fs::is_regular_file(common / (*it)[1].str())) << entry.path() << " names " << (*it)[1];
        }
    }
    EXPECT_TRUE(fs::is_regular_file(common / "gallery.css"));
}

// The site generation copies a style folder under its last path component,
// while the pages address it by the descriptor's folder attribute: the two
// agree only for a single component.
TEST_F(ShippedLayouts, EveryStyleSheetLiesInItsOwnFolder)
{
    for (const auto& [key, style] : m_catalog.GetStyles())
    {
        SCOPED_TRACE(key.ToUtf8());
        EXPECT_FALSE(style.GetFolder().IsEmpty());
        EXPECT_EQ(style.GetFolder().Find(L'/'), -1);
        EXPECT_TRUE(fs::is_regular_file(ToPath(style.GetFolderPath()) / style.GetCss().ToUtf8()));
    }
}
