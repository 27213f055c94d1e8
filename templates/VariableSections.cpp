#include "templates/VariableSections.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/ConfinedPath.h"
#include "core/FileSystemPath.h"
#include "gallery/ImageIterator.h"
#include "generation/ContentGenerator.h"
#include "generation/HtmlText.h"
#include "templates/AttributeNumber.h"
#include "templates/IncludedFiles.h"
#include "templates/TemplateErrors.h"
#include "templates/TemplateVariableName.h"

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

// Writes the value of a variable as the writer shows it.
void WriteValue(const CVariant& value, CContentGenerator& host, std::ostream& out)
{
    CString text;
    host.ConvertToString(value, text);
    WriteWideString(out, text);
}

// The file name of page t, wrapped into the pages that exist: past the last
// page is page 0, before page 0 the last page.
void WriteWrappedPageFileName(CImageIterator& vars, long long t, std::ostream& out)
{
    const long long count = vars.GetPageCount();
    if (t >= count)
        t = 0;
    else if (t < 0)
        t = std::max(count - 1, 0LL);
    WriteWideString(out, vars.GetPageFileName(static_cast<int>(t)));
}

// The files being included on this thread (their real paths), outermost
// first: an include whose file is already among them would repeat for ever.
thread_local std::vector<std::filesystem::path> t_includeChain;

class CIncludeChainEntry
{
public:
    explicit CIncludeChainEntry(const std::filesystem::path& realPath)
    {
        if (std::find(t_includeChain.begin(), t_includeChain.end(), realPath) != t_includeChain.end())
            ThrowTemplateError(IDS_INCLUDE_CYCLE, FromFileSystemPath(realPath).GetString());
        t_includeChain.push_back(realPath);
    }
    ~CIncludeChainEntry() { t_includeChain.pop_back(); }
    CIncludeChainEntry(const CIncludeChainEntry&) = delete;
    CIncludeChainEntry& operator=(const CIncludeChainEntry&) = delete;
};

} // namespace

void CTemplateSectionVariable::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    // The body is rendered by the compound's own Generate: GenerateToString
    // would come back here.
    std::ostringstream body;
    CCompoundTemplateSection::Generate(vars, host, body);
    const std::string reference = std::move(body).str();
    // The body starts with the "=" of "<%=".
    const CTemplateVariableName name =
        CTemplateVariableName::FromRendered(reference.empty() ? reference : reference.substr(1));
    CVariant value;
    // An unknown variable leaves the value empty, which writes nothing.
    vars.GetVariable(name.GetObjectName(), name.GetVariableName(), value);
    WriteValue(value, host, out);
}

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

bool CTemplateSectionIf::Evaluate(CImageIterator& vars, CContentGenerator& host) const
{
    if (!m_condition) return true;
    std::string text;
    m_condition->GenerateToString(vars, host, text);
    return !text.empty();
}

void CTemplateSectionIf::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    if (Evaluate(vars, host))
        m_then.Generate(vars, host, out);
    else if (m_else)
        m_else->Generate(vars, host, out);
}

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

void CTemplateSectionIf::Bind(CImageIterator& vars, CContentGenerator& host)
{
    if (Evaluate(vars, host))
        m_then.Bind(vars, host);
    else if (m_else)
        m_else->Bind(vars, host);
}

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

namespace {

// Sets a page variable for the length of one blog entry.
class CBlogVariable
{
public:
    CBlogVariable(CImageIterator& vars, const wchar_t* name, std::int32_t value) : m_vars(vars), m_name(name)
    {
        // A variable the page does not have is given back as empty.
        if (!m_vars.GetVariable(L"page", m_name, m_saved)) m_saved.Clear();
        m_vars.SetVariable(L"page", m_name, CVariant(value));
    }
    ~CBlogVariable() { m_vars.SetVariable(L"page", m_name, m_saved); }
    CBlogVariable(const CBlogVariable&) = delete;
    CBlogVariable& operator=(const CBlogVariable&) = delete;

private:
    CImageIterator& m_vars;
    CString m_name;
    CVariant m_saved;
};

class CBlogGenerator : public CBlogProcessor
{
public:
    explicit CBlogGenerator(std::ostream& out) : m_out(out) {}
    void Process(CImageIterator& vars, CContentGenerator& host, CCompoundTemplateSection& content) override
    {
        content.Generate(vars, host, m_out);
    }

private:
    std::ostream& m_out;
};

// Binds each entry as one more copy of the blog's text in the page.
class CBlogBinder : public CBlogProcessor
{
public:
    explicit CBlogBinder(const CTagSpan& tag) : m_tag(tag) {}
    void Process(CImageIterator& vars, CContentGenerator& host, CCompoundTemplateSection& content) override
    {
        try
        {
            CIncludedFiles::CountExpansion(m_tag.GetTagLength());
        }
        catch (CTemplateParsingException& e)
        {
            m_tag.PlaceError(e);
            throw;
        }
        content.Bind(vars, host);
    }

private:
    const CTagSpan& m_tag;
};

} // namespace

namespace {

thread_local int t_blogDepth = 0;

} // namespace

CBlogNesting::CBlogNesting()
{
    ++t_blogDepth;
}

CBlogNesting::~CBlogNesting()
{
    --t_blogDepth;
}

int CBlogNesting::GetDepth()
{
    return t_blogDepth;
}

void CTemplateSectionBlog::ForEachEntry(CImageIterator& vars, CContentGenerator& host, CBlogProcessor& processor)
{
    const CBlogNesting nesting;
    const int page = vars.GetCurrentPage();
    const long long end = page <= 5 ? 11 : static_cast<long long>(page) + 6;
    for (long long i = end - 11; i < end; ++i)
    {
        if (i >= vars.GetPictureCount()) break;
        // The page of a cancelled run is thrown away: no need to finish it.
        if (host.IsCancelled()) break;
        // Declared in this order, given back in the reverse one.
        const CBlogVariable index(vars, L"blog_index", static_cast<std::int32_t>(i));
        const CBlogVariable reference(vars, L"blog_reference", static_cast<std::int32_t>(i - page));
        const CBlogVariable number(vars, L"blog_number", static_cast<std::int32_t>(i + 1));
        processor.Process(vars, host, m_content);
    }
}

void CTemplateSectionBlog::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    CBlogGenerator generator(out);
    ForEachEntry(vars, host, generator);
}

void CTemplateSectionBlog::AddText(const char* text, int length)
{
    m_content.AddText(text, length);
}

void CTemplateSectionBlog::AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child)
{
    m_content.AddChild(keyword, std::move(child));
}

void CTemplateSectionBlog::Bind(CImageIterator& vars, CContentGenerator& host)
{
    CBlogBinder binder(*this);
    ForEachEntry(vars, host, binder);
}

void CTemplateSectionBlog::Dump(std::string& out) const
{
    m_content.DumpAs("blog", out);
}

CTemplateSectionJavaString::CTemplateSectionJavaString() : CTemplateSectionElement(kJavaString) {}

void CTemplateSectionJavaString::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    std::string value = RenderValue(Value, vars, host);
    ReplaceAll(value, "\\", "\\\\");
    out << value.c_str();
}

CTemplateSectionTextProperty::CTemplateSectionTextProperty() : CTemplateSectionElement(kTextProperty) {}

CTemplateSectionTextProperty::CTemplateSectionTextProperty(const CTemplateElementSchema& schema)
    : CTemplateSectionElement(schema)
{
}

void CTemplateSectionTextProperty::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const CTemplateVariableName name = CTemplateVariableName::FromRendered(RenderValue(Property, vars, host));
    CVariant value;
    vars.GetVariable(name.GetObjectName(), name.GetVariableName(), value);
    if (!value.IsEmpty())
        WriteValue(value, host, out);
    else
        out << RenderValue(Default, vars, host).c_str();
}

CTemplateSectionIsEqual::CTemplateSectionIsEqual() : CTemplateSectionElement(kIsEqual) {}

void CTemplateSectionIsEqual::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    if (RenderValue(Property1, vars, host) == RenderValue(Property2, vars, host)) out << '1';
}

CTemplateSectionIsVisible::CTemplateSectionIsVisible() : CTemplateSectionElement(kIsVisible) {}

void CTemplateSectionIsVisible::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    if (vars.IsVisible(CString::FromUtf8(RenderValue(Layout, vars, host)))) out << '1';
}

CTemplateSectionInclude::CTemplateSectionInclude() : CTemplateSectionElement(kInclude) {}

void CTemplateSectionInclude::Clear()
{
    CTemplateSectionElement::Clear();
    m_content.Clear();
    m_loaded = false;
    m_path.Empty();
}

namespace {

// Runs a step over the included text; its template errors name the file
// (the innermost include names it first).
template <typename Step>
void InIncludedFile(const CString& path, Step step)
{
    try
    {
        step();
    }
    catch (CTemplateParsingException& e)
    {
        if (e.GetFile().IsEmpty()) e.SetFile(path);
        throw;
    }
}

} // namespace

void CTemplateSectionInclude::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    InIncludedFile(m_path, [&] { m_content.Generate(vars, host, out); });
}

void CTemplateSectionInclude::Bind(CImageIterator& vars, CContentGenerator& host)
{
    // The file is read once, but its tree is bound on every pass: the site
    // generation forgets the picture slots before each page and binds
    // again, and pictures of an included file must take theirs each time.
    if (m_loaded)
    {
        InIncludedFile(m_path, [&] { m_content.Bind(vars, host); });
        return;
    }
    try
    {
        Load(vars, host);
    }
    catch (...)
    {
        // Tried again on the next pass rather than showing part of a file.
        m_content.Clear();
        throw;
    }
    m_loaded = true;
}

void CTemplateSectionInclude::Load(CImageIterator& vars, CContentGenerator& host)
{
    const CIncludedFiles::CPage page;
    CIncludedFiles::CFile file;
    std::optional<CIncludeChainEntry> entry;
    try
    {
        const CString name = CString::FromUtf8(RenderValue(File, vars, host));
        if (!IsDownwardName(name)) ThrowTemplateError(IDS_INCLUDE_OUTSIDE_LAYOUT, name.GetString());
        CVariant folder;
        if (!vars.GetVariable(L"gallery", L"template_directory", folder)) return;
        // A path, not page text: converted as it is, never as a preview
        // shows text.
        CString folderText;
        CContentGeneratorStringConverter().ConvertToString(folder, folderText);
        // A layout without a folder has no files of its own to include.
        if (folderText.IsEmpty()) return;
        file = CIncludedFiles::Take(folderText, name);
        if (!file.text) return;
        entry.emplace(file.realPath);
    }
    catch (CTemplateParsingException& e)
    {
        // The include's own errors, and those of rendering its file name,
        // point at its tag.
        PlaceError(e);
        throw;
    }

    m_path = FromFileSystemPath(file.realPath);
    std::istringstream in(*file.text);
    InIncludedFile(m_path, [&] {
        m_content.Parse(in);
        // Bound while the file is on the include chain, so that a file that
        // includes itself is found.
        m_content.Bind(vars, host);
    });
}

CTemplateSectionRelativePage::CTemplateSectionRelativePage() : CTemplateSectionElement(kRelativePage) {}

CTemplateSectionRelativePage::CTemplateSectionRelativePage(const CTemplateElementSchema& schema)
    : CTemplateSectionElement(schema)
{
}

void CTemplateSectionRelativePage::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const long long position = ParseAttributeNumber(RenderValue(Position, vars, host));
    WriteWrappedPageFileName(vars, vars.GetCurrentPage() + position, out);
}

CTemplateSectionRelativePageBlock::CTemplateSectionRelativePageBlock()
    : CTemplateSectionRelativePage(kRelativePageBlock)
{
}

void CTemplateSectionRelativePageBlock::Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out)
{
    const long long position = ParseAttributeNumber(RenderValue(Position, vars, host));
    const long long block = position < 0 ? -position : position;
    const long long page = vars.GetCurrentPage();
    long long base = page;
    // A block of no pages has no first or last page: position 0 stays on
    // the current page.
    if (position > 0)
        base = page - page % block;
    else if (position < 0)
        base = page - 1 + block - page % block;
    WriteWrappedPageFileName(vars, base + position, out);
}
