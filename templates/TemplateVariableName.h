#pragma once
// A variable reference "object.variable" as templates, writers and iterators
// write it: the object is the text before the first ".", the variable
// everything after it (possibly empty, possibly with further dots).

#include <string>

#include "core/String.h"

class CTemplateVariableName
{
public:
    // Splits text at its first "."; a text without one raises the template
    // error 139 quoting the whole text (the span is left unplaced).
    void Parse(const CString& text);
    // Parse of a reference rendered as 8-bit (UTF-8) template text.
    static CTemplateVariableName FromRendered(const std::string& text);

    CString GetObjectName() const { return m_text.Left(m_cut); }
    CString GetVariableName() const { return m_text.Mid(m_cut + 1); }

private:
    CString m_text;
    int m_cut = 0; // index of the first "."
};
