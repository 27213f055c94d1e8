/*
 * Mirrors one XML file of keys and values in a pugixml tree and keeps the two in step across
 * threads and processes. Reads take m_lock and call Refresh, which goes to Load only when the
 * file's stamp differs or a recent file's bytes differ from m_content. Writes go through Modify:
 * m_lock, an exclusive flock on the side lock file, Refresh, the change on the tree, then
 * WriteFile's temporary file, fsync and rename. m_stamp, m_content and m_pinnedFile describe the
 * bytes m_tree matches, and clearing m_loaded forces the next Refresh to reload. ForRoot shares
 * one store per file path.
 */
#include "platform/KeyStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <pugixml.hpp>

#include "core/FileContent.h"
#include "platform/FileDescriptor.h"

// After every Load, Root is a <registry> element, so the finders and the changes always have a
// node to start from.
struct CKeyStore::Tree
{
    pugi::xml_document doc;
    pugi::xml_node Root() const { return doc.document_element(); }
};

namespace {

constexpr const char* kRootElement = "registry";
constexpr const char* kKeyElement = "key";
constexpr const char* kValueElement = "value";

struct TypeName
{
    DWORD type;
    const char* name;
};
// The four types a value may hold in the file; Decode and Encode both scan this table, and a type
// attribute that names none of them reads as ERROR_INVALID_DATA.
constexpr TypeName kTypeNames[] = {
    {REG_SZ, "string"},
    {REG_EXPAND_SZ, "expandable-string"},
    {REG_DWORD, "dword"},
    {REG_BINARY, "binary"},
};

// Permission and read-only file system errors give ERROR_ACCESS_DENIED; any other, such as ENOSPC,
// gives ERROR_WRITE_FAULT.
LSTATUS StatusFromErrno(int error)
{
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT;
}

// Names match without regard to case after UTF-8 decoding, so a key written as Run is found by
// RUN.
bool NameIs(pugi::xml_node node, const CString& name)
{
    return EqualsNoCase(CString::FromUtf8(node.attribute("name").value()).str(), name.str());
}

pugi::xml_node FindChild(pugi::xml_node parent, const char* element, const CString& name)
{
    for (pugi::xml_node child : parent.children(element))
        if (NameIs(child, name)) return child;
    return {};
}

// Descends one part at a time; once a part is missing the node turns null and stays null, and an
// empty path yields the root itself.
pugi::xml_node FindKey(pugi::xml_node root, const CKeyStore::KeyPath& path)
{
    pugi::xml_node node = root;
    for (const CString& part : path) {
        if (!node) break;
        node = FindChild(node, kKeyElement, part);
    }
    return node;
}

// Accepts only an even number of hexadecimal digits, two per byte, e.g. "0aFF" gives {0x0a, 0xff};
// on any bad pair it returns false and leaves bytes as it was.
bool ParseHex(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    if (text.size() % 2 != 0) return false;
    std::vector<std::uint8_t> result(text.size() / 2);
    for (size_t i = 0; i < result.size(); ++i) {
        const char* first = text.data() + 2 * i;
        const auto [end, ec] = std::from_chars(first, first + 2, result[i], 16);
        if (ec != std::errc() || end != first + 2) return false;
    }
    bytes = std::move(result);
    return true;
}

std::string ToHex(const std::vector<std::uint8_t>& bytes)
{
    // Lower-case digits, high nibble first: {10, 255} gives "0aff", which ParseHex reads back to
    // the same bytes.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Decodes into a local first and assigns value only on success, so bad data leaves the caller's
// value untouched.
LSTATUS Decode(pugi::xml_node node, CRegValue& value)
{
    const std::string_view typeName = node.attribute("type").value();
    const std::string_view data = node.attribute("data").value();
    CRegValue result;
    // An unknown or missing type name leaves result.type at 0, which the switch's default rejects.
    for (const TypeName& t : kTypeNames)
        if (typeName == t.name) result.type = t.type;
    switch (result.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        result.text = CString::FromUtf8(data);
        break;
    case REG_DWORD: {
        // The whole text must be one decimal number that fits the type: "", "12x", "+5" and a
        // number too large all fail.
        const auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), result.number, 10);
        if (data.empty() || ec != std::errc() || end != data.data() + data.size()) return ERROR_INVALID_DATA;
        break;
    }
    case REG_BINARY:
        if (!ParseHex(data, result.bytes)) return ERROR_INVALID_DATA;
        break;
    default:
        return ERROR_INVALID_DATA;
    }
    value = std::move(result);
    return ERROR_SUCCESS;
}

// Expects the type and data attributes to exist already, as SetValue ensures before calling.
void Encode(pugi::xml_node node, const CRegValue& value)
{
    for (const TypeName& t : kTypeNames)
        if (value.type == t.type) node.attribute("type").set_value(t.name);
    std::string data;
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        data = value.text.ToUtf8();
        break;
    case REG_DWORD:
        data = std::to_string(value.number);
        break;
    case REG_BINARY:
        data = ToHex(value.bytes);
        break;
    }
    node.attribute("data").set_value(data.c_str());
}

std::string HomeFolder()
{
    // Prefers a non-empty HOME, then the password entry of the real user, then "/"; an entry
    // longer than the 16 KiB buffer makes getpwuid_r fail and also falls through to "/".
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    struct passwd entry = {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::int64_t Nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool ReadWhole(int fd, std::string& content)
{
    // Reads to end of file, retrying on EINTR; any other read error returns false and leaves
    // content partial.
    content.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        content.append(buffer, static_cast<size_t>(got));
    }
}

// File times advance in clock ticks, not nanoseconds: a file rewritten in
// place within the tick of the last read keeps its size and times. Such a
// file is compared by content until the tick is safely past.
bool MayHideAChange(const struct stat& st)
{
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t newest = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
    // True while the newer of mtime and ctime is within 2 s of now, e.g. a change at 100.5 s seen
    // at 101.9 s; a clock set back makes the difference negative, which also counts as recent.
    return Nanoseconds(now) - newest < 2'000'000'000;
}

} // namespace

std::string CKeyStore::FilePathForRoot(HKEY root)
{
    if (root == HKEY_LOCAL_MACHINE) {
        if (const char* file = std::getenv("ORVELSTRAND_MACHINE_STORE"); file && *file) return file;
        return "/etc/xdg/orvelstrand/registry.xml";
    }
    if (const char* file = std::getenv("ORVELSTRAND_USER_STORE"); file && *file) return file;
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // e.g. XDG_CONFIG_HOME=/x gives /x/orvelstrand/registry.xml, while XDG_CONFIG_HOME=x gives
    // $HOME/.config/orvelstrand/registry.xml.
    const std::string base = (config && config[0] == '/') ? std::string(config) : HomeFolder() + "/.config";
    return base + "/orvelstrand/registry.xml";
}

std::shared_ptr<CKeyStore> CKeyStore::ForRoot(HKEY root)
{
    // Never destroyed: the trace log opens its key from any thread until
    // the very end of the process.
    static auto* lock = new std::mutex;
    static auto* stores = new std::map<std::string, std::weak_ptr<CKeyStore>>;
    // The last store of each root stays alive without an open key, so that
    // the trace log's repeated attempts to open its missing key do not read
    // the file anew each time; the stores of files no longer named (tests
    // move the environment from folder to folder) go with their last key.
    static auto* recent = new std::shared_ptr<CKeyStore>[2];

    std::string path = FilePathForRoot(root);
    std::lock_guard<std::mutex> guard(*lock);
    const bool machine = root == HKEY_LOCAL_MACHINE;
    std::shared_ptr<CKeyStore>& last = recent[machine ? 1 : 0];
    // The same root asked again for the same file gets the kept store without touching the map.
    if (last && last->GetFilePath() == path) return last;
    // A store still held through an open key is shared, so every key on one file uses one tree and
    // one lock.
    std::shared_ptr<CKeyStore> store = (*stores)[path].lock();
    if (!store) {
        store = std::make_shared<CKeyStore>(path, machine ? 0644 : 0600, machine ? 0755 : 0700);
        (*stores)[path] = store;
    }
    // Drops entries whose stores have died, so the map holds only files still in use.
    std::erase_if(*stores, [](const auto& entry) { return entry.second.expired(); });
    last = store;
    return store;
}

CKeyStore::CKeyStore(std::string filePath, mode_t fileMode, mode_t folderMode)
    : m_filePath(std::move(filePath)), m_fileMode(fileMode), m_folderMode(folderMode), m_tree(std::make_unique<Tree>())
{
    const size_t slash = m_filePath.rfind('/');
    // e.g. "registry.xml" gives ".", "/registry.xml" gives "/", and "/a/b/registry.xml" gives
    // "/a/b".
    m_folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : m_filePath.substr(0, slash);
}

CKeyStore::~CKeyStore()
{
    if (m_pinnedFile >= 0) close(m_pinnedFile);
}

void CKeyStore::Refresh()
{
    if (m_loaded) {
        struct stat st = {};
        FileStamp now;
        if (stat(m_filePath.c_str(), &st) == 0) {
            now = {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
            // Device and inode are part of the stamp, so a file replaced by rename differs even
            // with the same size and times.
            if (now == m_stamp) {
                if (!MayHideAChange(st)) return;
                CFileDescriptor file(open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC));
                std::string content;
                // A recent file is reread and kept only if its bytes equal those the tree came
                // from; a failed open or read reloads.
                if (file.Get() >= 0 && ReadWhole(file.Get(), content) && content == m_content) return;
            }
        } else if ((errno == ENOENT || errno == ENOTDIR) && !m_stamp.exists) {
            return;
        }
    }
    Load();
}

void CKeyStore::Load()
{
    // Everything is cleared first, so a load that fails leaves an empty store rather than the old
    // tree.
    m_tree->doc.reset();
    m_content.clear();
    m_broken = false;
    m_stamp = {};
    if (m_pinnedFile >= 0) close(m_pinnedFile);
    m_pinnedFile = -1;

    CFileDescriptor file(open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st = {};
    if (file.Get() < 0) {
        // A missing file is an empty store; one we may not read is broken.
        m_broken = errno != ENOENT && errno != ENOTDIR;
        // An unreadable file gets a stamp too, so Refresh leaves it alone until it changes instead
        // of retrying on each call; a missing file keeps exists false, which Refresh's
        // missing-file check relies on.
        if (m_broken && stat(m_filePath.c_str(), &st) == 0)
            m_stamp = {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    } else if (fstat(file.Get(), &st) != 0) {
        m_broken = true;
    } else {
        m_stamp = {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
        m_broken = !ReadWhole(file.Get(), m_content);
        // An empty file (left by a full disk or a user) holds nothing worth keeping.
        if (!m_broken && !m_content.empty()) {
            const pugi::xml_parse_result parsed =
                m_tree->doc.load_buffer(m_content.data(), m_content.size(), pugi::parse_default, pugi::encoding_auto);
            // A parse error or a root other than <registry>, e.g. <config>, marks the file broken.
            m_broken = !parsed || std::string_view(m_tree->doc.document_element().name()) != kRootElement;
        }
        // Kept open even when broken, since the stamp still names this inode.
        m_pinnedFile = file.Release();
    }
    if (m_broken) m_tree->doc.reset();
    // Leaves a <registry> root for an empty or broken file too, which the next write then saves.
    if (!m_tree->Root()) m_tree->doc.append_child(kRootElement);
    m_loaded = true;
}

bool CKeyStore::EnsureFolder()
{
    // Parents first; a failure there shows in the last step.
    for (size_t slash = m_folderPath.find('/', 1); slash != std::string::npos; slash = m_folderPath.find('/', slash + 1))
        mkdir(m_folderPath.substr(0, slash).c_str(), m_folderMode);
    if (mkdir(m_folderPath.c_str(), m_folderMode) != 0 && errno != EEXIST) return false;
    // The folder must also be writable and searchable, or the temporary file could not be made in
    // it.
    return access(m_folderPath.c_str(), W_OK | X_OK) == 0;
}

bool CKeyStore::CanWrite()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return EnsureFolder();
}

bool CKeyStore::KeepBrokenFile()
{
    // A hard link keeps the broken file in place for readers until the new
    // one replaces it; where links are refused, move it aside instead.
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = m_filePath + ".corrupt-" + std::to_string(n);
        if (link(m_filePath.c_str(), aside.c_str()) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) return true;
        if (renameat2(AT_FDCWD, m_filePath.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        return errno == ENOENT;
    }
    return false;
}

LSTATUS CKeyStore::WriteFile(std::string content)
{
    std::string tempPath = m_filePath + ".XXXXXX";
    // mkostemp turns XXXXXX into a unique name beside the file, so the later rename stays within
    // one file system and replaces the file in one step.
    CFileDescriptor file(mkostemp(tempPath.data(), O_CLOEXEC));
    if (file.Get() < 0) return StatusFromErrno(errno);
    const auto fail = [&](int error) {
        unlink(tempPath.c_str());
        return StatusFromErrno(error);
    };
    // Sets the store's mode whatever the umask, before any data is written.
    if (fchmod(file.Get(), m_fileMode) != 0) return fail(errno);
    for (size_t done = 0; done < content.size();) {
        const ssize_t wrote = write(file.Get(), content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return fail(errno);
        done += static_cast<size_t>(wrote);
    }
    // Syncing before the rename means that once the new name is in place it leads to data already
    // on disk.
    if (fsync(file.Get()) != 0) return fail(errno);
    if (rename(tempPath.c_str(), m_filePath.c_str()) != 0) return fail(errno);
    // The rename itself survives a crash only once the folder is synced.
    if (CFileDescriptor folder(open(m_folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder.Get() >= 0)
        fsync(folder.Get());
    // A write that was killed left its temporary file; this one went through.
    RemoveStaleTemporaryFiles(CString::FromUtf8(m_filePath), ETemporaryNames::Mkstemp);

    struct stat st = {};
    // The descriptor now names the file in place, so its stamp matches Refresh's next stat while
    // nobody else writes; without a stamp, clearing m_loaded makes the next call reload instead.
    if (fstat(file.Get(), &st) != 0) {
        m_loaded = false;
        return ERROR_SUCCESS;
    }
    if (m_pinnedFile >= 0) close(m_pinnedFile);
    m_pinnedFile = file.Release();
    m_stamp = {true, st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
    m_content = std::move(content);
    m_broken = false;
    m_loaded = true;
    return ERROR_SUCCESS;
}

LSTATUS CKeyStore::Modify(const std::function<LSTATUS(Tree&)>& change)
{
    // Locks in order: this store's mutex, then the file lock shared with other processes; both are
    // held until the new file is in place.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!EnsureFolder()) return ERROR_ACCESS_DENIED;
    const std::string lockPath = m_filePath + ".lock";
    // The lock file gets the store's mode, and O_NOFOLLOW refuses a symbolic link in its place;
    // the flock ends when lockFile closes on return.
    CFileDescriptor lockFile(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, m_fileMode));
    if (lockFile.Get() < 0) return StatusFromErrno(errno);
    while (flock(lockFile.Get(), LOCK_EX) != 0)
        if (errno != EINTR) return StatusFromErrno(errno);

    // Another process may have written since this one last read: change
    // what is on disk now, not what was read earlier.
    Refresh();
    LSTATUS status = change(*m_tree);
    // Each change in this file returns an error only before touching the tree, so nothing needs
    // undoing here.
    if (status != ERROR_SUCCESS) return status;
    // A broken file is kept aside before it is overwritten; if that fails, clearing m_loaded
    // discards the changed tree and the file stays as it was.
    if (m_broken && !KeepBrokenFile()) {
        m_loaded = false;
        return ERROR_ACCESS_DENIED;
    }
    std::ostringstream out;
    // Written with two-space indentation and always as UTF-8, whatever encoding the file was read
    // in.
    m_tree->doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    status = WriteFile(out.str());
    // A change that did not reach the file must not linger in memory.
    if (status != ERROR_SUCCESS) m_loaded = false;
    return status;
}

bool CKeyStore::HasKey(const KeyPath& key)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Refresh();
    return FindKey(m_tree->Root(), key);
}

LSTATUS CKeyStore::CreateKey(const KeyPath& key)
{
    // An existing key costs no file lock and no rewrite; Modify still checks each part, as another
    // process may have made some meanwhile.
    if (HasKey(key)) return ERROR_SUCCESS;
    return Modify([&](Tree& tree) {
        pugi::xml_node node = tree.Root();
        for (const CString& part : key) {
            pugi::xml_node child = FindChild(node, kKeyElement, part);
            if (!child) {
                child = node.append_child(kKeyElement);
                // A new part keeps the caller's spelling; a part matching an existing key in
                // another case reuses that key, e.g. FOO finds foo.
                child.append_attribute("name").set_value(part.ToUtf8().c_str());
            }
            node = child;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS CKeyStore::GetValue(const KeyPath& key, const CString& name, CRegValue& value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Refresh();
    const pugi::xml_node node = FindKey(m_tree->Root(), key);
    // A missing key gives ERROR_KEY_DELETED, a missing value ERROR_FILE_NOT_FOUND; value changes
    // only through a successful Decode.
    if (!node) return ERROR_KEY_DELETED;
    const pugi::xml_node valueNode = FindChild(node, kValueElement, name);
    if (!valueNode) return ERROR_FILE_NOT_FOUND;
    return Decode(valueNode, value);
}

LSTATUS CKeyStore::SetValue(const KeyPath& key, const CString& name, const CRegValue& value)
{
    return Modify([&](Tree& tree) {
        pugi::xml_node node = FindKey(tree.Root(), key);
        // SetValue never creates the key; CreateKey must come first.
        if (!node) return ERROR_KEY_DELETED;
        pugi::xml_node valueNode = FindChild(node, kValueElement, name);
        if (!valueNode) {
            // Values before subkeys, so that a reader of the file sees a
            // key's own values first.
            const pugi::xml_node firstKey = node.child(kKeyElement);
            valueNode = firstKey ? node.insert_child_before(kValueElement, firstKey) : node.append_child(kValueElement);
            valueNode.append_attribute("name").set_value(name.ToUtf8().c_str());
            valueNode.append_attribute("type");
            valueNode.append_attribute("data");
        }
        // A hand-edited value may lack either attribute, and Encode needs both present.
        if (!valueNode.attribute("type")) valueNode.append_attribute("type");
        if (!valueNode.attribute("data")) valueNode.append_attribute("data");
        Encode(valueNode, value);
        return ERROR_SUCCESS;
    });
}

LSTATUS CKeyStore::DeleteValue(const KeyPath& key, const CString& name)
{
    return Modify([&](Tree& tree) {
        pugi::xml_node node = FindKey(tree.Root(), key);
        if (!node) return ERROR_KEY_DELETED;
        // A hand-edited file may hold the name twice; none may come back.
        bool found = false;
        while (pugi::xml_node valueNode = FindChild(node, kValueElement, name)) {
            node.remove_child(valueNode);
            found = true;
        }
        return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS CKeyStore::EnumKey(const KeyPath& key, DWORD index, CString& name)
{
    std::lock_guard<std::mutex> guard(m_lock);
    Refresh();
    const pugi::xml_node node = FindKey(m_tree->Root(), key);
    if (!node) return ERROR_KEY_DELETED;
    // Counts key children from 0 in document order; each call may reload, so a write by another
    // process between calls can shift the indexes.
    DWORD i = 0;
    for (pugi::xml_node child : node.children(kKeyElement)) {
        if (i++ == index) {
            name = CString::FromUtf8(child.attribute("name").value());
            return ERROR_SUCCESS;
        }
    }
    return ERROR_NO_MORE_ITEMS;
}

LSTATUS CKeyStore::DeleteKey(const KeyPath& key, bool withSubkeys)
{
    // An empty path would name the root, which is never deleted.
    if (key.empty()) return ERROR_INVALID_PARAMETER;
    return Modify([&](Tree& tree) {
        pugi::xml_node node = FindKey(tree.Root(), key);
        // Unlike the value calls, a missing key here gives ERROR_FILE_NOT_FOUND.
        if (!node) return ERROR_FILE_NOT_FOUND;
        // Values alone do not block deletion; only subkeys do, unless withSubkeys is set.
        if (!withSubkeys && node.child(kKeyElement)) return ERROR_ACCESS_DENIED;
        node.parent().remove_child(node);
        return ERROR_SUCCESS;
    });
}
