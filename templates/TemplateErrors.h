#pragma once
// The why texts of template errors (string-table ids) and the one way the
// template code raises them: a CTemplateParsingException with the family's
// what and todo texts and a span that the parse loop places.

#include <ios>

#include "core/Exceptions.h"
#include "core/FormattedString.h"

inline constexpr unsigned IDS_UNEXPECTED_NESTED_SECTION = 138;
inline constexpr unsigned IDS_INVALID_VARIABLE_SYNTAX = 139;         // %s: the whole reference
inline constexpr unsigned IDS_DUPLICATE_ATTRIBUTE = 141;             // %hs: the attribute name
inline constexpr unsigned IDS_REQUIRED_ATTRIBUTE_NOT_FOUND = 142;    // %hs: the name asked for
inline constexpr unsigned IDS_INVALID_ATTRIBUTE_NAME_CHARACTER = 143; // %hc: the blank or quote
inline constexpr unsigned IDS_OPENING_QUOTE_NOT_FOUND = 144;         // %hs: the name read so far
inline constexpr unsigned IDS_UNKNOWN_ATTRIBUTE = 145;               // %hs: the leftover name
inline constexpr unsigned IDS_UNEXPECTED_ELSE = 182;
inline constexpr unsigned IDS_UNKNOWN_TEMPLATE_SECTION = 221;        // %hs: the keyword as read
inline constexpr unsigned IDS_CLOSING_BRACKET_NOT_FOUND = 238;
inline constexpr unsigned IDS_SECTIONS_NESTED_TOO_DEEPLY = 960;      // %d: the deepest nesting allowed
inline constexpr unsigned IDS_BLOGS_NESTED_TOO_DEEPLY = 961;         // %d: the most blogs one inside another
inline constexpr unsigned IDS_INCLUDE_OUTSIDE_LAYOUT = 20700;        // %s: the file name as rendered
inline constexpr unsigned IDS_INCLUDE_CYCLE = 20701;                 // %s: the file's path
inline constexpr unsigned IDS_INCLUDED_TOO_MUCH = 20702;             // %d, %d: the most files and megabytes a page includes

// A stream position as a span keeps it: 32-bit, and -1 for a stream in a
// failed state (one that has met the end of the input).
int ToSpanPosition(std::streampos position);

// Where a tag stands in its template: from its body's start to the end of
// its "%>", as the parse counts positions. A section that does its work
// when the page is bound, long after the parse (an include, a blog), places
// its own errors there.
class CTagSpan
{
public:
    void SetTagSpan(int begin, int end)
    {
        m_begin = begin;
        m_end = end;
    }
    // The bytes from the body's start to the end of the "%>"; 0 when the
    // parse could not tell.
    int GetTagLength() const { return m_begin >= 0 && m_end > m_begin ? m_end - m_begin : 0; }
    // Places e on the tag unless it has a place already.
    void PlaceError(CTemplateParsingException& e) const
    {
        if (e.GetErrorBegin() == 0 && e.GetErrorEnd() == 0) e.SetErrorSpan(m_begin, m_end);
    }

protected:
    ~CTagSpan() = default;

private:
    int m_begin = 0;
    int m_end = 0;
};

// Raises the template error whose why text is the string-table text of
// whyId as it stands (no formatting: 238 holds a literal "%>").
[[noreturn]] void ThrowTemplateError(unsigned whyId);

// Raises the template error whose why text is the text of whyId formatted
// with the arguments.
template <typename... Args>
[[noreturn]] void ThrowTemplateError(unsigned whyId, const Args&... args)
{
    throw CTemplateParsingException(CFormattedString(whyId, args...));
}
