#pragma once
// One file of the key store: the tree of keys and values of one root.
//
// Where the files live:
//   HKEY_CURRENT_USER   $ORVELSTRAND_USER_STORE when set, else
//                       $XDG_CONFIG_HOME/orvelstrand/registry.xml
//                       (XDG_CONFIG_HOME unset or relative: $HOME/.config)
//   HKEY_LOCAL_MACHINE  $ORVELSTRAND_MACHINE_STORE when set, else
//                       /etc/xdg/orvelstrand/registry.xml
// The two ORVELSTRAND_* variables name the file itself; tests point them
// (or XDG_CONFIG_HOME) at a temporary folder. The variables are read at
// every Create and Open, so a key opened earlier stays on its file.
//
// The file: <registry> holding nested <key name="..."> elements, each with
// <value name="..." type="string|expandable-string|dword|binary" data="..."/>
// children (dword in decimal, binary in hexadecimal). A value whose data
// does not fit its type reads as ERROR_INVALID_DATA.
//
// Reading re-reads the file whenever it has changed since the last read. A
// file that cannot be read or parsed holds no keys; before the next write
// replaces it, it is kept beside it as "<file>.corrupt-<n>". Writing takes
// an exclusive lock on "<file>.lock", re-reads the file, applies the change,
// writes a temporary file in the same folder, syncs it and renames it over
// the file, so concurrent writers in several processes lose nothing. The
// user's file and folder are private (0600, 0700); the machine-wide file is
// 0644 in a 0755 folder because every user of the computer reads it.
//
// Thread-safe: each store serialises its own calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/String.h"
#include "platform/RegKey.h"

// A typed value as the store holds it.
struct CRegValue
{
    DWORD type = 0;
    CString text;                     // REG_SZ, REG_EXPAND_SZ
    DWORD number = 0;                 // REG_DWORD
    std::vector<std::uint8_t> bytes;  // REG_BINARY
};

class CKeyStore
{
public:
    using KeyPath = std::vector<CString>;

    // The store of a root, for the file that the environment names now.
    static std::shared_ptr<CKeyStore> ForRoot(HKEY root);
    static std::string FilePathForRoot(HKEY root);

    CKeyStore(std::string filePath, mode_t fileMode, mode_t folderMode);
    ~CKeyStore();
    CKeyStore(const CKeyStore&) = delete;
    CKeyStore& operator=(const CKeyStore&) = delete;

    const std::string& GetFilePath() const { return m_filePath; }

    bool HasKey(const KeyPath& key);
    // Whether this process may replace the file (its folder exists or can be
    // made, and is writable).
    bool CanWrite();

    LSTATUS CreateKey(const KeyPath& key);
    LSTATUS GetValue(const KeyPath& key, const CString& name, CRegValue& value);
    LSTATUS SetValue(const KeyPath& key, const CString& name, const CRegValue& value);
    LSTATUS DeleteValue(const KeyPath& key, const CString& name);
    LSTATUS EnumKey(const KeyPath& key, DWORD index, CString& name);
    LSTATUS DeleteKey(const KeyPath& key, bool withSubkeys);

private:
    struct Tree;
    struct FileStamp
    {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        std::int64_t mtimeNs = 0;
        std::int64_t ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };

    void Refresh();
    void Load();
    bool EnsureFolder();
    bool KeepBrokenFile();
    LSTATUS Modify(const std::function<LSTATUS(Tree&)>& change);
    LSTATUS WriteFile(std::string content);

    std::string m_filePath;
    std::string m_folderPath;
    mode_t m_fileMode;
    mode_t m_folderMode;

    std::mutex m_lock;
    std::unique_ptr<Tree> m_tree;
    bool m_loaded = false;
    bool m_broken = false;     // the file exists but could not be read or parsed
    FileStamp m_stamp;
    std::string m_content;     // the bytes m_tree was read from or written as
    // The file that m_tree came from stays open, so that its inode number
    // cannot be reused by a later file and mistaken for it.
    int m_pinnedFile = -1;
};
