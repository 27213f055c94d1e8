#pragma once
// The two passes of a site-generation run over the gallery tree. The run
// walks every gallery reachable from the root, parses and binds each page of
// its template, and hands each page to a processor: first a counter that
// totals the page files, then a generator that writes them and reports
// progress. Both see the same walk, so the total matches what is written.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "core/String.h"

class CContentGeneratorFolder;
class CGallery;
class CGenerationNotifyWindow;
class CImageIterator;
class CTemplateSection;

// What the walk does with each gallery and each page of it.
class CGalleryTemplatesProcessor
{
public:
    virtual ~CGalleryTemplatesProcessor() = default;

    // One template page of the current gallery, parsed and bound with the
    // iterator. False stops the walk.
    virtual bool ProcessPage(CTemplateSection& root, CImageIterator& iterator, bool multipage) = 0;
    // Called once per gallery before its pages; folder is the gallery's
    // folder relative to the destination ("" for the root, "/N" otherwise).
    virtual void CopyTemplateFiles(const CString& folder, CGallery& gallery) = 0;

protected:
    CGalleryTemplatesProcessor() = default;
    CGalleryTemplatesProcessor(const CGalleryTemplatesProcessor&) = default;
    CGalleryTemplatesProcessor& operator=(const CGalleryTemplatesProcessor&) = default;
};

// The counting pass: adds the number of page files each page will give.
class CPagesCounter : public CGalleryTemplatesProcessor
{
public:
    // total is not owned and is added to, not reset.
    explicit CPagesCounter(int& total) : m_total(&total) {}

    // A single page counts 1; a multipage page its page count, at least 1,
    // because the writing pass always writes its first file.
    bool ProcessPage(CTemplateSection& root, CImageIterator& iterator, bool multipage) override;
    void CopyTemplateFiles(const CString& folder, CGallery& gallery) override;

private:
    int* m_total;
};

// The writing pass: writes every page file of the site through the site
// writer, copies each gallery's style folders next to its pages and reports
// the start and each written page.
class CPagesGenerator : public CGalleryTemplatesProcessor
{
public:
    // Paths are the destination + the gallery folder + "/" + the page file
    // name, joined as they stand. The writer, the window and the abort flag
    // are not owned; the window may be null (no reports).
    CPagesGenerator(const CString& destination, CContentGeneratorFolder& writer,
                    std::shared_ptr<CGenerationNotifyWindow> notifyWindow, const std::atomic<bool>& abort,
                    int total);

    // Makes page 0 and, for a multipage page, every further page up to the
    // last one that shows pictures; each is written once its pictures are
    // made (here or in FinishPages), in order. A page file that cannot be created
    // throws CFileException 185/186/187 with its path; one that cannot be
    // written completely, CFileException 21400/21401/21402. False when the
    // abort flag stopped it, also inside a page (that page is not written).
    bool ProcessPage(CTemplateSection& root, CImageIterator& iterator, bool multipage) override;
    // Copies the gallery's style folders under their last names into the
    // gallery's folder (stopping after a copy when the abort flag is set),
    // then points the writer at that folder. Only files of the style's own
    // go into the site (core/ConfinedPath.h): a style folder whose real path
    // leaves its descriptor's folder is copied as an empty folder, and
    // CopyDirectoryTree takes nothing from outside the style folder, read
    // through the descriptor with which it was found.
    void CopyTemplateFiles(const CString& folder, CGallery& gallery) override;

    // Reports 0 of the total before the first page is made: the first page
    // is counted only once its pictures are made, which may take a while, and
    // the window can show the whole count until then.
    void ReportStart();
    // Page files made so far (written, or waiting for their pictures).
    int GetDone() const { return m_done; }
    // Waits for the pictures of every page made, then writes and reports
    // the pages not written yet (none once the run is cancelled; after a
    // failed picture only those made before it was named). Throws the
    // first picture failure, if any, or the failure to write a page.
    void FinishPages();

private:
    // Makes the page's text and keeps it for writing; done is its count for
    // the progress report. False, nothing kept, when the run was cancelled
    // inside the page.
    bool MakePage(CTemplateSection& root, CImageIterator& iterator, const CString& path, int done);
    // Writes and reports, in order, the made pages whose pictures are all
    // made; once a picture has failed, only those made before it was named,
    // and then throws its failure.
    void WriteMadePages();
    void Report(int done);

    int m_total;
    int m_done = 0;
    // Pages made but not written yet, with the pictures handed in by the
    // time each was made (they are all its pictures need).
    struct CMadePage
    {
        CString path;
        std::string text;
        std::uint64_t pictures;
        int done;
    };
    std::deque<CMadePage> m_unwritten;
    std::shared_ptr<CGenerationNotifyWindow> m_notifyWindow;
    const std::atomic<bool>* m_abort;
    CContentGeneratorFolder* m_writer;
    CString m_destination;
    CString m_galleryFolder;
};

// Remembers a gallery's template page and sets it back when it goes out of
// scope, however the scope is left: the run selects each template page of a
// gallery in turn, and the previews must find the gallery as it was.
class CTemplatePageRestorer
{
public:
    explicit CTemplatePageRestorer(CGallery& gallery);
    ~CTemplatePageRestorer();
    CTemplatePageRestorer(const CTemplatePageRestorer&) = delete;
    CTemplatePageRestorer& operator=(const CTemplatePageRestorer&) = delete;

private:
    CGallery* m_gallery;
    CString m_templatePage;
};
