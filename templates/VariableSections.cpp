#include "templates/VariableSections.h"

#include <string_view>

#include "templates/TemplateErrors.h"

namespace {

constexpr CTemplateAttributeSpec kJavaStringAttributes[] = {{"value"}};
constexpr CTemplateAttributeSpec kTextPropertyAttributes[] = {{"property"}, {"default"}};
constexpr CTemplateAttributeSpec kIsEqualAttributes[] = {{"property1"}, {"property2"}};
constexpr CTemplateAttributeSpec kIsVisibleAttributes[] = {{"layout"}};
constexpr CTemplateAttributeSpec kIncludeAttributes[] = {{"file"}};
constexpr CTemplateAttributeSpec kRelativePageAttributes[] = {{"position"}};

constexpr CTemplateElementSchema kJavaString{"javastring", kJavaStringAttributes, false};
constexpr CTemplateElementSchema kTextProperty{"textproperty", kTextPropertyAttributes, false};
constexpr CTemplateElementSchema kIsEqual{"isequal", kIsEqualAttributes, false};
constexpr CTemplateElementSchema kIsVisible{"isvisible", kIsVisibleAttributes, false};
constexpr CTemplateElementSchema kInclude{"include", kIncludeAttributes, false};
constexpr CTemplateElementSchema kRelativePage{"relative_page", kRelativePageAttributes, true};
constexpr CTemplateElementSchema kRelativePageBlock{"relative_page_block", kRelativePageAttributes, true};

} // namespace

void CTemplateSectionVariable::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionVariable::Dump(std::string& out) const
{
    DumpAs("variable", out);
}

void CTemplateSectionIf::Clear()
{
    m_condition.reset();
    m_then.Clear();
    m_else.reset();
}

void CTemplateSectionIf::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionIf::AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child)
{
    if (!m_condition)
    {
        m_condition = std::move(child);
        return;
    }
    if (keyword && std::string_view(keyword) == "else")
    {
        if (m_else) ThrowTemplateError(IDS_UNEXPECTED_ELSE);
        m_else = std::move(child);
        return;
    }
    m_then.AddChild(keyword, std::move(child));
}

void CTemplateSectionIf::Bind(CImageIterator&, CContentGenerator&) {}

void CTemplateSectionIf::Dump(std::string& out) const
{
    out += "(if";
    if (m_condition)
    {
        out += " cond:";
        m_condition->Dump(out);
    }
    out += " then:";
    m_then.Dump(out);
    if (m_else)
    {
        out += " else:";
        m_else->Dump(out);
    }
    out += ')';
}

void CTemplateSectionBlog::Clear()
{
    m_content.Clear();
}

void CTemplateSectionBlog::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionBlog::AddText(const char* text, int length)
{
    m_content.AddText(text, length);
}

void CTemplateSectionBlog::AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child)
{
    m_content.AddChild(keyword, std::move(child));
}

void CTemplateSectionBlog::Bind(CImageIterator&, CContentGenerator&) {}

void CTemplateSectionBlog::Dump(std::string& out) const
{
    m_content.DumpAs("blog", out);
}

CTemplateSectionJavaString::CTemplateSectionJavaString() : CTemplateSectionElement(kJavaString) {}

void CTemplateSectionJavaString::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionTextProperty::CTemplateSectionTextProperty() : CTemplateSectionElement(kTextProperty) {}

CTemplateSectionTextProperty::CTemplateSectionTextProperty(const CTemplateElementSchema& schema)
    : CTemplateSectionElement(schema)
{
}

void CTemplateSectionTextProperty::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionIsEqual::CTemplateSectionIsEqual() : CTemplateSectionElement(kIsEqual) {}

void CTemplateSectionIsEqual::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionIsVisible::CTemplateSectionIsVisible() : CTemplateSectionElement(kIsVisible) {}

void CTemplateSectionIsVisible::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionInclude::CTemplateSectionInclude() : CTemplateSectionElement(kInclude) {}

void CTemplateSectionInclude::Clear()
{
    CTemplateSectionElement::Clear();
    m_content.Clear();
    m_loaded = false;
}

void CTemplateSectionInclude::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

void CTemplateSectionInclude::Bind(CImageIterator&, CContentGenerator&) {}

CTemplateSectionRelativePage::CTemplateSectionRelativePage() : CTemplateSectionElement(kRelativePage) {}

CTemplateSectionRelativePage::CTemplateSectionRelativePage(const CTemplateElementSchema& schema)
    : CTemplateSectionElement(schema)
{
}

void CTemplateSectionRelativePage::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}

CTemplateSectionRelativePageBlock::CTemplateSectionRelativePageBlock()
    : CTemplateSectionRelativePage(kRelativePageBlock)
{
}

void CTemplateSectionRelativePageBlock::Generate(CImageIterator&, CContentGenerator&, std::ostream&) {}
