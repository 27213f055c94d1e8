#pragma once
// The program's own failures. Thrown by value, caught by const reference to
// CExceptionBase; each carries three texts for the user: what happened, why,
// and what to do. A copy that must outlive its catch is a CGenericException
// built from the three texts.

#include "core/String.h"

class CExceptionBase
{
public:
    virtual const wchar_t* GetWhat() const = 0;
    virtual const wchar_t* GetWhy() const = 0;
    virtual const wchar_t* GetTodo() const = 0;

protected:
    CExceptionBase() = default;
    CExceptionBase(const CExceptionBase&) = default;
    CExceptionBase& operator=(const CExceptionBase&) = default;
    // Not virtual on purpose elsewhere; here it is, because std::exception_ptr
    // and unique_ptr holders may destroy through a base pointer.
    virtual ~CExceptionBase() = default;
};

class CGenericException : public CExceptionBase
{
public:
    CGenericException(const CString& what, const CString& why, const CString& todo)
        : m_what(what), m_why(why), m_todo(todo)
    {
    }
    CGenericException(const CExceptionBase& other)
        : m_what(other.GetWhat()), m_why(other.GetWhy()), m_todo(other.GetTodo())
    {
    }
    CGenericException(const CGenericException& other) = default;
    CGenericException& operator=(const CGenericException& other) = default;

    const wchar_t* GetWhat() const override { return m_what; }
    const wchar_t* GetWhy() const override { return m_why; }
    const wchar_t* GetTodo() const override { return m_todo; }

    // What, why and todo as a message box shows them: each that is not empty
    // as a sentence (a capital first, a full stop when it has no closing
    // mark) on a line of its own.
    static CString Describe(const CExceptionBase& e);

private:
    CString m_what;
    CString m_why;
    CString m_todo;
};

// A template error with the span of the faulty text in the template's input,
// as the parser counts positions; (0, 0) until the parser places it.
class CTemplateParsingException : public CGenericException
{
public:
    CTemplateParsingException(const CString& what, const CString& why, const CString& todo)
        : CGenericException(what, why, todo)
    {
    }
    // A template error whose what and todo are the family's standard texts.
    explicit CTemplateParsingException(const CString& why);

    void SetErrorSpan(int begin, int end)
    {
        m_errorBegin = begin;
        m_errorEnd = end;
    }
    int GetErrorBegin() const { return m_errorBegin; }
    int GetErrorEnd() const { return m_errorEnd; }
    // The file the span is in when it is an included file; empty for the
    // template page being parsed. The innermost include sets it.
    void SetFile(const CString& path) { m_file = path; }
    const CString& GetFile() const { return m_file; }

private:
    int m_errorBegin = 0;
    int m_errorEnd = 0;
    CString m_file;
};

// text with each "%" doubled: how a text that must reach the user as it
// stands (a library's message, a parser's reason) is handed to
// CFileException as a format.
CString EscapePercent(CString text);

class CFileException : public CGenericException
{
public:
    // Each format is formatted with the file name as its one %s argument.
    CFileException(const CString& fileName, const CString& whatFormat, const CString& whyFormat,
                   const CString& todoFormat);
    // The same with string-table ids for the three formats (0 = empty text).
    CFileException(const CString& fileName, unsigned whatId, unsigned whyId, unsigned todoId);

    const CString& GetFileName() const { return m_fileName; }

    // The errno of the system call that failed, when one did (0 when the
    // failure was not the system's): who writes into a folder of its own
    // tells a folder gone from a full disk by it.
    int GetSystemError() const { return m_systemError; }
    void SetSystemError(int error) { m_systemError = error; }

private:
    CString m_fileName;
    int m_systemError = 0;
};

// A system failure: what = the context, why = the system's text for the
// error number (errno here), todo empty.
class CWin32Exception : public CGenericException
{
public:
    CWin32Exception(unsigned errorCode, const CString& context);

    static CString SystemMessage(unsigned errorCode);

    // The error number it was made with.
    unsigned GetErrorCode() const { return m_errorCode; }

private:
    unsigned m_errorCode;
};

// The errno of the system call behind a failure (a CFileException's or a
// CWin32Exception's); 0 for any other. Who knows where the run writes tells
// by it a full disk from a name that cannot be used.
int GetSystemErrorOf(const CExceptionBase& failure);

// Whether an errno says the disk has no room left for the user (full, or
// the user's quota used up): what to do is then to make room.
bool IsDiskFullError(int error);

class CUnexpectedException : public CGenericException
{
public:
    CUnexpectedException(const char* sourceFile, int line, unsigned titleId, const CString& text, unsigned hintId);
};

inline constexpr unsigned IDS_UNEXPECTED_ERROR = 222;
inline constexpr unsigned IDS_CREATE_DIRECTORY_FAILED = 12546;
inline constexpr unsigned IDS_CONTACT_SUPPORT = 135;
inline constexpr unsigned IDS_TEMPLATE_PARSING_ERROR = 136;
inline constexpr unsigned IDS_CONTACT_TEMPLATE_DEVELOPER = 137;

// Throws an internal failure naming the throw site.
#define THROW_UNEXPECTED(text) \
    throw CUnexpectedException(__FILE__, __LINE__, IDS_UNEXPECTED_ERROR, (text), IDS_CONTACT_SUPPORT)
