#include "templates/IncludedFiles.h"

#include <map>
#include <utility>

#include "core/ConfinedPath.h"
#include "core/FileStreams.h"
#include "templates/TemplateErrors.h"

namespace {

// What one page has found and read so far, on this thread.
struct CIncludedPageState
{
    int openPages = 0;
    int copies = 0;
    long long bytes = 0;
    std::map<std::pair<CString, CString>, CIncludedFiles::CFile> files; // by (folder, name)
};

thread_local CIncludedPageState t_includedPage;

// Reads at most limit + 1 bytes, so that a huge file costs no more than the
// budget it is about to break.
std::shared_ptr<const std::string> ReadIncludedText(CFileDescriptor file, long long limit)
{
    CInputFileStream in(std::move(file));
    if (!in.is_open()) return nullptr;
    auto text = std::make_shared<std::string>();
    char block[16384];
    while (static_cast<long long>(text->size()) <= limit && in.read(block, sizeof(block)).gcount() > 0)
        text->append(block, static_cast<size_t>(in.gcount()));
    if (in.bad()) return nullptr;
    return text;
}

[[noreturn]] void ThrowIncludedTooMuch()
{
    ThrowTemplateError(IDS_INCLUDED_TOO_MUCH, CIncludedFiles::kMaxFiles,
                       static_cast<int>(CIncludedFiles::kMaxBytes >> 20));
}

} // namespace

CIncludedFiles::CPage::CPage()
{
    if (t_includedPage.openPages++ == 0)
    {
        t_includedPage.copies = 0;
        t_includedPage.bytes = 0;
    }
}

CIncludedFiles::CPage::~CPage()
{
    if (--t_includedPage.openPages == 0) t_includedPage.files.clear();
}

CIncludedFiles::CFile CIncludedFiles::Take(const CString& folder, const CString& name)
{
    CIncludedPageState& page = t_includedPage;
    const long long left = kMaxBytes - page.bytes;
    auto found = page.files.find({folder, name});
    if (found == page.files.end())
    {
        CFile file;
        // Read from what was opened under the rule, never again by path.
        CFileDescriptor opened = OpenConfined(folder, name, EConfinedEntry::File);
        file.realPath = RealPathOf(opened.Get());
        if (opened.IsValid()) file.text = ReadIncludedText(std::move(opened), left);
        // A file that is missing or unreadable stays so for the page.
        if (!file.text) file = CFile();
        found = page.files.emplace(std::pair{folder, name}, std::move(file)).first;
    }
    const CFile& file = found->second;
    if (!file.text) return {};
    if (page.copies == kMaxFiles || static_cast<long long>(file.text->size()) > left) ThrowIncludedTooMuch();
    ++page.copies;
    page.bytes += static_cast<long long>(file.text->size());
    return file;
}

void CIncludedFiles::CountExpansion(long long textBytes)
{
    CIncludedPageState& page = t_includedPage;
    if (page.openPages == 0) return;
    const long long bytes = textBytes + kBytesPerExpansion;
    if (bytes > kMaxBytes - page.bytes) ThrowIncludedTooMuch();
    page.bytes += bytes;
}
