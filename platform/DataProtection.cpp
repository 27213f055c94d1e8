#include "platform/DataProtection.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sodium.h>

#include "core/Exceptions.h"
#include "core/FormattedString.h"
#include "platform/FileDescriptor.h"
#include "platform/KeyStore.h"

namespace {

constexpr unsigned IDS_KEY_FILE_FAILED = 21300;
constexpr char kKeyFileName[] = "secret.key";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes, however the function that read it ends.
struct CKeyBytes
{
    Key bytes{};
    ~CKeyBytes() { sodium_memzero(bytes.data(), bytes.size()); }
};

HKEY RootOf(EProtectionScope scope)
{
    return scope == EProtectionScope::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

[[noreturn]] void ThrowKeyFileError(int error, const std::string& path)
{
    throw CWin32Exception(static_cast<unsigned>(error),
                          CFormattedString(IDS_KEY_FILE_FAILED, CString::FromUtf8(path)));
}

bool ReadAll(int fd, unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const unsigned char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// 0 when the key was read; else the errno of the failure (ENOENT: no key).
// Only a regular file of exactly the key's size is a key, and a symbolic
// link is not followed, so nobody can point the program at a file of theirs.
int ReadKey(const std::string& path, Key& key)
{
    CFileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsValid()) return errno;
    struct stat st = {};
    if (fstat(file.Get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(key.size())) return EINVAL;
    return ReadAll(file.Get(), key.data(), key.size()) ? 0 : EIO;
}

// Writes a new key beside the final name and links it into place, so that a
// reader never sees a half-written key and a key made meanwhile by another
// process is never replaced: the loser of that race reads the winner's key.
int MakeKey(const std::string& path, mode_t mode, Key& key)
{
    std::string tempPath = path + ".XXXXXX";
    CFileDescriptor file(mkostemp(tempPath.data(), O_CLOEXEC));
    if (!file.IsValid()) return errno;
    randombytes_buf(key.data(), key.size());
    int error = 0;
    if (fchmod(file.Get(), mode) != 0 || !WriteAll(file.Get(), key.data(), key.size()) || fsync(file.Get()) != 0)
        error = errno != 0 ? errno : EIO;
    else if (link(tempPath.c_str(), path.c_str()) != 0)
        error = errno;
    unlink(tempPath.c_str());
    if (error == EEXIST) return ReadKey(path, key);
    return error;
}

} // namespace

std::string GetProtectionKeyPath(EProtectionScope scope)
{
    const std::string store = CKeyStore::FilePathForRoot(RootOf(scope));
    const size_t slash = store.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : store.substr(0, slash == 0 ? 1 : slash);
    return folder + (folder.back() == '/' ? "" : "/") + kKeyFileName;
}

std::vector<std::uint8_t> ProtectData(const std::vector<std::uint8_t>& plain, EProtectionScope scope)
{
    const std::string path = GetProtectionKeyPath(scope);
    if (!InitSodium()) ThrowKeyFileError(ENOSYS, path);
    CKeyBytes key;
    int error = ReadKey(path, key.bytes);
    if (error == ENOENT)
    {
        // The key lives in the store's folder, made as the store makes it.
        CKeyStore::ForRoot(RootOf(scope))->CanWrite();
        error = MakeKey(path, scope == EProtectionScope::LocalMachine ? 0644 : 0600, key.bytes);
    }
    if (error != 0) ThrowKeyFileError(error, path);

    std::vector<std::uint8_t> blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(blob.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), blob.data(),
                          key.bytes.data());
    return blob;
}

bool UnprotectData(const std::vector<std::uint8_t>& blob, EProtectionScope scope, std::vector<std::uint8_t>& plain)
{
    plain.clear();
    if (!InitSodium() || blob.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return false;
    CKeyBytes key;
    if (ReadKey(GetProtectionKeyPath(scope), key.bytes) != 0) return false;
    const size_t sealedSize = blob.size() - crypto_secretbox_NONCEBYTES;
    std::vector<std::uint8_t> opened(sealedSize - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(opened.data(), blob.data() + crypto_secretbox_NONCEBYTES, sealedSize, blob.data(),
                                   key.bytes.data()) != 0)
        return false;
    plain = std::move(opened);
    return true;
}

void WipeBytes(void* data, std::size_t size)
{
    if (size != 0) sodium_memzero(data, size);
}
