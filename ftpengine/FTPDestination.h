#pragma once
// Stored FTP connections: numbered entries in the key store, for the current
// user (numbers from 1) or for every user of the computer (numbers from
// 65536), under the key "Software\Zelqua\FTPDestinations" of the matching
// root. One subkey per entry, named by its number in decimal, with the
// values "Dispname", "Server", "Username", "Directory" (strings), "Port"
// (number) and "Password" (a blob sealed by ProtectData, see
// platform/DataProtection.h; a plain string, as older entries may hold, is
// still read). The unnamed value of the current user's store key names a
// default entry.
//
// Reading never creates a key and never throws: what cannot be read keeps
// its field's value, and a password that cannot be opened reads as empty.
// Writing reports whether everything reached the store.

#include <vector>

#include "ftpengine/ConnectionSettings.h"

inline constexpr wchar_t kFTPDestinationsKeyPath[] = L"Software\\Zelqua\\FTPDestinations";
// The first number of an entry for all users; every number from it on is one.
inline constexpr int kFirstMachineWideDestinationId = 0x10000;
// No stored connection, in the deployment settings and the wizard's list.
inline constexpr int kNoDestinationId = -1;

class CFTPDestination : public CFTPConnectionSettings
{
public:
    // Keeps the place (the id is the key name's decimal value, 0 when it is
    // not a number) and loads what is stored there.
    CFTPDestination(const CString& keyPath, const CString& keyName, bool machineWide);

    // Reads the entry at keyPath\keyName of this entry's root. Nothing is
    // read when either text is empty or the entry does not exist.
    void Load(const CString& keyPath, const CString& keyName);
    // Writes the texts and the port, then the sealed password unless the
    // password is empty (a password stored earlier then stays). False when
    // any of it could not be written (a store for all users without the
    // right to change it, a key that cannot be made), or either text is empty.
    bool SaveTo(const CString& keyPath, const CString& keyName) const;
    bool Save() const { return SaveTo(m_keyPath, m_keyName); }

    int GetId() const { return m_id; }
    bool IsMachineWide() const { return m_machineWide; }

private:
    CString m_keyPath;
    CString m_keyName;
    int m_id = 0;
    bool m_machineWide = false;
};

// Stateless: make one for each call.
class CFTPDestinationStore
{
public:
    // The current user's entries, then those for all users, each loaded, in
    // the order the store keeps them. Subkeys that are not entry numbers of
    // their store are left out.
    std::vector<CFTPDestination> Enumerate() const;
    // The entry with that number (ids from 65536 in the store for all users);
    // a record with empty texts and port 21 when there is no such entry.
    // Creates nothing.
    CFTPDestination Load(int id) const;
    // A record for the first number of the chosen store that no entry uses;
    // its subkey is made at once, so the next call gives the next number.
    // An existing entry is never handed out.
    CFTPDestination CreateNew(bool machineWide) const;
    // Deletes the entry with everything in it, and the default mark when it
    // named this entry. False when there was no such entry or it could not
    // be deleted.
    bool Delete(int id) const;
    // The number the default mark names; 0 when there is none.
    int GetDefaultId() const;
};
