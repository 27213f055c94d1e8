/*
 * Keeps the recent projects with the oldest first and the open one last, and stores them in the
 * frame's settings as ProjectFileName, ProjectFileName1 and so on. The stored count bounds the
 * list to between 1 and kMaxCount entries, and trimming always drops the oldest.
 */
#include "views/RecentProjects.h"
#include "gallery/ProjectStrings.h"

// Standard headers
#include <algorithm>
#include <iterator>
#include <string>

// Ours
#include "core/FormattedString.h"
#include "platform/KnownFolders.h"

namespace {


// Index 0 is "ProjectFileName" and index 2 is "ProjectFileName2". Slot 0 shares its name with the
// settings value whose default is the default project path.
CString EntryName(std::size_t index)
{
    CString name(L"ProjectFileName");
    if (index > 0)
        name += CString(std::to_wstring(index));
    return name;
}

} // namespace

CMainFrameSettings::CMainFrameSettings(const CString& defaultProjectPath)
    : m_defaultProjectPath(defaultProjectPath),
      m_values{
          CRegistrySettingValue::Dword(L"RecentProjectsCount", CRecentProjects::kDefaultCount),
          CRegistrySettingValue::Dword(L"EnableExplorerPopupMenu", 0),
          CRegistrySettingValue::Text(L"ProjectFileName", m_defaultProjectPath.GetString()),
      }
{
}

const wchar_t* CMainFrameSettings::GetKeyPath() const { return L"SOFTWARE\\Zelqua\\Orvelstrand"; }

HKEY CMainFrameSettings::GetRootKey() const { return HKEY_CURRENT_USER; }

std::size_t CMainFrameSettings::GetValueTable(const CRegistrySettingValue*& firstRow) const
{
    firstRow = m_values;
    return std::size(m_values);
}

bool CMainFrameSettings::ReopenReadOnly() const { return false; }

CMainFrameSettings& GetMainFrameSettings()
{
    // Opened on first use, and again whenever it is found closed.
    static CMainFrameSettings settings(GetDefaultProjectPath());
    if (!settings.IsOpen())
        settings.Open();
    return settings;
}

const CString& GetDefaultProjectPath()
{
    static const CString path = GetKnownFolderPath(EKnownFolder::Documents) + L"/Orvelstrand/" +
                                LoadStringText(IDS_DEFAULT_PROJECT_NAME) + L".gallery";
    return path;
}

// A stored 0 becomes 1, and anything above kMaxCount becomes kMaxCount.
DWORD CRecentProjects::BoundCount(DWORD stored)
{
    return std::clamp<DWORD>(stored, 1, kMaxCount);
}

void CRecentProjects::Load(const CMainFrameSettings& settings)
{
    m_entries.clear();
    // Empty or unreadable slots are skipped, so later entries close the gap.
    for (std::size_t i = 0; i < kMaxCount; ++i) {
        CString path;
        if (settings.QueryStringValue(EntryName(i), path) == ERROR_SUCCESS && !path.IsEmpty())
            m_entries.push_back(path);
    }
    Trim(BoundCount(settings.GetDWORDValue(L"RecentProjectsCount")));
    // An empty list gets the default project, so Current is never empty after Load.
    if (m_entries.empty())
        m_entries.push_back(settings.GetDefaultProjectPath());
}

void CRecentProjects::Save(CRegistrySettingsBase& settings) const
{
    for (std::size_t i = 0; i < kMaxCount; ++i) {
        // Slots past the list's end are deleted so no stale entries remain, except slot 0, which
        // is kept even for an empty list.
        if (i < m_entries.size())
            settings.SetStringValue(EntryName(i), m_entries[i]);
        else if (i > 0)
            settings.DeleteValue(EntryName(i));
    }
}

void CRecentProjects::Add(const CString& path, DWORD count)
{
    // A path already listed moves to the end rather than appearing twice. Example: [A,B,C] with
    // count 3, then Add(B) gives [A,C,B], and Add(D) gives [A,C,B,D], trimmed to [C,B,D].
    const auto found = std::find(m_entries.begin(), m_entries.end(), path);
    if (found != m_entries.end()) {
        const CString entry = *found;
        m_entries.erase(found);
        m_entries.push_back(entry);
    } else {
        m_entries.push_back(path);
    }
    Trim(BoundCount(count));
}

void CRecentProjects::Remove(const CString& path)
{
    // Removes every equal entry, which may leave the list empty, so that Current returns an empty
    // text.
    std::erase(m_entries, path);
}

std::optional<CString> CRecentProjects::FromBack(std::uint32_t index) const
{
    // Index 0 is the last, open entry; std::uint32_t(-1) and any index past the list give nothing.
    if (index >= m_entries.size())
        return std::nullopt;
    return m_entries[m_entries.size() - 1 - index];
}

CString CRecentProjects::Current() const
{
    return m_entries.empty() ? CString() : m_entries.back();
}

void CRecentProjects::Trim(DWORD count)
{
    // Keeps the last count entries: a size of 5 with count 3 erases the first two.
    if (m_entries.size() > count)
        m_entries.erase(m_entries.begin(), m_entries.end() - count);
}
