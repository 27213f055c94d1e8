/*
 * Gives the shared settings base the project's key path, root key, value table and read-only
 * reopening. GetProjectRegistrySettings hands out one shared instance and opens it when needed.
 */
#include "gallery/ProjectRegistrySettings.h"

#include <iterator>

namespace {

constexpr CRegistrySettingValue kValues[] = {
    CRegistrySettingValue::Dword(L"RecentFoldersCount", 10),
};

} // namespace

const wchar_t* CProjectRegistrySettings::GetKeyPath() const { return L"SOFTWARE\\Zelqua\\Orvelstrand"; }

HKEY CProjectRegistrySettings::GetRootKey() const { return HKEY_CURRENT_USER; }

std::size_t CProjectRegistrySettings::GetValueTable(const CRegistrySettingValue*& firstRow) const
{
    // kValues has static storage, so the row pointer stays valid for the whole run.
    firstRow = kValues;
    return std::size(kValues);
}

bool CProjectRegistrySettings::ReopenReadOnly() const { return true; }

CProjectRegistrySettings& GetProjectRegistrySettings()
{
    static CProjectRegistrySettings settings;
    if (!settings.IsOpen()) settings.Open();
    return settings;
}
