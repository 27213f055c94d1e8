#pragma once
// Whole files in and out. A write goes to a new file beside the target,
// which then replaces it, so readers see either the old content or the new,
// never a part; the target keeps its permission bits.

#include <string>
#include <string_view>

#include "core/String.h"

// 0 on success, else the errno of the step that failed (the target is then
// unchanged and no stray file is left behind). A symbolic link is followed:
// the file it points to gets the content and the link stays. A file whose
// mode bits do not let this user write it (read-only, or another user's) is
// refused with EACCES, for root as for anyone.
int WriteFileAtomically(const CString& path, std::string_view content);

// The same, without waiting for the content to reach the disk: for files
// that are made again whenever they are missing (the program's temporary
// files), where a wait a file made the first gallery tree seconds late on
// a slow disk.
int WriteFileAtomicallyUnsynced(const CString& path, std::string_view content);

// Writes all of content to the open file fd, going on after a signal; 0
// or the errno of the failure.
int WriteAll(int fd, std::string_view content);

// 0 and the file's bytes in content, else the errno of the failure. Only a
// regular file (also through a link) is read: a folder gives EISDIR, and a
// pipe, a socket or a device EINVAL without being opened.
int ReadFileContent(const CString& path, std::string& content);

// How a writer names its temporary file beside the target.
enum class ETemporaryNames
{
    Atomic,  // WriteFileAtomically: "<name>.<hex digits>.tmp"
    Mkstemp, // mkstemp: "<name>.<six letters or digits>"
};

// After a successful write of path: removes the temporary files that an
// interrupted write of the same file left beside it, named as the writer
// names them, when they were last changed over an hour ago (a younger one
// may belong to a write still going on in another process). Links and
// anything that is not a regular file are left alone, and failures are
// passed over.
void RemoveStaleTemporaryFiles(const CString& path, ETemporaryNames names);
