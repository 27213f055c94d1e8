/*
 * Holds the window-free logic behind the small editing dialogs: cutting typed texts to their
 * limits, turning "</br>" into CR LF and back, proposing and cleaning a new project name, sorting
 * and storing element visibility, and keeping advertisement edits in a working copy. Each object
 * is built from the caller's data, its getters fill the dialog, and Accept on OK stores the typed
 * values. Only the advertisements logic writes back into the caller's map, and only in its Accept.
 */
#include "views/DlgEditingLogic.h"
#include "gallery/ProjectStrings.h"

// Standard headers
#include <algorithm>

// Ours
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"

namespace {

constexpr unsigned IDS_PROJECT_NAME_EXISTS = 178;

constexpr wchar_t kLineBreakTag[] = L"</br>";
constexpr wchar_t kCrLf[] = L"\r\n";
// Characters that a file name must not hold or that would change the path.
constexpr wchar_t kForbiddenNameChars[] = L"~!#$%^&*\\/'?<>+=|\"";

// A text at or under the limit comes back whole; 600 characters with a limit of 512 keep the first
// 512.
CString CutTo(const CString& text, int maxChars)
{
    return text.GetLength() > maxChars ? text.Left(maxChars) : text;
}

} // namespace

CDlgEditHrefLogic::CDlgEditHrefLogic(const CString& caption, const CString& url, const CString& text)
    : m_url(url), m_text(text), m_caption(caption)
{
}

void CDlgEditHrefLogic::Accept(const CString& url, const CString& text)
{
    m_url = CutTo(url, kMaxChars);
    m_text = CutTo(text, kMaxChars);
}

CDlgEditTextPropertyLogic::CDlgEditTextPropertyLogic(const CString& caption, const CString& text, bool showNote,
                                                     bool multiLine)
    : m_caption(caption), m_text(text), m_showNote(showNote), m_multiLine(multiLine)
{
}

CString CDlgEditTextPropertyLogic::GetNoteText() const
{
    return m_multiLine ? CString() : CString(L"Note: This text will be changed in each gallery page");
}

CString CDlgEditTextPropertyLogic::GetEditText() const
{
    return m_multiLine ? BreaksToLines(m_text) : m_text;
}

void CDlgEditTextPropertyLogic::Accept(const CString& editText)
{
    // The cut counts the edit's characters, before the conversion. For example "a\r\nb\r\nc"
    // counts 7 and is stored as "a</br>b</br>c", 13 characters.
    m_text = LinesToBreaks(CutTo(editText, kMultiLineMaxChars));
}

CString CDlgEditTextPropertyLogic::BreaksToLines(const CString& text)
{
    CString lines = text;
    lines.Replace(kLineBreakTag, kCrLf);
    return lines;
}

CString CDlgEditTextPropertyLogic::LinesToBreaks(const CString& text)
{
    CString breaks = text;
    breaks.Replace(kCrLf, kLineBreakTag);
    return breaks;
}

// An empty function falls back to the file system's FileExists.
CDlgNewGalleryLogic::CDlgNewGalleryLogic(const CString& currentPath, FileExistsFn fileExists)
    : m_fileExists(fileExists ? std::move(fileExists) : FileExistsFn(&FileExists)),
      m_folder(GetParentFolder(currentPath))
{
    // Opening "Trip2.gal" in a folder holding Trip.gal and Trip1.gal gives extension ".gal" and
    // base "Trip". The loop then rejects Trip, Trip1 and Trip2 (the open file itself) and proposes
    // Trip3.
    const CString lastName = ExtractLastName(currentPath);
    const int dot = lastName.ReverseFind(L'.');
    if (dot >= 0) m_extension = lastName.Mid(dot);
    CString base = lastName;
    RemoveExtension(base);
    StripTrailingDigits(base);
    // A name made only of digits, such as "12.gal", leaves an empty base, so the default project
    // name is used.
    if (base.IsEmpty()) base = LoadStringText(IDS_DEFAULT_PROJECT_NAME);
    m_name = base;
    // The open project's own file exists, so the proposal never names it.
    for (int n = 1; m_fileExists(PathFor(m_name)); ++n)
        m_name = base + CString(std::to_wstring(n));
}

CString CDlgNewGalleryLogic::PathFor(const CString& name) const
{
    return m_folder + L"/" + name + m_extension;
}

CString CDlgNewGalleryLogic::GetPath() const
{
    return PathFor(m_name);
}

CString CDlgNewGalleryLogic::CleanName(const CString& typed)
{
    CString name = CutTo(typed, kMaxNameChars);
    // The index moves on only past a kept character, because Delete shifts the next one into
    // place. So "a**b" becomes "ab".
    for (int i = 0; i < name.GetLength();)
    {
        if (std::wcschr(kForbiddenNameChars, name[i]) != nullptr)
            name.Delete(i);
        else
            ++i;
    }
    return name;
}

bool CDlgNewGalleryLogic::OnNameChanged(const CString& typed)
{
    m_name = CleanName(typed);
    // The cleaned name is compared with the cut text, not with what was typed. Cutting alone never
    // makes the field change; "a/b" gives "ab" and true.
    return !(m_name == CutTo(typed, kMaxNameChars));
}

bool CDlgNewGalleryLogic::Accept(const CString& typedName, CString& message)
{
    m_name = CleanName(typedName);
    // An empty name skips the existence test and returns false with no message.
    if (!m_name.IsEmpty() && m_fileExists(GetPath()))
    {
        message = CFormattedString(IDS_PROJECT_NAME_EXISTS, m_name);
        return false;
    }
    return !m_name.IsEmpty();
}

std::vector<std::pair<CString, bool>> CDlgVisibilityLogic::GetItems() const
{
    std::vector<std::pair<CString, bool>> items(m_elements.begin(), m_elements.end());
    // The stable sort keeps map order between names that differ only in case, such as "Logo" and
    // "logo".
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a.first.str(), b.first.str()) < 0;
    });
    return items;
}

void CDlgVisibilityLogic::Accept(const std::vector<std::pair<CString, bool>>& items)
{
    // Names not yet in the map are added. Elements missing from the items keep their old value.
    for (const auto& [name, visible] : items)
        if (!name.IsEmpty()) m_elements[name] = visible;
}

// The working copy is taken here, and the pointer is kept for the write-back in Accept.
CDlgAdvertisementsLogic::CDlgAdvertisementsLogic(Blocks& callers) : m_working(callers), m_callers(&callers) {}

std::vector<CString> CDlgAdvertisementsLogic::GetSectionNames() const
{
    std::vector<CString> names;
    for (const auto& entry : *m_callers)
        names.push_back(entry.first);
    return names;
}

const CString& CDlgAdvertisementsLogic::ShowSection(const CString& name)
{
    m_current = name;
    // operator[] makes an empty entry for a name the map lacks.
    return m_working[name];
}

const CString& CDlgAdvertisementsLogic::SelectSection(const CString& name, const CString& editText)
{
    // With no section shown yet, the edit's text belongs to none and is dropped.
    if (!m_current.IsEmpty()) m_working[m_current] = editText;
    return ShowSection(name);
}

void CDlgAdvertisementsLogic::Accept(const CString& editText)
{
    // The whole working map is copied back, so texts kept earlier by SelectSection are saved as
    // well.
    if (!m_current.IsEmpty()) m_working[m_current] = editText;
    *m_callers = m_working;
}

CString CDlgAboutLogic::GetVersionLine()
{
    return CString(FormatText(L"Orvelstrand %d.%d build %d.", {kMajorVersion, kMinorVersion, kBuildNumber}));
}
