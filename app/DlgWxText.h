#pragma once
// Text between our CString and wx: both hold wide characters, so the
// conversion is a copy. The multi-line edits of wx use "\n" for a line
// break where the logic classes expect CR LF; LinesFromControl and
// LinesToControl convert between the two.

// wx
#include <wx/string.h>

// Ours
#include "core/String.h"

inline wxString ToWx(const CString& text)
{
    return wxString(text.str());
}

inline CString FromWx(const wxString& text)
{
    return CString(text.ToStdWstring());
}

// CR LF (and a lone LF) as the control's "\n".
inline wxString LinesToControl(const CString& text)
{
    CString lines = text;
    lines.Replace(L"\r\n", L"\n");
    return ToWx(lines);
}

// Every "\n" of the control as CR LF.
inline CString LinesFromControl(const wxString& text)
{
    CString lines = FromWx(text);
    lines.Replace(L"\r\n", L"\n");
    lines.Replace(L"\n", L"\r\n");
    return lines;
}
