#pragma once
// Sections that compute text from the iterator's variables and pages
// without the HTML writer, the two that shape the output (conditions and
// the blog window), and the include section.
//
// Attribute values are rendered anew for each page (in reading order; *
// optional). Text goes to the page as the templates and the user wrote it:
// these sections escape nothing.

#include "core/String.h"
#include "templates/TemplateErrors.h"
#include "templates/TemplateSectionElement.h"

// "<%=" object.variable "%>": the body (starting with the "=") is the
// reference, and may hold nested sections, which are bound and rendered
// first. Writes the variable's value as the writer converts it; a variable
// the iterator does not know writes nothing. No "." raises 139.
class CTemplateSectionVariable : public CCompoundTemplateSectionWithClosingBracket
{
public:
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void Dump(std::string& out) const override;
};

// "if": the first child of any kind (text included) is the condition; later
// children form the then-branch, except a child with the keyword "else",
// which is the else-branch (a second one raises 182). The condition holds
// when there is none or when it renders to a non-empty text; each pass
// evaluates it again and runs the chosen branch only.
class CTemplateSectionIf : public CCompoundTemplateSectionWithClosingBracket
{
public:
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
    void Dump(std::string& out) const override;

private:
    bool Evaluate(CImageIterator& vars, CContentGenerator& host) const;

    std::unique_ptr<CTemplateSection> m_condition; // none until the first child
    CCompoundTemplateSection m_then;
    std::unique_ptr<CTemplateSection> m_else;
};

// "blog": everything in its body is its content, repeated once per entry
// of a window of 11 picture indices around the current page (0 to 10 on
// the first six pages, then page - 5 to page + 5), stopping at the picture
// count. For each entry the page variables blog_index, blog_reference
// (index - page) and blog_number (index + 1) are set, and afterwards given
// back the values they had.
//
// Nested blogs multiply: each repeats everything inside it per entry, so
// they may lie at most CBlogNesting::kMaxDepth deep, counted through any
// sections and included files (a deeper one is template error 961). And
// blogs in files included many times multiply with the copies: so each
// entry bound counts as a copy of the blog's text towards the page's
// budget (CIncludedFiles::CountExpansion), and a page that goes over it is
// template error 20702, placed on the blog's tag. A writer that reports a
// cancelled run (IsCancelled) ends the entries early.
// What a blog does with its content for one entry: generate or bind it.
class CBlogProcessor
{
public:
    virtual void Process(CImageIterator& vars, CContentGenerator& host, CCompoundTemplateSection& content) = 0;

protected:
    ~CBlogProcessor() = default;
};

// Counts the blogs open on this thread for its lifetime: while a blog's
// body is parsed and while it runs its entries. An included file is parsed
// while the blogs around the include bind their entries, so its blogs count
// from theirs.
class CBlogNesting
{
public:
    static constexpr int kMaxDepth = 4;

    CBlogNesting();
    ~CBlogNesting();
    CBlogNesting(const CBlogNesting&) = delete;
    CBlogNesting& operator=(const CBlogNesting&) = delete;

    static int GetDepth();
};

class CTemplateSectionBlog : public CCompoundTemplateSectionWithClosingBracket, public CTagSpan
{
public:
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddText(const char* text, int length) override;
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
    void Dump(std::string& out) const override;

private:
    void ForEachEntry(CImageIterator& vars, CContentGenerator& host, CBlogProcessor& processor);

    CCompoundTemplateSection m_content;
};

// "javastring": value. Others are ignored. Writes the value with every
// backslash doubled (quotes and line breaks stay as they are).
class CTemplateSectionJavaString : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Value };
    CTemplateSectionJavaString();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "textproperty": property, default. Others are ignored. Writes the
// variable that property names (object.variable; no "." raises 139) or, when
// it has no value, default.
class CTemplateSectionTextProperty : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Property, Default };
    CTemplateSectionTextProperty();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;

protected:
    // For kinds that take more attributes after property and default.
    explicit CTemplateSectionTextProperty(const CTemplateElementSchema& schema);
};

// "isequal": property1, property2. Others are ignored. Writes "1" when both
// render to the same bytes.
class CTemplateSectionIsEqual : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Property1, Property2 };
    CTemplateSectionIsEqual();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "isvisible": layout. Others are ignored. Writes "1" when the gallery
// shows the page element that layout names.
class CTemplateSectionIsVisible : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Layout };
    CTemplateSectionIsVisible();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "include": file. Others are ignored. The file, a path relative to the
// gallery's template folder (the variable gallery.template_directory), is
// read and parsed into content on the first bind, and content is bound on
// every bind pass, so that pictures in it take their slots on every page. A
// file that cannot be opened, or no template folder (also an empty one: a
// layout without a folder), gives empty content; so does a file whose real
// path, symbolic links resolved, lies outside the real template folder
// (core/ConfinedPath.h). Template errors, placed on the include's tag: a
// file name that is absolute or has a ".." part (20700), a file that
// includes itself, directly or through others (20701), and a page whose
// includes bring in too much text (20702, IncludedFiles.h); and the errors
// of the included text, placed in that file and naming it.
class CTemplateSectionInclude : public CTemplateSectionElement, public CTagSpan
{
public:
    enum Attribute : size_t { File };
    CTemplateSectionInclude();
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;

private:
    void Load(CImageIterator& vars, CContentGenerator& host);

    CCompoundTemplateSection m_content;
    bool m_loaded = false;
    // The included file, which the errors of its text name.
    CString m_path;
};

// "relative_page": position. Others are rejected. Writes the file name of
// the page that lies position pages from the current one; past the last
// page it wraps to page 0, before page 0 to the last page.
class CTemplateSectionRelativePage : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Position };
    CTemplateSectionRelativePage();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;

protected:
    explicit CTemplateSectionRelativePage(const CTemplateElementSchema& schema);
};

// "relative_page_block": position, as "relative_page". Others are rejected.
// Pages form blocks of |position|; a positive position links the first page
// of the next block, a negative one the last page of the previous block,
// with the same wrap. Position 0 (no block) links the current page.
class CTemplateSectionRelativePageBlock : public CTemplateSectionRelativePage
{
public:
    CTemplateSectionRelativePageBlock();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};
