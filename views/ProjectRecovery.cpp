#include "views/ProjectRecovery.h"

// Standard headers
#include <cstdio>
#include <fstream>
#include <string>

// Ours
#include "core/FileContent.h"
#include "core/Paths.h"
#include "gallery/GalleryProject.h"
#include "views/MainFrameLogic.h"

namespace {

// One line per copy: the copy's path, a tab, the original's path.
CString RecoveryNotePath() { return CProjectRecovery::GetFolder() + L"recovered.txt"; }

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
    std::ofstream(RecoveryNotePath().ToUtf8(), std::ios::app | std::ios::binary)
        << copy.ToUtf8() << '\t' << originalPath.ToUtf8() << '\n';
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
