#pragma once
// The files that the includes of one page bring in.
//
// Includes may fan out: twenty files that each include the next one twice
// make a million copies of the last one, with no loop for the include chain
// to find. So the copies that all includes of one page bring in are counted,
// and their text, and a page that goes over kMaxFiles copies or kMaxBytes
// of text is a template error (20702) rather than minutes of work and
// gigabytes of memory on the thread that asked for the page (the pages view
// parses on the UI thread). Each copy costs a section tree, however small
// the file, hence the two limits. Each file is found and read once per
// page, however often it is included.
//
// A page is the outermost bind pass on a thread: a compound section's Bind
// (every page's root is one) and an include's loading each open a CPage,
// and only the outermost starts the count and drops the texts at its end.
// A page bound in the middle of another one on the same thread (the
// gallery counting the picture slots of another template page) counts
// towards the page around it.

#include <filesystem>
#include <memory>
#include <string>

#include "core/String.h"

class CIncludedFiles
{
public:
    // The shipped layout brings in 3 files and less than 1 KiB per page; a
    // layout built from many small parts, or one that inlines a large script
    // library in every page, stays far below these.
    static constexpr int kMaxFiles = 2000;
    static constexpr long long kMaxBytes = 4LL << 20;

    // Open while a page is bound.
    class CPage
    {
    public:
        CPage();
        ~CPage();
        CPage(const CPage&) = delete;
        CPage& operator=(const CPage&) = delete;
    };

    struct CFile
    {
        std::filesystem::path realPath;
        std::shared_ptr<const std::string> text; // as the text-mode file stream delivers it
    };

    // The file that name (as the layout gives it) names in folder, under
    // the rule for files a layout names (core/ConfinedPath.h), with its
    // text; an empty CFile when there is no such file or it cannot be read.
    // The file and its text count towards the page's totals: over either
    // limit raises template error 20702, whose span the caller places.
    static CFile Take(const CString& folder, const CString& name);
};
