#include "generation/PreviewCache.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/CacheFolder.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "core/TraceLog.h"
#include "generation/ContentGeneratorBase.h"
#include "platform/PictureFileFormat.h"

namespace
{

constexpr unsigned IDS_CACHE_UNUSABLE = 21500;
constexpr unsigned IDS_CACHE_NOT_A_FOLDER_TODO = 21501;
constexpr unsigned IDS_CACHE_NOT_WRITABLE_TODO = 21502;
constexpr unsigned IDS_CACHE_DISK_FULL_TODO = 21503;
constexpr unsigned IDS_CACHE_OTHER_TODO = 21504;
constexpr unsigned IDS_CACHE_STAND_IN = 21505;
constexpr unsigned IDS_CACHE_LINK_REASON = 21506;
constexpr unsigned IDS_CACHE_LINK_TODO = 21507;

[[noreturn]] void ThrowFolderError(int err, const CString& folder)
{
    // The errno itself: its text is the reason the user reads.
    throw CWin32Exception(static_cast<unsigned>(err), CFormattedString(IDS_CREATE_DIRECTORY_FAILED, folder));
}

CString WithoutSlash(const CString& folder)
{
    return folder.Right(1) == L"/" ? folder.Left(folder.GetLength() - 1) : folder;
}

// Made with 0700 (an existing folder of ours is narrowed to it); something
// else in its place, a link included, is refused (ENOTDIR), and so is a
// folder owned by someone else (EACCES). ENOENT: the folder it goes in is
// gone (the cache emptied meanwhile); the caller makes that again. One
// removed between its making and its check is made again here. Where
// linkMayLead, a link is followed to the folder it leads to (the cache
// moved to another disk), which must be a folder of the user's that the
// user may write, and is narrowed as the folder itself would be; a link
// leading nowhere is ENOENT.
int MakePrivateFolder(const CString& folder, bool linkMayLead = false)
{
    const std::string path = folder.ToUtf8();
    for (;;)
    {
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        struct stat info{};
        if (lstat(path.c_str(), &info) != 0)
        {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (linkMayLead && S_ISLNK(info.st_mode))
        {
            if (stat(path.c_str(), &info) != 0) return errno;
            if (S_ISDIR(info.st_mode) && info.st_uid == geteuid() && access(path.c_str(), W_OK | X_OK) != 0)
                return errno;
        }
        if (!S_ISDIR(info.st_mode)) return ENOTDIR;
        if (info.st_uid != geteuid()) return EACCES;
        if ((info.st_mode & 0777) != 0700 && chmod(path.c_str(), 0700) != 0)
        {
            if (errno == ENOENT) continue;
            return errno;
        }
        return 0;
    }
}

// The missing folders of path, made as any folder of the user's is (the
// base of the cache, ~/.cache); 0 or the errno of the call that failed.
int MakeMissingFolders(const std::string& path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT) return errno;
    const std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (const int error = MakeMissingFolders(path.substr(0, slash))) return error;
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return 0;
    return errno;
}

// How often a folder is made again whose parent went while it was made, or
// a write done again whose folder went: the cache emptied again and again
// within microseconds; a parent that stays missing (a broken link in its
// place) fails after these.
constexpr int kFolderAttempts = 16;

// The cache's root folder (without its "/"), its parents made as needed;
// 0 or the errno of the call that failed.
int MakeCacheRoot(const CString& folder)
{
    int error = 0;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt)
    {
        error = MakeMissingFolders(GetParentFolder(folder).ToUtf8());
        if (error == 0) error = MakePrivateFolder(folder, true);
        if (error != ENOENT) break;
    }
    return error;
}

// FNV-1a over the bytes: short, stable across runs.
CString PreviewHash(const std::string& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char byte : bytes)
    {
        hash ^= byte;
        hash *= 16777619u;
    }
    return CFormattedString(L"%08x", hash);
}

// The user's cache folder given up in this run, and what the user is told
// of it, once.
struct CGivenUpCache
{
    std::mutex lock;
    CString folder;
    std::optional<CGenericException> notice;
    bool told = false;
};

CGivenUpCache& GivenUpCache()
{
    static CGivenUpCache given;
    return given;
}

bool IsGivenUp(const CString& userFolder)
{
    CGivenUpCache& given = GivenUpCache();
    std::lock_guard guard(given.lock);
    return given.folder == userFolder;
}

// Where folder is a link: what it leads to; nothing for anything else.
std::optional<CString> LinkTarget(const CString& folder)
{
    const std::string path = WithoutSlash(folder).ToUtf8();
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return CString::FromUtf8(target);
}

unsigned TodoFor(int error)
{
    switch (error)
    {
    case ENOTDIR:
    case EEXIST:
    case ELOOP: return IDS_CACHE_NOT_A_FOLDER_TODO;
    case EACCES:
    case EPERM:
    case EROFS: return IDS_CACHE_NOT_WRITABLE_TODO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return IDS_CACHE_DISK_FULL_TODO;
    default: return IDS_CACHE_OTHER_TODO;
    }
}

// The rest of the run does without the user's cache folder: folder (in it,
// or itself) failed with error, a reason that stays.
void GiveUpUserCache(const CString& userFolder, const CString& folder, int error)
{
    // Asked before the lock: the disk may be told of by another already.
    const bool tell = !IsDiskFullError(error) || TakeFullDiskTelling(userFolder);
    CGivenUpCache& given = GivenUpCache();
    std::lock_guard guard(given.lock);
    if (given.folder == userFolder) return;
    CString why = CWin32Exception::SystemMessage(static_cast<unsigned>(error));
    unsigned todo = TodoFor(error);
    // A link is refused for what it leads to: the user is told it is a link.
    if (const std::optional<CString> target = LinkTarget(folder))
    {
        why = CFormattedString(IDS_CACHE_LINK_REASON, target->GetString(), why.GetString());
        todo = IDS_CACHE_LINK_TODO;
    }
    Trace(CString(L"The cache folder ") + folder + L" cannot be used (" + why + L"); a temporary folder stands in");
    given.folder = userFolder;
    given.notice.emplace(CString(CFormattedString(IDS_CACHE_UNUSABLE, WithoutSlash(folder))), why,
                         LoadStringText(todo) + L" " + LoadStringText(IDS_CACHE_STAND_IN));
    // The full disk was told of already: the user heard what to do.
    given.told = !tell;
}

// The folder (ending with "/") that stands in for the user's cache folder:
// in the process's temporary folder, so that it goes when the program ends;
// named after the user's folder, which is given up for this one only.
CString StandInFor(const CString& userFolder)
{
    return GetProcessTempFolder().GetPath() + L"cache_" + PreviewHash(userFolder.ToUtf8()) + L"/";
}

// path made relative to the cache folder it lies in (the user's or the
// one standing in for it); nothing when it lies in neither.
std::optional<CString> InCache(const CString& path)
{
    for (const CString& root : {GetUserPreviewCacheFolder(), GetPreviewCacheFolder()})
        if (path.GetLength() > root.GetLength() && path.str().starts_with(root.str()))
            return path.Mid(root.GetLength());
    return std::nullopt;
}

} // namespace

CString GetUserPreviewCacheFolder()
{
    return GetUserBaseFolder("XDG_CACHE_HOME", L".cache") + L"orvelstrand/";
}

CString GetPreviewCacheFolder()
{
    const CString user = GetUserPreviewCacheFolder();
    return IsGivenUp(user) ? StandInFor(user) : user;
}

CString MakePrivatePreviewCacheFolder()
{
    const CString user = GetUserPreviewCacheFolder();
    if (!IsGivenUp(user))
    {
        const int error = MakeCacheRoot(WithoutSlash(user));
        if (error == 0) return user;
        GiveUpUserCache(user, user, error);
    }
    const CString standIn = StandInFor(user);
    if (const int error = MakeCacheRoot(WithoutSlash(standIn))) ThrowFolderError(error, WithoutSlash(standIn));
    return standIn;
}

CString MakePrivateCacheSubfolder(const CString& name)
{
    // The cache may be emptied between the making of its folder and of
    // this one inside it.
    CString folder;
    int error = 0;
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt)
    {
        const CString root = MakePrivatePreviewCacheFolder();
        folder = root + name;
        error = MakePrivateFolder(folder);
        if (error == 0) return folder + L"/";
        if (error == ENOENT) continue;
        const CString user = GetUserPreviewCacheFolder();
        if (root != user) break;
        GiveUpUserCache(user, folder, error);
    }
    ThrowFolderError(error, folder);
}

CString WriteIntoCache(const CString& path, const std::function<void(const CString& target)>& write)
{
    CString target = CurrentCachePath(path);
    for (int attempt = 1;; ++attempt)
    {
        int error = 0;
        std::optional<CString> relative;
        try
        {
            write(target);
            return target;
        }
        catch (const CFileException& e)
        {
            error = e.GetSystemError();
            relative = InCache(target);
            if (error == 0 || !relative || attempt >= kFolderAttempts) throw;
            // A folder gone (ENOENT), or something else in its place: made
            // again below, or the cache given up there. Any other reason
            // stays: in the user's folder it is given up, in the one
            // standing in for it the failure is the answer.
            if (error != ENOENT && error != ENOTDIR)
            {
                const CString user = GetUserPreviewCacheFolder();
                if (target != user + *relative) throw;
                GiveUpUserCache(user, user, error);
            }
        }
        Trace(CString(L"The cache file ") + target + L" could not be written; its folder is made again");
        const CString folder = GetParentFolder(*relative);
        const CString name = ExtractLastName(*relative);
        target = (folder.IsEmpty() ? MakePrivatePreviewCacheFolder() : MakePrivateCacheSubfolder(folder)) + name;
    }
}

bool IsCacheFile(const CString& path)
{
    return InCache(path).has_value();
}

namespace
{

// Whether the file holds a whole PNG or JPEG: its first bytes and its last
// say so; nothing in between is decoded. A file that cannot be opened is
// not.
bool IsWholePictureFile(const std::string& file)
{
    // Never blocks on something other than a file in its place.
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat info{};
    bool whole = false;
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
    {
        char first[kPictureHeaderBytes];
        char last[kPictureEndBytes];
        const ssize_t firstRead = pread(descriptor, first, sizeof first, 0);
        const off_t lastAt = info.st_size > static_cast<off_t>(sizeof last) ? info.st_size - static_cast<off_t>(sizeof last) : 0;
        const ssize_t lastRead = pread(descriptor, last, sizeof last, lastAt);
        if (firstRead > 0 && lastRead > 0)
            whole = EndsWholePicture(SniffPictureHeader(std::string_view(first, static_cast<size_t>(firstRead))).format,
                                     std::string_view(last, static_cast<size_t>(lastRead)));
    }
    close(descriptor);
    return whole;
}

} // namespace

bool IsCachedPictureThere(const CString& path)
{
    if (!IsCacheFile(path)) return FileExists(path);
    if (IsWholePictureFile(path.ToUtf8())) return true;
    DropDamagedCacheFile(path);
    return false;
}

void DropDamagedCacheFile(const CString& path)
{
    // Only a file: a folder in its place is no picture of the cache's to drop.
    const std::string file = path.ToUtf8();
    struct stat info{};
    if (lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    Trace(CString(L"The cache file ") + path + L" is damaged; it is made again");
    unlink(file.c_str());
}

CString CurrentCachePath(const CString& path)
{
    const CString user = GetUserPreviewCacheFolder();
    if (path.GetLength() <= user.GetLength() || !path.str().starts_with(user.str()) || !IsGivenUp(user)) return path;
    return StandInFor(user) + path.Mid(user.GetLength());
}

bool IsCacheFailure(const CExceptionBase& failure)
{
    const auto* const file = dynamic_cast<const CFileException*>(&failure);
    return file && file->GetSystemError() != 0 && IsCacheFile(file->GetFileName());
}

bool IsWorkingFileGone(const CString& path)
{
    const CString& working = GetProcessTempFolder().GetPath();
    return !IsCacheFile(path) && path.str().starts_with(working.str()) && !FileExists(path);
}

std::optional<CGenericException> TakeCacheNotice()
{
    CGivenUpCache& given = GivenUpCache();
    std::lock_guard guard(given.lock);
    if (given.told || !given.notice) return std::nullopt;
    given.told = true;
    return given.notice;
}

namespace
{

// The nearest folder of path that is there, and its file system.
bool StatNearest(const CString& path, struct stat* info, struct statvfs* space)
{
    std::string folder = WithoutSlash(path).ToUtf8();
    for (;;)
    {
        if (!folder.empty() && stat(folder.c_str(), info) == 0) return !space || statvfs(folder.c_str(), space) == 0;
        const std::string::size_type slash = folder.find_last_of('/');
        if (folder == "/" || slash == std::string::npos) return false;
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
}

// The disks a full disk's message was given for, by device.
struct CToldFullDisks
{
    std::mutex lock;
    std::set<dev_t> devices;
};

CToldFullDisks& ToldFullDisks()
{
    static CToldFullDisks told;
    return told;
}

} // namespace

bool IsDiskFull(const CString& folder)
{
    struct stat info{};
    struct statvfs space{};
    if (!StatNearest(folder, &info, &space)) return false;
    return space.f_bavail == 0 || (space.f_files != 0 && space.f_favail == 0);
}

bool TakeFullDiskTelling(const CString& folder)
{
    struct stat info{};
    if (!StatNearest(folder, &info, nullptr)) return true;
    CToldFullDisks& told = ToldFullDisks();
    std::lock_guard guard(told.lock);
    return told.devices.insert(info.st_dev).second;
}

void ForgetToldFullDisks()
{
    CToldFullDisks& told = ToldFullDisks();
    std::lock_guard guard(told.lock);
    told.devices.clear();
}

CString GetPicturesFolder(const CString& picturePath)
{
    // A path without a folder part has no folder to name.
    if (picturePath.GetLength() <= ExtractLastName(picturePath).GetLength()) return MakePrivatePreviewCacheFolder();
    const CString parent = GetParentFolder(picturePath);
    return MakePrivateCacheSubfolder(ExtractLastName(parent) + L"_" + PreviewHash(parent.ToUtf8()) + L"_imgs");
}

CString GetCachedPictureName(const CString& picturePath)
{
    const CString name = ExtractLastName(picturePath);
    struct stat info{};
    if (stat(picturePath.ToUtf8().c_str(), &info) != 0) return name;
    const std::string stamp = std::to_string(info.st_size) + "/" + std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec);
    const int dot = name.ReverseFind(L'.');
    const CString tag = L"_" + PreviewHash(stamp);
    return dot < 0 ? name + tag : name.Left(dot) + tag + name.Mid(dot);
}

void PrunePreviewCache(std::uintmax_t maxBytes)
{
    PruneCacheFolder(GetPreviewCacheFolder(), maxBytes, {L"covers"});
}
