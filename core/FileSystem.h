#pragma once
// Files and folder trees on disk. Paths are CString with "/" separators,
// handed to the system as UTF-8.
//
// Symbolic links are never followed out of a tree: a walk reports a link as
// a file entry (with FILE_ATTRIBUTE_REPARSE_POINT), a removal deletes the
// link and not what it points to, and a copy takes a link only as the file
// it reaches inside the tree. So neither a removal nor a copy can reach
// outside the tree it was given.

#include <compare>
#include <cstdint>
#include <optional>

#include "core/String.h"

// The attribute bits the walk reports, with their Windows values.
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;  // the owner may not write
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;    // the name starts with "."
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400; // a symbolic link

// True when the path names an entry: a file, a folder or a link (even a
// broken one). The path is a name, never a pattern.
bool FileExists(const CString& path);

// True when the folder holds nothing but hidden entries; a folder that
// cannot be read (also a missing one) counts as empty.
bool IsDirectoryEmpty(const CString& folder);

// Creates the folder and every missing parent. Failure throws
// CWin32Exception "Could not create directory <folder>." (string 12546),
// also when the path is an existing file.
void CreateDirectoryRecursive(const CString& folder);

// The callback of WalkDirectory.
class CDirectoryProcessor
{
public:
    virtual ~CDirectoryProcessor() = default;

    // A sub-folder: 0 stops the walk of the folder being listed, 1 descends
    // into it, anything else passes it over. The base descends.
    virtual int OnDirectory(const CString& path, std::uint32_t attributes);
    // A file (or a link): 0 stops the walk of the folder being listed.
    virtual int OnFile(const CString& path, std::uint32_t attributes) = 0;
    // After the walk has descended into the sub-folder and come back.
    virtual void OnDirectoryDone(const CString& path, std::uint32_t attributes);
};

// Deletes every file and link and then each emptied folder; failures of
// single entries are passed over.
class CDirectoryRemover : public CDirectoryProcessor
{
public:
    int OnFile(const CString& path, std::uint32_t attributes) override;
    void OnDirectoryDone(const CString& path, std::uint32_t attributes) override;
};

// Lists folder in the order the file system gives (hidden entries
// included, "." and ".." not) and calls the processor for each entry with
// its path folder + "/" + name. A stop ends only the folder it was given
// in: the enclosing folder's walk goes on after OnDirectoryDone for it. A
// folder that cannot be listed gives no calls. The folder itself may be a
// link; links inside it are never followed.
void WalkDirectory(const CString& folder, CDirectoryProcessor& processor);

// Removes the folder with everything in it; true when the folder itself is
// gone. A link given as the folder is removed as a link.
bool RemoveDirectoryTree(const CString& folder);

// Copies the folder's contents into destination (created when missing),
// passing over hidden entries. A read-only target file is made writable and
// overwritten; the copy keeps the source's permission bits and modification
// time. The first failure ends the copy with CWin32Exception: "Could not
// clear readonly attribute for file %s." (12547) or "Could not copy file %s
// to %s." (12545); files copied before it stay. A source folder that cannot
// be listed copies nothing.
//
// Only regular files are copied, and only from inside the source's real
// folder (the source itself may be a link): a link whose real path is a
// file inside it is copied as that file's content; any other link (to a
// file elsewhere, to a folder, a broken one) and entries that are neither
// files nor folders (pipes, sockets, devices) are passed over. So a folder
// that someone else made, a style that came with a project, cannot bring
// the user's other files into a copy. Every entry is opened through the
// source folder's descriptor in the same step as this rule is applied
// (core/ConfinedPath.h), so an entry swapped for a link during the copy
// is refused too.
void CopyDirectoryTree(const CString& source, const CString& destination);
// The same from the folder open as source (copying nothing when it is -1);
// sourcePath names it in error texts.
void CopyDirectoryTree(int source, const CString& sourcePath, const CString& destination);

// True when the path is a regular file itself, not a link to one.
bool IsPlainFile(const CString& path);

// The file a path reaches, links followed, as the file system tells files
// apart: every spelling of one file (through a link, with "." or "..")
// gives the same identity, and two files never share one.
struct CFileIdentity
{
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;

    auto operator<=>(const CFileIdentity&) const = default;
};
// Empty when the path reaches nothing (also a broken link).
std::optional<CFileIdentity> GetFileIdentity(const CString& path);

// Copies one file to target (replacing it unless failIfExists); 0 or the
// errno of the failure. The target keeps the source's permission bits and
// modification time; a link at the target is replaced, not written through.
int CopyFile(const CString& source, const CString& target, bool failIfExists);
// The same from the file open as from, read from where it stands.
int CopyOpenFile(int from, const CString& target, bool failIfExists);
