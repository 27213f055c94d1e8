/*
 * Implements CRegKey as a handle over a shared CKeyStore. An open handle is a store pointer, the
 * key's path as name parts, and the access bits it was opened with. Create and Open build the
 * path, either from a root's store or by joining onto a parent's path, and all of them go through
 * OpenIn. Each value call checks the handle's rights with CheckOpen and then passes the path and
 * value name to the store, which does the reading and writing. A handle opened from a parent
 * shares that parent's store.
 */
#include "platform/RegKey.h"

#include "platform/KeyStore.h"

namespace {

// Maps null to the empty name, so a null name and an empty name reach the same value.
CString NameOf(const wchar_t* name) { return CString(name ? name : L""); }

} // namespace

std::vector<CString> SplitKeyPath(const wchar_t* keyPath)
{
    std::vector<CString> parts;
    if (!keyPath) return parts;
    const std::wstring_view path(keyPath);
    size_t start = 0;
    // For example, A, two backslashes, B and a trailing backslash give only A and B: the empty
    // pieces between and after the separators are skipped. An empty path gives no parts.
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

namespace {

// The parent path arrives as a copy, so the parent's own m_path keeps its parts while the subkey's
// parts are appended.
std::vector<CString> JoinKeyPath(std::vector<CString> path, const wchar_t* subKeyPath)
{
    for (CString& part : SplitKeyPath(subKeyPath)) path.push_back(std::move(part));
    return path;
}

} // namespace

LSTATUS CRegKey::OpenIn(std::shared_ptr<CKeyStore> store, std::vector<CString> path, REGSAM access,
                        bool create)
{
    // Every check runs before any member is assigned, so on failure the handle keeps the key it
    // held before. Whether the key exists is settled first, by creating it or by looking it up;
    // write rights are tested after that.
    if (!store) return ERROR_INVALID_HANDLE;
    if (create) {
        if (const LSTATUS status = store->CreateKey(path); status != ERROR_SUCCESS) return status;
    } else if (!store->HasKey(path)) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Only the set-value and create-subkey bits count as write access here. A handle asked for
    // with KEY_READ alone opens even when the store cannot be written.
    if ((access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) && !store->CanWrite()) return ERROR_ACCESS_DENIED;
    m_store = std::move(store);
    m_path = std::move(path);
    m_access = access;
    return ERROR_SUCCESS;
}

LSTATUS CRegKey::Create(HKEY root, const wchar_t* keyPath, REGSAM access)
{
    return OpenIn(CKeyStore::ForRoot(root), SplitKeyPath(keyPath), access, true);
}

LSTATUS CRegKey::Create(const CRegKey& parent, const wchar_t* subKeyPath, REGSAM access)
{
    if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
    return OpenIn(parent.m_store, JoinKeyPath(parent.m_path, subKeyPath), access, true);
}

LSTATUS CRegKey::Open(HKEY root, const wchar_t* keyPath, REGSAM access)
{
    return OpenIn(CKeyStore::ForRoot(root), SplitKeyPath(keyPath), access, false);
}

LSTATUS CRegKey::Open(const CRegKey& parent, const wchar_t* subKeyPath, REGSAM access)
{
    if (!parent.IsOpen()) return ERROR_INVALID_HANDLE;
    return OpenIn(parent.m_store, JoinKeyPath(parent.m_path, subKeyPath), access, false);
}

void CRegKey::Close() noexcept
{
    // Dropping the store is what makes IsOpen false. After that, each call that goes through
    // CheckOpen returns ERROR_INVALID_HANDLE.
    m_store.reset();
    m_path.clear();
    m_access = 0;
}

LSTATUS CRegKey::CheckOpen(REGSAM need) const
{
    if (!m_store) return ERROR_INVALID_HANDLE;
    // Every bit of need must be held. For example, KEY_READ (0x20019) holds 0x0001 and 0x0008 but
    // not KEY_SET_VALUE (0x0002), so that handle's writes and deletes get ERROR_ACCESS_DENIED.
    return (m_access & need) == need ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS CRegKey::QueryStringValue(const wchar_t* name, CString& value) const
{
    if (const LSTATUS status = CheckOpen(KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    if (const LSTATUS status = m_store->GetValue(m_path, NameOf(name), stored); status != ERROR_SUCCESS) return status;
    if (stored.type != REG_SZ && stored.type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    value = std::move(stored.text);
    return ERROR_SUCCESS;
}

LSTATUS CRegKey::QueryDWORDValue(const wchar_t* name, DWORD& value) const
{
    if (const LSTATUS status = CheckOpen(KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    if (const LSTATUS status = m_store->GetValue(m_path, NameOf(name), stored); status != ERROR_SUCCESS) return status;
    if (stored.type != REG_DWORD) return ERROR_INVALID_DATA;
    value = stored.number;
    return ERROR_SUCCESS;
}

LSTATUS CRegKey::QueryBinaryValue(const wchar_t* name, std::vector<std::uint8_t>& value) const
{
    if (const LSTATUS status = CheckOpen(KEY_QUERY_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    if (const LSTATUS status = m_store->GetValue(m_path, NameOf(name), stored); status != ERROR_SUCCESS) return status;
    if (stored.type != REG_BINARY) return ERROR_INVALID_DATA;
    value = std::move(stored.bytes);
    return ERROR_SUCCESS;
}

LSTATUS CRegKey::SetStringValue(const wchar_t* name, const wchar_t* value, DWORD type)
{
    // The type is tested before the handle, so a bad type gives ERROR_INVALID_PARAMETER even on a
    // closed handle.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    stored.type = type;
    stored.text = CString(value ? value : L"");
    return m_store->SetValue(m_path, NameOf(name), stored);
}

LSTATUS CRegKey::SetDWORDValue(const wchar_t* name, DWORD value)
{
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    stored.type = REG_DWORD;
    stored.number = value;
    return m_store->SetValue(m_path, NameOf(name), stored);
}

LSTATUS CRegKey::SetBinaryValue(const wchar_t* name, const void* data, std::size_t size)
{
    // A null pointer is accepted only with size 0, which stores an empty binary value.
    if (!data && size != 0) return ERROR_INVALID_PARAMETER;
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    CRegValue stored;
    stored.type = REG_BINARY;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    stored.bytes.assign(bytes, bytes + size);
    return m_store->SetValue(m_path, NameOf(name), stored);
}

LSTATUS CRegKey::DeleteValue(const wchar_t* name)
{
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    return m_store->DeleteValue(m_path, NameOf(name));
}

LSTATUS CRegKey::EnumKey(DWORD index, CString& name) const
{
    if (const LSTATUS status = CheckOpen(KEY_ENUMERATE_SUB_KEYS); status != ERROR_SUCCESS) return status;
    return m_store->EnumKey(m_path, index, name);
}

namespace {

LSTATUS DeleteBelow(CKeyStore& store, const std::vector<CString>& path, const wchar_t* subKeyPath, bool withSubkeys)
{
    // An empty subkey path would name this key itself, which stays.
    if (SplitKeyPath(subKeyPath).empty()) return ERROR_INVALID_PARAMETER;
    return store.DeleteKey(JoinKeyPath(path, subKeyPath), withSubkeys);
}

} // namespace

LSTATUS CRegKey::DeleteSubKey(const wchar_t* subKeyPath)
{
    // Deleting a subkey needs only KEY_SET_VALUE, the same right as writing a value.
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    return DeleteBelow(*m_store, m_path, subKeyPath, false);
}

LSTATUS CRegKey::RecurseDeleteKey(const wchar_t* subKeyPath)
{
    if (const LSTATUS status = CheckOpen(KEY_SET_VALUE); status != ERROR_SUCCESS) return status;
    return DeleteBelow(*m_store, m_path, subKeyPath, true);
}
