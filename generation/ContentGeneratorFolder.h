#pragma once
// The writer of the deployed site. It writes the shared markup without
// preview menus, puts every processed picture into the "pictures" folder
// beside the gallery's pages and addresses it relative to the page, makes
// every processed picture anew, writes advertisement blocks as plain
// blocks and the banner as an inline frame, and lets each page's
// GetCurrentURL return the address the browser shows.
//
// The site-generation run owns it for one run and points it at each
// gallery's folder before writing that gallery's pages. Within the writer's
// life, two different source pictures never share a processed file: the
// first keeps the name its effect chain gives, a later one gets "-2" (or
// the next free number) before the extension.
//
// The pictures are made by a pool of workers while the pages are written:
// a page names its pictures at once (the names do not depend on the
// pictures) and goes on. The pages come out with the same bytes, in the same
// order, as when one thread makes each picture where the page names it. Each
// processed file is made once per run, however many pages show it.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/String.h"
#include "core/WorkerPool.h"
#include "generation/ContentGeneratorBase.h"
#include "generation/PictureWorkers.h"

class CContentGeneratorFolder : public CContentGeneratorBase
{
public:
    // abort, when given, is the run's cancel flag (not owned): once it is
    // set the writer reports itself cancelled and makes no more pictures.
    // workers pictures are made at once (at least 1).
    explicit CContentGeneratorFolder(const CString& destinationFolder, const std::atomic<bool>* abort = nullptr,
                                     int workers = 1);
    // Lets the pictures being made end; pictures not yet begun are dropped.
    ~CContentGeneratorFolder() override;

    // The folder of the pages now being written; creates it and its
    // "pictures" folder with their missing parents (CWin32Exception when
    // that fails).
    void SetDestinationFolder(const CString& folder);
    const CString& GetDestinationFolder() const { return m_destinationFolder; }

    // An inline frame of that size showing the advertisement endpoint: the
    // text value "BannerAddress" of the current user's key
    // "SOFTWARE\Zelqua\Orvelstrand", else "about:blank".
    void Banner(const char* width, const char* height, std::ostream& out) override;
    bool IsCancelled() const override;

    // Pictures handed to the workers so far; the pages written so far need
    // no others.
    std::uint64_t GetPicturesHandedIn() const { return m_handedIn; }
    // Whether every picture up to that count is made (or dropped by a cancel
    // or after a failed picture: GetFailedPicture tells those apart).
    bool ArePicturesMade(std::uint64_t count) const;
    // Waits until every picture handed in is made or dropped.
    void WaitForPictures();
    // Waits as WaitForPictures, then throws the failure of the first picture
    // that failed, if any.
    void FinishPictures();
    // The number (1, 2, ... in the order they were handed in) of the first
    // picture that failed, once every picture before it is made; else 0.
    // The pictures after it are not made.
    std::uint64_t GetFailedPicture() const;
    // Throws the failure of the picture GetFailedPicture names, if any.
    void ThrowPictureFailure() const;

protected:
    void WriteAdvertisementBlock(const CString& html, std::ostream& out) override;
    void WriteCurrentURL(CImageIterator& vars, std::ostream& out) override;
    bool ShouldOverwriteImages() const override;
    CString GetImagesFolder(const CString& source) override;
    CString GetImageURL(const CString& path) override;
    CString ReserveResultPath(const CString& resultPath, const CString& source) override;
    CString GetSourceName(const CString& source) override;
    void MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                     const CString& result) override;

private:
    CString m_destinationFolder;
    const std::atomic<bool>* m_abort;
    // Processed file -> the source picture it was made from in this run.
    std::map<CString, CString> m_resultSources;
    // Processed files handed to the workers in this run.
    std::set<CString> m_madeResults;
    std::uint64_t m_handedIn = 0;
    CPictureThreadsScope m_threads;
    // Last: it ends first, before anything its jobs could reach.
    std::unique_ptr<CWorkerPool> m_pool;
};
