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

// Each copy as two fields, the copy's path and the original's, each ended
// by a NUL: the one character no file name holds. Older notes held a line
// per copy, the paths split by a tab, which a name with a tab or a line
// feed broke; they are still read.
CString RecoveryNotePath() { return CProjectRecovery::GetFolder() + L"recovered.txt"; }

// The pieces of text each ended by end; with last, an unended tail too.
std::vector<std::string> Split(const std::string& text, char end, bool last)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t stop; (stop = text.find(end, start)) != std::string::npos; start = stop + 1)
        pieces.push_back(text.substr(start, stop - start));
    if (last && start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<SRecoveredProject> ParseRecoveryNote(const std::string& text)
{
    std::vector<SRecoveredProject> notes;
    if (text.find('\0') != std::string::npos)
    {
        // A field cut short (a note written only in part) is dropped.
        const std::vector<std::string> fields = Split(text, '\0', false);
        for (size_t i = 0; i + 1 < fields.size(); i += 2)
            notes.push_back({CString::FromUtf8(fields[i]), CString::FromUtf8(fields[i + 1])});
        return notes;
    }
    for (const std::string& line : Split(text, '\n', true))
    {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            notes.push_back({CString::FromUtf8(line.substr(0, tab)), CString::FromUtf8(line.substr(tab + 1))});
    }
    return notes;
}

// A copy nobody hears of is as good as lost, so a note that cannot be
// written fails the keeping; the notes of earlier copies stay (an older
// note is written again in the new form).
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
        std::vector<SRecoveredProject> notes = ParseRecoveryNote(text);
        notes.push_back({copy, originalPath});
        text.clear();
        for (const SRecoveredProject& note : notes)
            text += note.copy.ToUtf8() + '\0' + note.original.ToUtf8() + '\0';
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
    return ParseRecoveryNote(text);
}
