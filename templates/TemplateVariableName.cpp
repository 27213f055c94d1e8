/*
 * Splits a reference at its first dot: "a.b.c" gives object "a", variable "b.c".
 */
#include "templates/TemplateVariableName.h"

#include "templates/TemplateErrors.h"

void CTemplateVariableName::Parse(const CString& text)
{
    const int cut = text.Find(L'.');
    // Checked before storing, so a failed Parse keeps the earlier name.
    if (cut < 0) ThrowTemplateError(IDS_INVALID_VARIABLE_SYNTAX, text);
    m_text = text;
    m_cut = cut;
}

CTemplateVariableName CTemplateVariableName::FromRendered(const std::string& text)
{
    CTemplateVariableName name;
    name.Parse(CString::FromUtf8(text));
    return name;
}
