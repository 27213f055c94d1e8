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
// Blogs multiply the same way: a file holding four blogs one inside another
// repeats its innermost text 14641 times, and two hundred includes of it,
// well within the copies allowed, took most of a minute and gigabytes. So
// the work a page expands counts too: each blog entry bound adds the
// blog's text and a fixed share for the sections it binds
// (kBytesPerExpansion) to the page's text, under the same limit and error.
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
    // What one expansion costs besides its text, however short: the page
    // variables set and given back and a pass over its sections. Four blogs
    // one inside another, the deepest allowed, with 100 bytes of text in the
    // innermost one, stay within kMaxBytes on a page of their own.
    static constexpr long long kBytesPerExpansion = 64;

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

    // One more copy of textBytes of template text that the page expands
    // (a blog's entry), plus kBytesPerExpansion: counts towards the page's
    // text total, and over the limit raises template error 20702, whose
    // span the caller places. Outside a bind pass nothing is counted.
    static void CountExpansion(long long textBytes);
};
