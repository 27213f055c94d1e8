#pragma once
// The main frame's settings and its list of recent projects.
//
// Settings: the current user's key "SOFTWARE\Zelqua\Orvelstrand" with
// "RecentProjectsCount" (number, default 10), "EnableExplorerPopupMenu"
// (number, default 0: non-zero lets the preview panes show the web view's
// own context menu) and "ProjectFileName" (the oldest recent project,
// default the default project path). The key stays open for writing: the
// frame writes the recent list into it.
//
// The list runs from the oldest (front) to the most recent (back); the back
// is always the open project. It is stored as "ProjectFileName" (entry 0)
// and "ProjectFileName1", "ProjectFileName2", ... Paths compare exactly: on
// this system two paths that differ in letter case are two files.

// Standard headers
#include <cstdint>
#include <optional>
#include <vector>

// Ours
#include "core/RegistrySettings.h"
#include "core/String.h"

class CMainFrameSettings : public CRegistrySettingsBase
{
public:
    // defaultProjectPath: the default of "ProjectFileName".
    explicit CMainFrameSettings(const CString& defaultProjectPath);

    const wchar_t* GetKeyPath() const override;
    HKEY GetRootKey() const override;
    std::size_t GetValueTable(const CRegistrySettingValue*& firstRow) const override;
    bool ReopenReadOnly() const override;

    const CString& GetDefaultProjectPath() const { return m_defaultProjectPath; }

private:
    CString m_defaultProjectPath;
    CRegistrySettingValue m_values[3];
};

// The process's one settings object (over GetDefaultProjectPath); opens its
// key (writing the missing defaults) whenever it is asked for while the key
// is not open.
CMainFrameSettings& GetMainFrameSettings();

// <Documents>/Orvelstrand/My Orvelstrand.gallery, computed once per process.
// The folders are not created here.
const CString& GetDefaultProjectPath();

class CRecentProjects
{
public:
    static constexpr DWORD kDefaultCount = 10;
    static constexpr DWORD kMaxCount = 30;

    // "RecentProjectsCount" as used: within [1, kMaxCount].
    static DWORD BoundCount(DWORD stored);

    // Reads the stored list. Every stored entry up to kMaxCount is read
    // (empty ones skipped), then the oldest are dropped until count remain,
    // so a lowered count keeps the newest. An empty result holds the
    // settings' default project path.
    void Load(const CMainFrameSettings& settings);
    // Writes the list and deletes the numbered values above it, so entries
    // of an earlier, longer list do not come back.
    void Save(CRegistrySettingsBase& settings) const;

    // Makes the path the most recent entry: an entry equal to it (exactly)
    // moves to the back with its text; otherwise it is appended and the
    // oldest entries go until at most count remain.
    void Add(const CString& path, DWORD count);

    // Takes the path (exactly) out of the list; nothing when it is not in it.
    void Remove(const CString& path);

    // Counted from the back: 0 is the open project, 1 the one before it.
    // Nothing for an index the list does not have.
    std::optional<CString> FromBack(std::uint32_t index) const;
    // The open project's path (the back); empty for an empty list.
    CString Current() const;
    const std::vector<CString>& Entries() const { return m_entries; }

private:
    void Trim(DWORD count);

    std::vector<CString> m_entries;
};
