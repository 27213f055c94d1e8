#pragma once
// Sections that compute text from the iterator's variables and pages
// without the HTML writer, the two that shape the output (conditions and
// the blog window), and the include section.
//
// Only the parsing side is here yet: what each section accepts as children
// and which attributes it takes (in reading order; * optional). Their Bind
// and Generate write nothing until the generation pass is built.

#include "templates/TemplateSectionElement.h"

// "<%=" object.variable "%>": the body (starting with the "=") is the
// reference, and may hold nested sections.
class CTemplateSectionVariable : public CCompoundTemplateSectionWithClosingBracket
{
public:
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void Dump(std::string& out) const override;
};

// "if": the first child of any kind (text included) is the condition; later
// children form the then-branch, except a child with the keyword "else",
// which is the else-branch (a second one raises 182).
class CTemplateSectionIf : public CCompoundTemplateSectionWithClosingBracket
{
public:
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
    void Dump(std::string& out) const override;

private:
    std::unique_ptr<CTemplateSection> m_condition; // none until the first child
    CCompoundTemplateSection m_then;
    std::unique_ptr<CTemplateSection> m_else;
};

// "blog": everything in its body is its content, repeated once per entry.
class CTemplateSectionBlog : public CCompoundTemplateSectionWithClosingBracket
{
public:
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddText(const char* text, int length) override;
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
    void Dump(std::string& out) const override;

private:
    CCompoundTemplateSection m_content;
};

// "javastring": value. Others are ignored.
class CTemplateSectionJavaString : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Value };
    CTemplateSectionJavaString();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "textproperty": property, default. Others are ignored.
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

// "isequal": property1, property2. Others are ignored.
class CTemplateSectionIsEqual : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Property1, Property2 };
    CTemplateSectionIsEqual();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "isvisible": layout. Others are ignored.
class CTemplateSectionIsVisible : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { Layout };
    CTemplateSectionIsVisible();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};

// "include": file. Others are ignored. The file is parsed into content
// when the section is first bound.
class CTemplateSectionInclude : public CTemplateSectionElement
{
public:
    enum Attribute : size_t { File };
    CTemplateSectionInclude();
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;

private:
    CCompoundTemplateSection m_content;
    bool m_loaded = false;
};

// "relative_page": position. Others are rejected.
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
class CTemplateSectionRelativePageBlock : public CTemplateSectionRelativePage
{
public:
    CTemplateSectionRelativePageBlock();
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
};
