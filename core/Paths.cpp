/*
 * Path and file-name helpers that work on CString with "/" as the only separator. The program's
 * data folder is found in steps: GetModulePath reads the executable's path,
 * GetProgramFolderCandidates builds the folders to try from it, and GetProgramFolderPath returns
 * the first that stat reports as a folder. MakeWebSafeFileName splits a name into UTF-16 units and
 * passes each to EncodeFileNameChar, which uses ToBase32. GetUserBaseFolder builds a user folder
 * from an environment variable, with $HOME as the fallback.
 */
#include "core/Paths.h"

#include "BuildPaths.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/NumberText.h"

void AddTrailingBackslash(CString& path)
{
    // An empty path fails the first test, so it becomes "/".
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'/') path += L'/';
}

// With no "/", ReverseFind gives -1, so Mid(0) returns the whole text.
CString ExtractLastName(const CString& path) { return path.Mid(path.ReverseFind(L'/') + 1); }

CString GetParentFolder(const CString& path)
{
    const int slash = path.ReverseFind(L'/');
    return slash < 0 ? CString() : path.Left(slash);
}

bool IsImageFile(const CString& path)
{
    // The last dot of the whole path is used, so a dot only in a folder name ("a.b/photo") gives
    // an extension that contains "/" and matches no image type.
    const int dot = path.ReverseFind(L'.');
    if (dot < 0) return false;
    const CString extension = path.Mid(dot + 1);
    for (const wchar_t* known : {L"gif", L"png", L"bmp", L"jpg", L"pcx"})
        if (extension.CompareNoCase(known) == 0) return true;
    return false;
}

bool SplitPageFileName(const CString& name, CString& base, int& number, CString& extension)
{
    const int dot = name.ReverseFind(L'.');
    if (dot < 0) return false;
    // Walks back from the dot over digits: for "gallery07.htm" the dot is at 9 and the walk stops
    // at 7, so the digits are "07", the base is "gallery" and the extension is ".htm".
    int digitsStart = dot;
    while (digitsStart > 0 && IsDigit(name[digitsStart - 1])) --digitsStart;
    // A name needs a base before its number: "12.html" and ".html" do not split.
    if (digitsStart == 0) return false;
    long long value = 0;
    for (int i = digitsStart; i < dot; ++i)
    {
        value = value * 10 + (name[i] - L'0');
        // Checked after every digit, so a long run such as "p99999999999.htm" returns false before
        // value can overflow long long.
        if (value > INT_MAX) return false;
    }
    base = name.Left(digitsStart);
    number = static_cast<int>(value);
    extension = name.Mid(dot);
    return true;
}

void RemoveExtension(CString& name)
{
    // Unlike the other helpers, this uses the first dot, so every extension is dropped.
    const int dot = name.Find(L'.');
    if (dot >= 0) name = name.Left(dot);
}

bool IsDigit(wchar_t ch) { return ch >= L'0' && ch <= L'9'; }

void StripTrailingDigits(CString& text)
{
    int length = text.GetLength();
    while (length > 0 && IsDigit(text[length - 1])) --length;
    // An all-digit text shortens to length 0, and Left(0) gives an empty text.
    text = text.Left(length);
}

int CountLeadingSpaces(const CString& text)
{
    int count = 0;
    while (count < text.GetLength() && text[count] == L' ') ++count;
    return count;
}

CString EncodeFileNameChar(char16_t unit)
{
    static constexpr std::wstring_view kSafe =
        L"1234567890-_.abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Only ASCII letters, digits, "-", "_" and "." pass through. Any other unit, including
    // accented letters, is replaced by its code.
    if (kSafe.find(static_cast<wchar_t>(unit)) != std::wstring_view::npos) return CString(static_cast<wchar_t>(unit));
    return ToBase32(unit);
}

CString MakeWebSafeFileName(const CString& name)
{
    CString result;
    // ToUtf16 turns a character above U+FFFF into a surrogate pair. Each half is encoded on its
    // own.
    for (char16_t unit : name.ToUtf16()) result += EncodeFileNameChar(unit);
    return result;
}

CString GetModulePath()
{
    std::string buffer(PATH_MAX, '\0');
    // readlink does not append a terminator. A result that fills the whole buffer may be cut
    // short, so it counts as a failure.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return CString();
    buffer.resize(static_cast<size_t>(length));
    return CString::FromUtf8(buffer);
}

namespace {

bool IsFolder(const CString& path)
{
    struct stat st{};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.ToUtf8().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::vector<CString> GetProgramFolderCandidates(const CString& name)
{
    std::vector<CString> folders;
    const CString module = GetModulePath();
    // With no executable path there are no candidates, and GetProgramFolderPath then returns an
    // empty text.
    if (module.IsEmpty()) return folders;
    const CString programFolder = GetParentFolder(module);
    folders.push_back(programFolder + L"/" + name);
    // Two levels up from the executable: for /usr/bin/prog the program folder is /usr/bin, so this
    // candidate is under /usr/share.
    folders.push_back(GetParentFolder(programFolder) + L"/share/orvelstrand/" + name);
#if defined(ORV_BUILD_DIR) && defined(ORV_SOURCE_DIR)
    // A program in its build folder reads the data of the source tree, so
    // that it runs (and its tests run) without being installed.
    const CString buildFolder = CString::FromUtf8(ORV_BUILD_DIR) + L"/";
    // The build folder is compared with a trailing "/". Without it, a sibling folder whose name
    // only begins with the build folder's name would also match.
    if (module.Left(buildFolder.GetLength()) == buildFolder)
        folders.push_back(CString::FromUtf8(ORV_SOURCE_DIR) + L"/data/" + name);
#endif
    return folders;
}

CString GetProgramFolderPath(const CString& name)
{
    const std::vector<CString> folders = GetProgramFolderCandidates(name);
    for (const CString& folder : folders)
        if (IsFolder(folder)) return folder;
    // When no candidate exists, callers still get a usable path: the first candidate.
    return folders.empty() ? CString() : folders.front();
}

CString GetUserBaseFolder(const char* variable, const CString& underHome)
{
    CString folder;
    const char* value = std::getenv(variable);
    // Only an absolute value is used. An unset, empty or relative variable falls back to $HOME.
    if (value && *value == '/')
    {
        folder = CString::FromUtf8(value);
    }
    else
    {
        const char* home = std::getenv("HOME");
        // If HOME is unset, the result is "/" + underHome, a path under the root.
        folder = CString::FromUtf8(home ? home : "") + L"/" + underHome;
    }
    AddTrailingBackslash(folder);
    return folder;
}
