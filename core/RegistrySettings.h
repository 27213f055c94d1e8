#pragma once
// A key of user settings described by a table of named values with their
// defaults. Opening the key writes every value that is missing (or of the
// wrong type) with its default, so that a user finds all settings in the
// store after the first run. Values are read from the store at every call;
// an unreadable value reads as its table default. No failure is reported.
// Used on the UI thread only.

#include <cstddef>

#include "core/String.h"
#include "platform/RegKey.h"

// One row of a settings table; the table outlives the settings object.
struct CRegistrySettingValue
{
    static constexpr DWORD String = 0;
    static constexpr DWORD Number = 1;

    const wchar_t* name;
    const wchar_t* defaultText; // string rows
    DWORD defaultNumber;        // number rows
    DWORD type;                 // String or Number

    static constexpr CRegistrySettingValue Text(const wchar_t* name, const wchar_t* defaultText)
    {
        return {name, defaultText, 0, String};
    }
    static constexpr CRegistrySettingValue Dword(const wchar_t* name, DWORD defaultNumber)
    {
        return {name, nullptr, defaultNumber, Number};
    }
};

class CRegistrySettingsBase : public CRegKey
{
public:
    CRegistrySettingsBase() = default;
    virtual ~CRegistrySettingsBase() = default;

    // The key path below the root, the root, the table (its row count; the
    // rows stay valid for the object's life) and whether the key is opened
    // again for reading only once the missing values are written.
    virtual const wchar_t* GetKeyPath() const = 0;
    virtual HKEY GetRootKey() const = 0;
    virtual std::size_t GetValueTable(const CRegistrySettingValue*& firstRow) const = 0;
    virtual bool ReopenReadOnly() const = 0;

    // Creates or opens the key for reading and writing and writes the
    // defaults of the rows whose value cannot be read; then, when asked
    // for, reopens it read-only. When creating or reopening fails, the key
    // stays closed, and the accessor that calls this tries again next time.
    void Open();

    // The row with this very name pointer, else the first whose name equals
    // it ignoring case; nullptr when none does.
    const CRegistrySettingValue* FindValue(const wchar_t* name) const;

    // The stored number; when it cannot be read, the default of a number
    // row of that name, else 0.
    DWORD GetDWORDValue(const wchar_t* name) const;
    // The stored text, whatever its length; when it cannot be read, the
    // default of a string row of that name, else an empty text.
    CString GetStringValue(const wchar_t* name) const;
};
