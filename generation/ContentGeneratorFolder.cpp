#include "generation/ContentGeneratorFolder.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <utility>

#include "core/FileSystem.h"
#include "core/Paths.h"
#include "effects/ImageEffect.h"
#include "generation/HtmlText.h"
#include "platform/RegKey.h"

namespace {

constexpr wchar_t kPicturesFolder[] = L"pictures";

CString GetBannerAddress()
{
    CRegKey key;
    CString address;
    if (key.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand", KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(L"BannerAddress", address) != ERROR_SUCCESS || address.IsEmpty())
        return L"about:blank";
    return address;
}

} // namespace

CContentGeneratorFolder::CContentGeneratorFolder(const CString& destinationFolder, const std::atomic<bool>* abort,
                                                 int workers)
    : m_abort(abort), m_threads(workers),
      // Two waiting pictures a worker keep every worker busy; more would only
      // hold memory and run the pages' progress further ahead of the work.
      m_pool(std::make_unique<CWorkerPool>(workers, 2 * std::max(1, workers),
                                           [abort] { return abort && abort->load(); }))
{
    SetDestinationFolder(destinationFolder);
}

CContentGeneratorFolder::~CContentGeneratorFolder() = default;

void CContentGeneratorFolder::SetDestinationFolder(const CString& folder)
{
    m_destinationFolder = folder;
    CreateDirectoryRecursive(folder + L"/" + kPicturesFolder);
}

void CContentGeneratorFolder::Banner(const char* width, const char* height, std::ostream& out)
{
    std::string address = GetBannerAddress().ToUtf8();
    EscapeHtmlAttribute(address);
    out << "<iframe border=\"0\" width=\"";
    out << width;
    out << "\" height=\"";
    out << height;
    out << "\" src=\"";
    out << address;
    out << "\"></iframe>";
}

bool CContentGeneratorFolder::IsCancelled() const
{
    return m_abort && m_abort->load();
}

void CContentGeneratorFolder::WriteAdvertisementBlock(const CString& html, std::ostream& out)
{
    out << "<div>\n";
    WriteWideString(out, html);
    out << "\n</div>";
}

void CContentGeneratorFolder::WriteCurrentURL(CImageIterator&, std::ostream& out)
{
    out << " new String( document.location )";
}

bool CContentGeneratorFolder::ShouldOverwriteImages() const
{
    return true;
}

CString CContentGeneratorFolder::GetImagesFolder(const CString&)
{
    return m_destinationFolder + L"/" + kPicturesFolder + L"/";
}

CString CContentGeneratorFolder::GetImageURL(const CString& path)
{
    return CString(kPicturesFolder) + L"/" + ExtractLastName(path);
}

CString CContentGeneratorFolder::GetSourceName(const CString& source)
{
    return ExtractLastName(source);
}

void CContentGeneratorFolder::MakePicture(const CString& source, std::shared_ptr<const CImageEffect> effect,
                                          const CString& result)
{
    // Equal names are equal pictures of one source (ReserveResultPath):
    // made twice they would only be written over each other at once.
    if (!m_madeResults.insert(result).second) return;
    // A failure is not thrown here but between pages (CPagesGenerator), so
    // that the pages made before the failed picture still go to disk; the
    // pool drops the pictures after it, which lets this page end at once.
    m_handedIn = m_pool->Submit([source, effect = std::move(effect), result] {
        MakeProcessedPicture(source, *effect, result);
    });
}

bool CContentGeneratorFolder::ArePicturesMade(std::uint64_t count) const
{
    return m_pool->GetFinishedThrough() >= count;
}

void CContentGeneratorFolder::WaitForPictures()
{
    m_pool->WaitAll();
}

void CContentGeneratorFolder::FinishPictures()
{
    WaitForPictures();
    ThrowPictureFailure();
}

std::uint64_t CContentGeneratorFolder::GetFailedPicture() const
{
    return m_pool->GetFirstFailedNumber();
}

void CContentGeneratorFolder::ThrowPictureFailure() const
{
    if (const std::exception_ptr failure = m_pool->GetFirstFailure()) std::rethrow_exception(failure);
}

CString CContentGeneratorFolder::ReserveResultPath(const CString& resultPath, const CString& source)
{
    // Cameras number their files alike (IMG_0001.JPG in two folders): the
    // names the effect chains give would then make one file of both.
    const int dot = resultPath.ReverseFind(L'.');
    const int nameStart = resultPath.ReverseFind(L'/') + 1;
    const bool hasExtension = dot >= nameStart;
    const CString base = hasExtension ? resultPath.Left(dot) : resultPath;
    const CString extension = hasExtension ? resultPath.Mid(dot) : CString();
    CString candidate = resultPath;
    for (int number = 2;; ++number)
    {
        const auto [entry, added] = m_resultSources.try_emplace(candidate, source);
        if (added || entry->second == source) return candidate;
        candidate.Format(L"%s-%d%s", base.GetString(), number, extension.GetString());
    }
}
