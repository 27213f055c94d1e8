#pragma once
// Text helpers of the HTML writers and the template sections: the one place
// where page text is escaped, one function per context, so that no writer
// escapes by hand. Page text is 8-bit and UTF-8 (the program's code page);
// bytes of 0x80 and above pass through every function unchanged.

#include <iosfwd>
#include <string>
#include <string_view>

#include "core/String.h"

// Text context, in place: the double quote, "&", "<" and ">" become their
// entities and every blank becomes "&nbsp;", so that a text shows exactly as
// it is written (the pages view's error page). Template output is never
// passed through it.
void EscapeHtml(std::string& text);

// Attribute-value context (inside double or single quotes), in place: "&",
// "<", ">", the double quote and the apostrophe become their entities.
// File paths and addresses that a writer puts into attributes go through it.
void EscapeHtmlAttribute(std::string& text);

// Unquoted attribute-value context, in place: what EscapeHtmlAttribute
// escapes, and also blanks, line breaks, "=" and "`" as numeric character
// references. The value can end neither its own attribute nor, written
// inside a quoted attribute of another tag, that attribute.
void EscapeUnquotedAttribute(std::string& text);

// Attribute-value context for text that is HTML on purpose (captions, page
// titles, addresses the user typed, ids), in place: only the double quote
// becomes "&quot;", so that the text cannot end its double-quoted attribute;
// "&" and everything else stay as typed, and entities the user wrote work.
void EscapeAttributeQuotes(std::string& text);

// Script-string context (inside a quoted JavaScript literal in a script
// element or an event attribute), in place: the backslash, both quotes and
// line breaks are escaped with a backslash, "<" becomes \x3C so that the text
// cannot close its script element, other control bytes become \xNN, and
// U+2028 and U+2029 (line ends to JavaScript) become \u2028 and \u2029. An
// event attribute still needs EscapeHtmlAttribute over the whole call.
void EscapeScriptString(std::string& text);

// A JavaScript string literal inside a double-quoted event attribute (the
// command calls of the preview menus), in place: EscapeScriptString, then
// EscapeHtmlAttribute over the result, so that the browser's attribute
// decoding gives back the script-escaped text and the text can neither end
// the attribute nor its literal.
void EscapeScriptAttributeString(std::string& text);

// The address of a local file for a page's src or href: "file://" and the
// absolute path with each segment percent-encoded (every byte but letters,
// digits and "-._~" becomes %XX; the "/" between segments stays), so that a
// folder named "Trip #1", "why?" or "a%20b" is read as a path and never as
// the start of a fragment, a query or an escape. A relative path is encoded
// the same way without the scheme. The result needs no further escaping in
// an attribute.
std::string LocalFileAddress(const CString& path);

// Replaces every occurrence of search, scanning from the start; after each
// replacement the search goes on right after the inserted text, so inserted
// text is never searched again. An empty search replaces nothing.
void ReplaceAll(std::string& text, std::string_view search, std::string_view replacement);

// Writes the wide text as UTF-8; a null text writes nothing.
void WriteWideString(std::ostream& out, const wchar_t* text);
void WriteWideString(std::ostream& out, const CString& text);
