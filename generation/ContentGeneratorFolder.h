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

#include <atomic>
#include <map>

#include "core/String.h"
#include "generation/ContentGeneratorBase.h"

class CContentGeneratorFolder : public CContentGeneratorBase
{
public:
    // abort, when given, is the run's cancel flag (not owned): once it is
    // set the writer reports itself cancelled.
    explicit CContentGeneratorFolder(const CString& destinationFolder, const std::atomic<bool>* abort = nullptr);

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

protected:
    void WriteAdvertisementBlock(const CString& html, std::ostream& out) override;
    void WriteCurrentURL(CImageIterator& vars, std::ostream& out) override;
    bool ShouldOverwriteImages() const override;
    CString GetImagesFolder(const CString& source) override;
    CString GetImageURL(const CString& path) override;
    CString ReserveResultPath(const CString& resultPath, const CString& source) override;

private:
    CString m_destinationFolder;
    const std::atomic<bool>* m_abort;
    // Processed file -> the source picture it was made from in this run.
    std::map<CString, CString> m_resultSources;
};
