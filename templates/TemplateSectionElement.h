#pragma once
// Sections with attributes, written like HTML attributes inside the tag:
// «<%picture id='p1' width='120' height='90' href='index1.html'%>».
//
// The body is read into attributes as the parse loop hands it text and
// nested sections. A value is template content kept as a section tree (a
// CTemplateSectionText, or a CCompoundTemplateSection when it holds nested
// sections) and is rendered anew on every page with GenerateToString. When
// the section's own "%>" has been read, it takes its attributes out of the
// map in the order its schema lists them (the first missing required one
// raises 142) and, if the schema says so, rejects what is left (145, naming
// the smallest leftover name). Attribute names compare byte by byte.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "templates/TemplateSection.h"

// One attribute that a section takes.
struct CTemplateAttributeSpec
{
    const char* name;
    bool optional = false;
};

// What a kind of element section takes: its attributes in reading order and
// whether attributes it does not know are an error. Instances are static.
struct CTemplateElementSchema
{
    const char* keyword; // the kind's name in Dump
    std::span<const CTemplateAttributeSpec> attributes;
    bool rejectsOthers;
};

// The attribute state machine, fed one byte at a time.
class CTemplateAttributeParser
{
public:
    enum State : int
    {
        BetweenAttributes = 0,
        InName = 1,
        AfterEquals = 2, // the next byte must be the opening quote
        InValue = 3,
        ValueComplete = 4,
    };

    // Returns true when the byte completed an attribute (its closing quote).
    // A blank or quote in a name raises 143; a value not opened by a quote
    // right after "=" raises 144.
    bool Feed(char c);
    // A section nested in the body: it joins the value, so it must stand
    // inside a quoted value (else 144 with the name read so far).
    void AddNestedSection(std::unique_ptr<CTemplateSection> child);
    // The completed value; the parser no longer owns it.
    std::unique_ptr<CTemplateSection> TakeValue();
    // Back to the state between attributes, dropping a value still held.
    void Reset();

    const std::string& GetName() const { return m_name; }
    State GetState() const { return m_state; }

private:
    std::string m_name;
    std::string m_value; // since the opening quote or the last nested section
    std::unique_ptr<CCompoundTemplateSection> m_valueSection;
    char m_quote = 0;
    State m_state = BetweenAttributes;
};

class CTemplateSectionElement : public CTemplateSection
{
public:
    // Takes the schema's attributes out of the map, then checks leftovers.
    void OnClosed() override;
    void Clear() override;
    // Feeds the attribute parser, stopping at a zero byte; a completed
    // attribute whose name is already in the map raises 141.
    void AddText(const char* text, int length) override;
    void AddChild(const char* keyword, std::unique_ptr<CTemplateSection> child) override;
    // The input ended before the section's "%>": 238.
    void OnEndOfText(const char* text, int length) override;
    // "(keyword name:value ...)" for the attributes taken, in reading order,
    // then "ignored(name:value ...)" for those left in the map.
    void Dump(std::string& out) const override;

protected:
    explicit CTemplateSectionElement(const CTemplateElementSchema& schema) : m_schema(schema) {}

    // Takes the value of name out of the map; the caller owns it, so a
    // second call for one name finds nothing. Absent: none when optional,
    // else 142.
    std::unique_ptr<CTemplateSection> GetAttribute(const std::string& name, bool optional);
    // The value taken for the schema's attribute at index; none for an
    // absent optional attribute (and before OnClosed).
    CTemplateSection* GetValue(size_t index) const;
    // The value at index rendered for the current page; an empty text for an
    // absent optional attribute.
    std::string RenderValue(size_t index, CImageIterator& vars, CContentGenerator& host) const;

private:
    const CTemplateElementSchema& m_schema;
    CTemplateAttributeParser m_parser;
    std::map<std::string, std::unique_ptr<CTemplateSection>> m_attributes;
    std::vector<std::unique_ptr<CTemplateSection>> m_values; // by schema index
};
