#include "generation/GalleryTemplatesProcessor.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <utility>
#include <vector>

#include "core/ConfinedPath.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TraceLog.h"
#include "gallery/Gallery.h"
#include "gallery/ImageIterator.h"
#include "generation/ContentGeneratorFolder.h"
#include "generation/GenerationNotify.h"
#include "generation/GenerationStrings.h"
#include "templates/TemplateSection.h"

namespace {

// A write that ran out of room rather than one that could not start.
bool IsNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

} // namespace

bool CPagesCounter::ProcessPage(CTemplateSection&, CImageIterator& iterator, bool multipage)
{
    *m_total += multipage ? std::max(iterator.GetPageCount(), 1) : 1;
    return true;
}

void CPagesCounter::CopyTemplateFiles(const CString&, CGallery&)
{
}

CPagesGenerator::CPagesGenerator(const CString& destination, CContentGeneratorFolder& writer,
                                 std::shared_ptr<CGenerationNotifyWindow> notifyWindow,
                                 const std::atomic<bool>& abort, int total)
    : m_total(total), m_notifyWindow(std::move(notifyWindow)), m_abort(&abort), m_writer(&writer),
      m_destination(destination)
{
}

bool CPagesGenerator::ProcessPage(CTemplateSection& root, CImageIterator& iterator, bool multipage)
{
    int page = 0;
    for (;;)
    {
        if (m_abort->load()) return false;
        // A page's slots map to other pictures on every page number, and
        // conditions may take other branches, so each page is bound anew.
        iterator.SetPage(page);
        iterator.Reset();
        root.Bind(iterator, *m_writer);
        iterator.SetPage(page);
        if (!MakePage(root, iterator, m_destination + m_galleryFolder + L"/" + iterator.GetPageFileName(page),
                      m_done + page + 1))
            return false;
        ++page;
        WriteMadePages();
        if (!multipage || iterator.IsLastPage() || iterator.GetPicturesPerPage() == 0) break;
    }
    m_done += page;
    return true;
}

bool CPagesGenerator::MakePage(CTemplateSection& root, CImageIterator& iterator, const CString& path, int done)
{
    std::ostringstream page;
    root.Generate(iterator, *m_writer, page);
    // Cancelled inside the page: what was made of it is not the page.
    if (m_abort->load()) return false;
    m_unwritten.push_back({path, std::move(page).str(), m_writer->GetPicturesHandedIn(), done});
    return true;
}

void CPagesGenerator::WriteMadePages()
{
    // Asked before the pages are looked at: once it is known, every picture
    // before the failed one is made, so each page made before that picture
    // was named goes to disk below, as when one thread makes each picture
    // where its page names it and stops at the failed one.
    std::uint64_t failed = m_writer->GetFailedPicture();
    // A page goes to disk only once its pictures are there, so that a run
    // that is cancelled or fails leaves no page that shows a missing one.
    while (!m_unwritten.empty() && !m_abort->load() && m_writer->ArePicturesMade(m_unwritten.front().pictures))
    {
        const CMadePage& page = m_unwritten.front();
        // Asked after its pictures are done: a failure among them, or one
        // that had them dropped, is known by then.
        if (failed == 0) failed = m_writer->GetFailedPicture();
        if (failed != 0 && page.pictures >= failed) break;
        // Under a temporary name beside its place that it takes only when
        // complete: a failure while writing (a full disk) leaves no half
        // page behind for the browser or the next upload.
        if (const int error = WriteFileAtomically(page.path, page.text))
        {
            CFileException failure =
                IsNoRoomError(error)
                    ? CFileException(page.path, IDS_CANNOT_WRITE_FILE, IDS_DISK_FULL_OR_GONE, IDS_CHECK_DISK_SPACE)
                    : CFileException(page.path, IDS_CANNOT_CREATE_FILE, IDS_FILE_NAME_INVALID,
                                     IDS_CHECK_FOLDER_AND_NAME);
            failure.SetSystemError(error);
            throw failure;
        }
        Report(page.done);
        m_unwritten.pop_front();
    }
    if (failed != 0) m_writer->ThrowPictureFailure();
}

void CPagesGenerator::ReportStart()
{
    Report(0);
}

void CPagesGenerator::Report(int done)
{
    if (m_notifyWindow && m_notifyWindow->IsWindow()) m_notifyWindow->PostGenerationProgress(done, m_total);
}

void CPagesGenerator::FinishPages()
{
    m_writer->WaitForPictures();
    WriteMadePages();
}

void CPagesGenerator::CopyTemplateFiles(const CString& folder, CGallery& gallery)
{
    std::vector<CStyleFolder> styleFolders;
    gallery.GetStyleFolders(styleFolders);
    for (const CStyleFolder& styleFolder : styleFolders)
    {
        // A style folder given with a final "/" still keeps its own name.
        CString source = styleFolder.GetPath();
        source.TrimRight(L'/');
        const CString target = m_destination + folder + L"/" + ExtractLastName(source);
        // A style folder that is a link out of its descriptor's folder
        // counts as missing: an empty copy. The copy reads through the
        // folder opened here, so it is the one that was checked.
        const CFileDescriptor realSource = OpenConfined(styleFolder.within, styleFolder.name, EConfinedEntry::Folder);
        CopyDirectoryTree(realSource.Get(), source, target);
        if (m_abort->load()) return;
    }
    m_galleryFolder = folder;
    m_writer->SetDestinationFolder(m_destination + folder);
}

CTemplatePageRestorer::CTemplatePageRestorer(CGallery& gallery)
    : m_gallery(&gallery), m_templatePage(gallery.GetTemplatePage())
{
}

CTemplatePageRestorer::~CTemplatePageRestorer()
{
    // A gallery nobody has looked at has no page of its own, and keeps none.
    if (m_templatePage.IsEmpty())
    {
        m_gallery->ClearTemplatePage();
        return;
    }
    try
    {
        m_gallery->SetTemplatePage(m_templatePage);
    }
    catch (const CExceptionBase&)
    {
        // The name was the gallery's own page; should it be refused all the
        // same, the gallery keeps the page the run left it on.
        Trace(L"CTemplatePageRestorer: the template page could not be set back");
    }
}
