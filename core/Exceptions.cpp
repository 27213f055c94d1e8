#include "core/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <cwctype>


namespace {

// A text of a failure as a sentence of its own: a system's reason such as
// "no such file or directory" reads as one among the others.
CString AsSentence(CString text)
{
    text.Trim();
    if (text.IsEmpty()) return text;
    // Only the first character is raised, so "no such file" becomes "No such file" and the rest
    // keeps its case.
    text.SetAt(0, static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(text[0]))));
    // A text already ending in a closing mark, such as "Retry?" or "Details:", gets no extra full
    // stop.
    if (CString(L".!?:;\u2026").Find(text[text.GetLength() - 1]) < 0) text += L'.';
    return text;
}

} // namespace

CString CGenericException::Describe(const CExceptionBase& e)
{
    CString text;
    for (const wchar_t* part : {e.GetWhat(), e.GetWhy(), e.GetTodo()})
    {
        const CString sentence = AsSentence(part);
        if (sentence.IsEmpty()) continue;
        if (!text.IsEmpty()) text += L'\n';
        text += sentence;
    }
    return text;
}

CTemplateParsingException::CTemplateParsingException(const CString& why)
    : CGenericException(LoadStringText(IDS_TEMPLATE_PARSING_ERROR), why, LoadStringText(IDS_CONTACT_TEMPLATE_DEVELOPER))
{
}

namespace {

CGenericException FormatFileTexts(const CString& name, const CString& what, const CString& why, const CString& todo)
{
    // The todo, why and what are formatted in this order, each with the name.
    CFormattedString todoText(todo, name);
    CFormattedString whyText(why, name);
    CFormattedString whatText(what, name);
    return CGenericException(whatText, whyText, todoText);
}

// Id 0 gives an empty text, which Describe then leaves out.
CString TextOf(unsigned id) { return id ? LoadStringText(id) : CString(); }

} // namespace

CString EscapePercent(CString text)
{
    // With "50% done", the result "50%% done" prints as "50% done" once formatted with the file
    // name.
    text.Replace(L"%", L"%%");
    return text;
}

CFileException::CFileException(const CString& fileName, const CString& whatFormat, const CString& whyFormat,
                               const CString& todoFormat)
    : CGenericException(FormatFileTexts(fileName, whatFormat, whyFormat, todoFormat)), m_fileName(fileName)
{
}

CFileException::CFileException(const CString& fileName, unsigned whatId, unsigned whyId, unsigned todoId)
    : CFileException(fileName, TextOf(whatId), TextOf(whyId), TextOf(todoId))
{
}

CString CWin32Exception::SystemMessage(unsigned errorCode)
{
    if (errorCode == 0) return CString();
    char buf[256] = {};
    // The GNU strerror_r returns its text, which may not be buf.
    const char* text = strerror_r(static_cast<int>(errorCode), buf, sizeof(buf));
    // glibc answers an unknown number with a text starting "Unknown error", which would say
    // nothing to the user, so why stays empty.
    if (!text || std::strncmp(text, "Unknown error", 13) == 0) return CString();
    return CString::FromUtf8(text);
}

CWin32Exception::CWin32Exception(unsigned errorCode, const CString& context)
    : CGenericException(context, SystemMessage(errorCode), CString()), m_errorCode(errorCode)
{
}

int GetSystemErrorOf(const CExceptionBase& failure)
{
    // A CFileException answers with the errno set through SetSystemError, or 0 when none was set.
    if (const auto* file = dynamic_cast<const CFileException*>(&failure)) return file->GetSystemError();
    if (const auto* system = dynamic_cast<const CWin32Exception*>(&failure))
        return static_cast<int>(system->GetErrorCode());
    return 0;
}

bool IsDiskFullError(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

CUnexpectedException::CUnexpectedException(const char* sourceFile, int line, unsigned titleId, const CString& text,
                                           unsigned hintId)
    : CGenericException(CFormattedString(L"%s\nSource file: %s(%d)", LoadStringText(titleId),
                                         CString::FromUtf8(sourceFile ? sourceFile : "").GetString(), line),
                        text, LoadStringText(hintId))
{
}
