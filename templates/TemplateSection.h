#pragma once
// The section tree of a page template.
//
// A template is 8-bit HTML with embedded sections: "<%" keyword ... "%>",
// and variable references "<%=" object.variable "%>". Parse turns the text
// of one page into a tree in a single pass; the tree is then used for each
// page to produce, first Bind (vars, host) and then Generate (vars, host,
// out) with the same iterator and writer. Every section owns its children;
// the root (a CCompoundTemplateSection) belongs to its caller, and a root
// whose Parse failed is not used.
//
// Template errors are CTemplateParsingException (why texts in
// TemplateErrors.h). The innermost section whose parse loop was running when
// the error arose sets its span: from the start of that section's body to
// the stream position where the error was found, both as the stream reports
// them (tellg); a stream that has met the end of the input reports -1.

#include <iosfwd>
#include <list>
#include <memory>
#include <string>

class CImageIterator;
class CContentGenerator;

class CTemplateSection
{
public:
    CTemplateSection() = default;
    virtual ~CTemplateSection() = default;
    CTemplateSection(const CTemplateSection&) = delete;
    CTemplateSection& operator=(const CTemplateSection&) = delete;

    // The section's own "%>" has just been read. Element sections take and
    // check their attributes here.
    virtual void OnClosed();
    // Destroys what the section holds (children, attribute values).
    virtual void Clear();
    // Writes the section's output for the current page.
    virtual void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) = 0;
    // Text read before a tag or before the end of input (length bytes, which
    // may include zero bytes).
    virtual void AddText(const char* text, int length) = 0;
    // A nested section has been parsed; the receiver owns it from now on.
    // keyword is the tag's keyword, "" for a variable section, and null for a
    // text section made by AddText.
    virtual void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) = 0;
    // The pass before generation.
    virtual void Bind(CImageIterator& vars, CContentGenerator& host);
    // The input ended while this section was reading its own body; text is
    // what it collected since its last tag. The base keeps it as text.
    virtual void OnEndOfText(const char* text, int length);

    // Appends a one-line description of the section and everything it owns
    // (for diagnostics and tests): texts as quoted C literals, sections as
    // "(kind ...)", attribute values as name:value.
    virtual void Dump(std::string& out) const = 0;

    // Parses this section's body from the stream's current position up to
    // and including its own "%>", or to the end of input. On a root: the
    // whole page. Turns off the stream's white-space skipping.
    void Parse(std::istream& in);
    // Generates this section into an 8-bit string.
    void GenerateToString(CImageIterator& vars, CContentGenerator& host, std::string& out);

    // Sections nested deeper than this are a template error: every level
    // costs stack in the parse and in both passes.
    static constexpr int kMaxNesting = 256;

private:
    void ParseBody(std::istream& in, int depth);
    // Called right after "<%": reads the keyword into keyword, creates the
    // section and parses its body. None when the input ends in the keyword.
    static std::unique_ptr<CTemplateSection> CreateSection(std::string& keyword, std::istream& in, int depth);
};

// An ordered list of owned children: the root of every page, and "else".
// Text becomes CTemplateSectionText children, handed to the virtual AddChild
// so that derived classes see them too.
class CCompoundTemplateSection : public CTemplateSection
{
public:
    void Clear() override;
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddText(const char* text, int length) override;
    // Appends the child; the keyword is not kept.
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    void Bind(CImageIterator& vars, CContentGenerator& host) override;
    void Dump(std::string& out) const override;

    // Dump under another kind name, "(label child child ...)".
    void DumpAs(const char* label, std::string& out) const;

private:
    std::list<std::unique_ptr<CTemplateSection>> m_children;
};

// A compound that must see its own "%>": the end of input inside it is an
// error (238).
class CCompoundTemplateSectionWithClosingBracket : public CCompoundTemplateSection
{
public:
    void OnEndOfText(const char* text, int length) override;
};

// A section that takes no nested sections: AddChild raises 138.
class CNoChildTemplateSection : public CTemplateSection
{
public:
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
};

// A run of template text, kept byte for byte.
class CTemplateSectionText : public CNoChildTemplateSection
{
public:
    CTemplateSectionText(const char* text, int length);

    void Clear() override;
    // Writes the text up to its first zero byte.
    void Generate(CImageIterator& vars, CContentGenerator& host, std::ostream& out) override;
    void AddText(const char* text, int length) override;
    void Dump(std::string& out) const override;

private:
    std::string m_text;
};

// Appends text to out as a double-quoted C literal (\\ \" \n \r \t, other
// control and 8-bit bytes as \xNN).
void DumpQuotedText(std::string& out, const std::string& text);
// Appends the dump of section, or "-" for none.
void DumpSection(std::string& out, const CTemplateSection* section);
