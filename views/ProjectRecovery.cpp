#include "views/ProjectRecovery.h"

// Standard headers
#include <cerrno>
#include <cstdio>
#include <string>

// Ours
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FormattedString.h"
#include "core/Paths.h"
#include "gallery/GalleryProject.h"
#include "views/MainFrameLogic.h"

namespace {

constexpr unsigned IDS_RECOVERY_NOTE_FAILED = 22006;

// One line per copy: the copy's path, a tab, the original's path.
CString RecoveryNotePath() { return CProjectRecovery::GetFolder() + L"recovered.txt"; }

// A copy nobody hears of is as good as lost, so a note that cannot be
// written fails the keeping; the notes of earlier copies stay.
void AddRecoveryNote(const CString& copy, const CString& originalPath)
{
    const CString notePath = RecoveryNotePath();
    std::string text;
    int error = ReadFileContent(notePath, text);
    if (error == ENOENT)
    {
        text.clear();
        error = 0;
    }
    if (!error)
    {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += copy.ToUtf8() + '\t' + originalPath.ToUtf8() + '\n';
        error = WriteFileAtomically(notePath, text);
    }
    if (error)
        throw CWin32Exception(static_cast<unsigned>(error),
                              CFormattedString(IDS_RECOVERY_NOTE_FAILED, notePath.GetString(), copy.GetString()));
}

} // namespace

CString CProjectRecovery::GetFolder()
{
    return GetUserBaseFolder("XDG_DATA_HOME", L".local/share") + L"orvelstrand/recovered/";
}

CString CProjectRecovery::Keep(CGalleryProject& project, const CString& originalPath)
{
    CString name = ExtractLastName(originalPath);
    RemoveExtension(name);
    if (name.IsEmpty()) name = L"project";
    const CString copy = CMainFrameLogic::FreeProjectPath(GetFolder() + name + L".gallery");
    // Saving makes the folder.
    project.Save(copy);
    AddRecoveryNote(copy, originalPath);
    return copy;
}

std::vector<SRecoveredProject> CProjectRecovery::TakeNotes()
{
    const CString notePath = RecoveryNotePath();
    std::string text;
    if (ReadFileContent(notePath, text) != 0) return {};
    std::remove(notePath.ToUtf8().c_str());
    std::vector<SRecoveredProject> notes;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        notes.push_back({CString::FromUtf8(line.substr(0, tab)), CString::FromUtf8(line.substr(tab + 1))});
    }
    return notes;
}
