// The one place that maps template keywords to section classes.

#include <istream>
#include <optional>
#include <string_view>

#include "templates/TemplateCharacters.h"
#include "templates/TemplateErrors.h"
#include "templates/VariableSections.h"
#include "templates/WriterSections.h"

namespace {

using SectionMaker = std::unique_ptr<CTemplateSection> (*)();

template <typename Section>
std::unique_ptr<CTemplateSection> Make()
{
    return std::make_unique<Section>();
}

struct KeywordRow
{
    std::string_view keyword;
    SectionMaker make;
};

// Compared exactly and case-sensitively, in this order.
constexpr KeywordRow kKeywords[] = {
    {"textspan", &Make<CTemplateSectionTextSpan>},
    {"textproperty", &Make<CTemplateSectionTextProperty>},
    {"picture", &Make<CTemplateSectionPicture>},
    {"navigationtable", &Make<CTemplateSectionNavigationTable>},
    {"pageheader", &Make<CTemplateSectionPageHeader>},
    {"if", &Make<CTemplateSectionIf>},
    {"else", &Make<CCompoundTemplateSection>}, // its keyword matters only to an enclosing "if"
    {"isvisible", &Make<CTemplateSectionIsVisible>},
    {"relative_page", &Make<CTemplateSectionRelativePage>},
    {"relative_page_block", &Make<CTemplateSectionRelativePageBlock>},
    {"isequal", &Make<CTemplateSectionIsEqual>},
    {"imgref", &Make<CTemplateSectionImageReference>},
    {"textref", &Make<CTemplateSectionTextReference>},
    {"banner", &Make<CTemplateSectionBanner>},
    {"include", &Make<CTemplateSectionInclude>},
    {"blog", &Make<CTemplateSectionBlog>},
    {"javastring", &Make<CTemplateSectionJavaString>},
    {"advertisement", &Make<CTemplateSectionAdvertisement>},
};

std::unique_ptr<CTemplateSection> MakeSection(const std::string& keyword)
{
    for (const KeywordRow& row : kKeywords)
        if (row.keyword == keyword) return row.make();
    // The text stops at a zero byte in the keyword, as a narrow C text does.
    ThrowTemplateError(IDS_UNKNOWN_TEMPLATE_SECTION, keyword.c_str());
}

} // namespace

std::unique_ptr<CTemplateSection> CTemplateSection::CreateSection(std::string& keyword, std::istream& in, int depth)
{
    keyword.clear();
    std::unique_ptr<CTemplateSection> section;
    if (in.peek() == '=')
    {
        // The "=" stays in the stream: it starts the variable's body.
        section = std::make_unique<CTemplateSectionVariable>();
    }
    else
    {
        std::string buffer;
        buffer.reserve(1024);
        while (!in.eof() && !in.fail() && !section)
        {
            char c;
            if (!in.get(c)) break;
            if (!IsTemplateBlank(c) && !(c == '%' && in.peek() == '>'))
            {
                buffer += c;
                continue;
            }
            // A blank that ends the keyword is consumed; a "%" goes back so
            // that the body starts with "%>".
            if (c == '%') in.unget();
            keyword = buffer;
            section = MakeSection(keyword);
        }
        if (!section) return nullptr; // the input ended inside the keyword
    }
    if (depth > kMaxNesting) ThrowTemplateError(IDS_SECTIONS_NESTED_TOO_DEEPLY, kMaxNesting);
    std::optional<CBlogNesting> blog;
    if (keyword == "blog")
    {
        if (CBlogNesting::GetDepth() >= CBlogNesting::kMaxDepth)
            ThrowTemplateError(IDS_BLOGS_NESTED_TOO_DEEPLY, CBlogNesting::kMaxDepth);
        blog.emplace();
    }
    // A body that fails destroys the new section on its way out.
    const std::streampos bodyStart = in.tellg();
    section->ParseBody(in, depth);
    // An include loads its file, and a blog repeats its body, long after
    // the parse, when the page is bound: their own errors then point at the
    // tag, from its body to its "%>".
    if (auto* tag = dynamic_cast<CTagSpan*>(section.get()))
        tag->SetTagSpan(ToSpanPosition(bodyStart), ToSpanPosition(in.tellg()));
    return section;
}
