/*
 * Keeps stored FTP connection records in the Windows registry, one numbered subkey per record. The
 * id range picks the root: the current user's root or the local machine's root. CFTPDestination
 * reads its subkey when it is built and writes it back with SaveTo. The password is kept as
 * UTF-16LE bytes sealed by ProtectData, with the scope matching the root, and the plain copies are
 * wiped after use. CFTPDestinationStore makes records from ids, lists both roots and hands out
 * unused numbers by creating their subkey at once. It also deletes entries, together with the
 * default mark held in the current user's store key.
 */
#include "ftpengine/FTPDestination.h"

#include <climits>
#include <string>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "platform/DataProtection.h"
#include "platform/RegKey.h"

namespace {

// Every registry access here chooses its root through this: HKEY_CURRENT_USER for the user store,
// HKEY_LOCAL_MACHINE for the all-users store.
HKEY RootFor(bool machineWide) { return machineWide ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
// Ids from 65536 belong to the all-users store; 65535 and below, including 0 and negatives, belong
// to the user store.
bool IsMachineWideId(int id) { return id >= kFirstMachineWideDestinationId; }
EProtectionScope ScopeFor(bool machineWide)
{
    return machineWide ? EProtectionScope::LocalMachine : EProtectionScope::CurrentUser;
}

CString NumberText(long long number) { return CString(std::to_wstring(number)); }

// The value of a decimal number with an optional "-"; 0 for anything else
// or a value beyond int.
int DecimalValue(const CString& text)
{
    const std::wstring& s = text.str();
    const size_t first = !s.empty() && s[0] == L'-' ? 1 : 0;
    if (first == s.size()) return 0;
    long long value = 0;
    for (size_t i = first; i < s.size(); ++i)
    {
        if (s[i] < L'0' || s[i] > L'9') return 0;
        value = value * 10 + (s[i] - L'0');
        // This is checked after every digit, so the long long cannot overflow: "2147483648"
        // returns 0 at its last digit, and so does "-2147483648".
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(first ? -value : value);
}

// An entry's subkey name: the number written as Load(id) would look it up,
// and of the number range of its store. Anything else ("0", "007", "x", a
// user's "70000") would give a record that loads another entry.
bool IsEntryName(const CString& name, bool machineWide)
{
    // Example: "12" gives 12 and is written back as "12", so it is a user-store entry; "012" also
    // gives 12, but it is written back as "12" and is refused; "65536" passes only when
    // machineWide is set.
    const int id = DecimalValue(name);
    return id > 0 && NumberText(id) == name && IsMachineWideId(id) == machineWide;
}

CString EntryKeyPath(const CString& keyPath, const CString& keyName) { return keyPath + L"\\" + keyName; }

// The password as the store seals it: UTF-16LE without a terminator.
std::vector<std::uint8_t> PasswordBytes(const CString& password)
{
    std::u16string units = password.ToUtf16();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units)
    {
        // Low byte first: the character 'A' (0x0041) becomes 0x41, 0x00.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    // The temporary UTF-16 copy is cleared, so only the returned bytes still hold the password.
    WipeBytes(units.data(), units.size() * sizeof(char16_t));
    return bytes;
}

CString PasswordFromBytes(std::vector<std::uint8_t>& bytes)
{
    // An odd trailing byte is dropped by the halving: 5 bytes give 2 units.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    const CString password = CString::FromUtf16(units);
    WipeBytes(units.data(), units.size() * sizeof(char16_t));
    // The caller's decrypted bytes are wiped here as well, so Load keeps no plain copy in its
    // buffer.
    WipeBytes(bytes.data(), bytes.size());
    return password;
}

} // namespace

CFTPDestination::CFTPDestination(const CString& keyPath, const CString& keyName, bool machineWide)
    : m_keyPath(keyPath), m_keyName(keyName), m_id(DecimalValue(keyName)), m_machineWide(machineWide)
{
    Load(keyPath, keyName);
}

void CFTPDestination::Load(const CString& keyPath, const CString& keyName)
{
    if (keyPath.IsEmpty() || keyName.IsEmpty()) return;
    // Opened, not created: looking at a number that has no entry must not
    // leave an empty entry behind.
    CRegKey key;
    if (key.Open(RootFor(m_machineWide), EntryKeyPath(keyPath, keyName), KEY_READ) != ERROR_SUCCESS) return;

    // A string value that is present replaces its field through the setter; a value that is
    // missing or cannot be read leaves the field as it was.
    const auto readString = [&](const wchar_t* name, void (CFTPConnectionSettings::*set)(const CString&)) {
        CString value;
        if (key.QueryStringValue(name, value) == ERROR_SUCCESS) (this->*set)(value);
    };
    readString(L"Dispname", &CFTPConnectionSettings::SetDisplayName);
    readString(L"Server", &CFTPConnectionSettings::SetServer);
    readString(L"Username", &CFTPConnectionSettings::SetUserName);
    readString(L"Directory", &CFTPConnectionSettings::SetDirectory);
    DWORD port = 0;
    // Only the low 16 bits of the Port DWORD are kept, so 65557 reads as 21; without the value the
    // port is kDefaultPort.
    SetPort(key.QueryDWORDValue(L"Port", port) == ERROR_SUCCESS ? static_cast<std::uint16_t>(port & 0xFFFF)
                                                               : kDefaultPort);

    std::vector<std::uint8_t> blob;
    CString plain;
    if (key.QueryBinaryValue(L"Password", blob) == ERROR_SUCCESS)
    {
        // An empty blob returns before any password is set, so the field keeps the value it had.
        if (blob.empty()) return;
        std::vector<std::uint8_t> bytes;
        if (UnprotectData(blob, ScopeFor(m_machineWide), bytes))
        {
            SetPassword(PasswordFromBytes(bytes));
        }
        else
        {
            // Sealed for another user or machine, or changed on disk.
            Trace(L"CFTPDestination::Load, the password cannot be opened: " + keyName);
            SetPassword(CString());
        }
    }
    else if (key.QueryStringValue(L"Password", plain) == ERROR_SUCCESS)
    {
        SetPassword(plain);
    }
}

bool CFTPDestination::SaveTo(const CString& keyPath, const CString& keyName) const
{
    if (keyPath.IsEmpty() || keyName.IsEmpty()) return false;
    CRegKey key;
    LSTATUS status = key.Create(RootFor(m_machineWide), EntryKeyPath(keyPath, keyName), KEY_READ | KEY_WRITE);
    // Each write runs only if all the earlier ones succeeded, so status holds the first failure.
    if (status == ERROR_SUCCESS) status = key.SetStringValue(L"Dispname", GetDisplayName());
    if (status == ERROR_SUCCESS) status = key.SetStringValue(L"Server", GetServer());
    if (status == ERROR_SUCCESS) status = key.SetStringValue(L"Username", GetUserName());
    if (status == ERROR_SUCCESS) status = key.SetStringValue(L"Directory", GetDirectory());
    if (status == ERROR_SUCCESS) status = key.SetDWORDValue(L"Port", GetPort());
    if (status != ERROR_SUCCESS)
    {
        Trace(CFormattedString(L"CFTPDestination::SaveTo, %s cannot be written: %d", keyName, status));
        return false;
    }
    if (GetPassword().IsEmpty()) return true;

    std::vector<std::uint8_t> plain = PasswordBytes(GetPassword());
    std::vector<std::uint8_t> blob;
    try
    {
        // If sealing throws, blob stays empty, and SaveTo returns false once the plain bytes are
        // wiped.
        blob = ProtectData(plain, ScopeFor(m_machineWide));
    }
    catch (const CExceptionBase& e)
    {
        Trace(L"CFTPDestination::SaveTo, the password cannot be sealed: " + CGenericException::Describe(e));
    }
    // The wipe runs on both paths, before the result is checked.
    WipeBytes(plain.data(), plain.size());
    if (blob.empty()) return false;
    status = key.SetBinaryValue(L"Password", blob.data(), blob.size());
    return status == ERROR_SUCCESS;
}

std::vector<CFTPDestination> CFTPDestinationStore::Enumerate() const
{
    std::vector<CFTPDestination> entries;
    for (const bool machineWide : {false, true})
    {
        CRegKey store;
        // A root whose store key cannot be opened adds nothing, and the other root is still
        // listed.
        if (store.Open(RootFor(machineWide), kFTPDestinationsKeyPath, KEY_READ) != ERROR_SUCCESS) continue;
        CString name;
        // EnumKey fills name by index until it fails, so a read error ends the list just as its
        // end does.
        for (DWORD index = 0; store.EnumKey(index, name) == ERROR_SUCCESS; ++index)
            if (IsEntryName(name, machineWide)) entries.emplace_back(kFTPDestinationsKeyPath, name, machineWide);
    }
    return entries;
}

CFTPDestination CFTPDestinationStore::Load(int id) const
{
    // The root follows from the id alone, so Load(70000) looks in the all-users store and Load(5)
    // looks in the user store.
    return CFTPDestination(kFTPDestinationsKeyPath, NumberText(id), IsMachineWideId(id));
}

CFTPDestination CFTPDestinationStore::CreateNew(bool machineWide) const
{
    // Free means no subkey of that number: a store that cannot be written
    // opens nothing for writing, and taking that as free would hand out (and
    // overwrite) an existing entry.
    const HKEY root = RootFor(machineWide);
    // The search starts at 65536 for the all-users store and at 1 for the user store, and counts
    // up past each subkey that opens.
    long long id = machineWide ? kFirstMachineWideDestinationId : 1;
    for (CRegKey existing; existing.Open(root, EntryKeyPath(kFTPDestinationsKeyPath, NumberText(id)), KEY_READ) ==
                           ERROR_SUCCESS;)
        ++id;
    const CString name = NumberText(id);
    // Taken now, so that the next call does not give the same number. Where
    // this fails, saving the record fails too and says so.
    CRegKey reserved;
    reserved.Create(root, EntryKeyPath(kFTPDestinationsKeyPath, name), KEY_READ | KEY_WRITE);
    return CFTPDestination(kFTPDestinationsKeyPath, name, machineWide);
}

bool CFTPDestinationStore::Delete(int id) const
{
    CRegKey store;
    if (store.Open(RootFor(IsMachineWideId(id)), kFTPDestinationsKeyPath, KEY_READ | KEY_WRITE) != ERROR_SUCCESS)
        return false;
    // RecurseDeleteKey removes the subkey together with everything in it, and its status alone
    // decides the return value.
    const bool deleted = store.RecurseDeleteKey(NumberText(id)) == ERROR_SUCCESS;
    // The default mark lives in the current user's store key even for an all-users id, so it is
    // cleared there; failing to clear it does not change the result.
    if (GetDefaultId() == id)
    {
        CRegKey userStore;
        if (userStore.Open(HKEY_CURRENT_USER, kFTPDestinationsKeyPath, KEY_READ | KEY_WRITE) == ERROR_SUCCESS)
            userStore.DeleteValue(nullptr);
    }
    return deleted;
}

int CFTPDestinationStore::GetDefaultId() const
{
    CRegKey store;
    // The mark is the unnamed DWORD value of the current user's store key, whichever store the id
    // belongs to.
    DWORD id = 0;
    if (store.Open(HKEY_CURRENT_USER, kFTPDestinationsKeyPath, KEY_READ) != ERROR_SUCCESS ||
        store.QueryDWORDValue(nullptr, id) != ERROR_SUCCESS)
        return 0;
    return static_cast<int>(id);
}
