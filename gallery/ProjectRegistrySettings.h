#pragma once
// The project's user settings: the current user's key
// "SOFTWARE\Zelqua\Orvelstrand" with "RecentFoldersCount" (number, default
// 10: the most picture folders a project remembers). The key is reopened
// read-only once the defaults are written. The project class names this
// type as its CRegistrySettings.

#include <cstddef>

#include "core/RegistrySettings.h"

class CProjectRegistrySettings : public CRegistrySettingsBase
{
public:
    const wchar_t* GetKeyPath() const override;
    HKEY GetRootKey() const override;
    std::size_t GetValueTable(const CRegistrySettingValue*& firstRow) const override;
    bool ReopenReadOnly() const override;
};

// The one settings object of the process, built on the first call and
// destroyed at exit; every call opens its key first when it is not open.
CProjectRegistrySettings& GetProjectRegistrySettings();
