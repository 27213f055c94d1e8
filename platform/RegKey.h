#pragma once
// The key store that stands in for the registry: keys in a tree, each with
// typed values, kept in one XML file per root (see KeyStore.h for where the
// files live and how they are written). CRegKey is a handle to one key, as
// the ATL class of that name: the operations return a status code and never
// throw, because every caller treats a failed read as "use the default" and
// a failed write as "ignore".
//
// Key paths are split at "\" (empty parts are skipped); key and value names
// compare ignoring case. An empty or null value name is the key's default
// (unnamed) value. Every read sees the file as it is now: a change made by
// another process is seen at the next call.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/String.h"

using DWORD = std::uint32_t;
using LSTATUS = long;
using REGSAM = std::uint32_t;

// The two roots of the store.
enum class ERegRoot { CurrentUser, LocalMachine };
using HKEY = ERegRoot;
inline constexpr HKEY HKEY_CURRENT_USER = ERegRoot::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = ERegRoot::LocalMachine;

// Status codes, with the registry's numbers.
inline constexpr LSTATUS ERROR_SUCCESS = 0;
inline constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;    // no such key or value
inline constexpr LSTATUS ERROR_ACCESS_DENIED = 5;     // read-only handle, or the store cannot be written
inline constexpr LSTATUS ERROR_INVALID_HANDLE = 6;    // the handle is not open
inline constexpr LSTATUS ERROR_INVALID_DATA = 13;     // the value has another type, or its stored data is malformed
inline constexpr LSTATUS ERROR_WRITE_FAULT = 29;      // the store file could not be written
inline constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
inline constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;   // EnumKey past the last subkey
inline constexpr LSTATUS ERROR_KEY_DELETED = 1018;    // the open key no longer exists

// Access rights given to Create and Open.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;

// Value types.
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

class CKeyStore;

class CRegKey
{
public:
    CRegKey() noexcept = default;
    ~CRegKey() = default;
    CRegKey(CRegKey&& other) noexcept = default;
    CRegKey& operator=(CRegKey&& other) noexcept = default;
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;

    // Opens the key, creating it and any missing parent first. Creating is a
    // write, whatever access is asked for. Asking for write access fails with
    // ERROR_ACCESS_DENIED when the store's file cannot be written. On success
    // a key this handle held before is closed; on failure it stays.
    LSTATUS Create(HKEY root, const wchar_t* keyPath, REGSAM access = KEY_READ | KEY_WRITE);
    LSTATUS Create(const CRegKey& parent, const wchar_t* subKeyPath, REGSAM access = KEY_READ | KEY_WRITE);

    // Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
    LSTATUS Open(HKEY root, const wchar_t* keyPath, REGSAM access = KEY_READ | KEY_WRITE);
    LSTATUS Open(const CRegKey& parent, const wchar_t* subKeyPath, REGSAM access = KEY_READ | KEY_WRITE);

    void Close() noexcept;
    bool IsOpen() const noexcept { return m_store != nullptr; }

    // Typed reads. A value of another type gives ERROR_INVALID_DATA and
    // leaves the output alone; the whole value is read, whatever its length.
    // QueryStringValue accepts plain and expandable strings and expands
    // nothing.
    LSTATUS QueryStringValue(const wchar_t* name, CString& value) const;
    LSTATUS QueryDWORDValue(const wchar_t* name, DWORD& value) const;
    LSTATUS QueryBinaryValue(const wchar_t* name, std::vector<std::uint8_t>& value) const;

    // Typed writes; each replaces a value of that name whatever its type.
    // The text ends at its first NUL character. type is REG_SZ or REG_EXPAND_SZ.
    LSTATUS SetStringValue(const wchar_t* name, const wchar_t* value, DWORD type = REG_SZ);
    LSTATUS SetDWORDValue(const wchar_t* name, DWORD value);
    LSTATUS SetBinaryValue(const wchar_t* name, const void* data, std::size_t size);
    LSTATUS DeleteValue(const wchar_t* name);

    // The name of the subkey at index (from 0, in the order the keys were
    // created); ERROR_NO_MORE_ITEMS past the last one.
    LSTATUS EnumKey(DWORD index, CString& name) const;

    // Deletes a subkey (a path below this key) with its values; it must have
    // no subkeys of its own (ERROR_ACCESS_DENIED otherwise).
    LSTATUS DeleteSubKey(const wchar_t* subKeyPath);
    // Deletes a subkey with everything below it.
    LSTATUS RecurseDeleteKey(const wchar_t* subKeyPath);

private:
    LSTATUS OpenIn(std::shared_ptr<CKeyStore> store, std::vector<CString> path, REGSAM access, bool create);
    LSTATUS CheckOpen(REGSAM need) const;

    std::shared_ptr<CKeyStore> m_store;
    std::vector<CString> m_path;
    REGSAM m_access = 0;
};

// Splits a key path at "\", dropping empty parts.
std::vector<CString> SplitKeyPath(const wchar_t* keyPath);
