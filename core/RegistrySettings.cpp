/*
 * Brings the settings key into a known state and reads values with a fallback to the table. Open
 * writes each missing value's default while the key is writable, then may reopen it read-only. The
 * getters query the key first and fall back to the table row that FindValue locates by name.
 */
#include "core/RegistrySettings.h"

void CRegistrySettingsBase::Open()
{
    // Each Open starts from a closed key, so a failed Create leaves it closed.
    Close();
    if (Create(GetRootKey(), GetKeyPath(), KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return;

    // Strings are read whole: a value longer than any fixed buffer is the
    // user's setting, not a damaged one to be replaced by its default.
    const CRegistrySettingValue* rows = nullptr;
    const std::size_t count = GetValueTable(rows);
    for (std::size_t i = 0; i < count; ++i) {
        const CRegistrySettingValue& row = rows[i];
        // Reading with the type of the row means a value stored with another type also fails and
        // is overwritten with the default.
        if (row.type == CRegistrySettingValue::String) {
            CString text;
            if (QueryStringValue(row.name, text) != ERROR_SUCCESS)
                SetStringValue(row.name, row.defaultText ? row.defaultText : L"");
        } else {
            DWORD number = 0;
            if (QueryDWORDValue(row.name, number) != ERROR_SUCCESS) SetDWORDValue(row.name, row.defaultNumber);
        }
    }

    // The qualified call reaches CRegKey's Open; an unqualified Open here would call this method
    // again.
    if (ReopenReadOnly()) {
        Close();
        CRegKey::Open(GetRootKey(), GetKeyPath(), KEY_READ);
    }
}

const CRegistrySettingValue* CRegistrySettingsBase::FindValue(const wchar_t* name) const
{
    if (!name) return nullptr;
    const CRegistrySettingValue* rows = nullptr;
    const std::size_t count = GetValueTable(rows);
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].name == name) return &rows[i];
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].name && EqualsNoCase(rows[i].name, name)) return &rows[i];
    return nullptr;
}

DWORD CRegistrySettingsBase::GetDWORDValue(const wchar_t* name) const
{
    DWORD number = 0;
    if (QueryDWORDValue(name, number) == ERROR_SUCCESS) return number;
    const CRegistrySettingValue* row = FindValue(name);
    // A name that belongs to a string row still gives 0 here.
    return row && row->type == CRegistrySettingValue::Number ? row->defaultNumber : 0;
}

CString CRegistrySettingsBase::GetStringValue(const wchar_t* name) const
{
    CString text;
    if (QueryStringValue(name, text) == ERROR_SUCCESS) return text;
    const CRegistrySettingValue* row = FindValue(name);
    return row && row->type == CRegistrySettingValue::String && row->defaultText ? CString(row->defaultText)
                                                                                 : CString();
}
