#pragma once
// The project of the site-run benchmarks: one gallery of large photographs,
// stamped as a user who signs a site has it, and its run as the deployment
// wizard starts it.

#include <cstdio>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "gallery/Gallery.h"
#include "gallery/GalleryProject.h"
#include "gallery/StampSettings.h"
#include "generation/DeploySession.h"

namespace bench {

// count copies of the photographs, taken in turn, as photo<nnn>.jpg in
// folder (ending with "/"), in path order; empty when one could not be made.
inline std::vector<std::string> CopyPhotographs(const std::vector<std::string>& photographs,
                                                const std::string& folder, int count)
{
    std::vector<std::string> copies;
    CreateDirectoryRecursive(CString::FromUtf8(folder));
    for (int i = 0; i < count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.jpg", i);
        if (CopyFile(CString::FromUtf8(photographs[static_cast<size_t>(i) % photographs.size()]),
                     CString::FromUtf8(folder + name), false) != 0)
            return {};
        copies.push_back(folder + name);
    }
    return copies;
}

// The files go into the project's root gallery, in that order. With a
// watermark file, every size class is stamped with it at 30 % (bottom
// right) and signed with a line of text.
inline void AddSitePictures(CGalleryProject& project, const std::vector<std::string>& files,
                            const CString& watermark)
{
    CGallery* gallery = project.GetGallery(project.GetRootGalleryIndex());
    for (const std::string& file : files) gallery->AddPicture(CString::FromUtf8(file));
    for (int i = 0; !watermark.IsEmpty() && i < CGallery::GetStampCount(); ++i)
    {
        CImageStampSettings& image = gallery->GetImageStamps()[static_cast<size_t>(i)];
        image.m_file = watermark;
        image.m_transparency = 30;
        image.m_placement.m_alignment = CStampPlacement::kRight | CStampPlacement::kBottom;
        CTextStampSettings& text = gallery->GetTextStamps()[static_cast<size_t>(i)];
        text.m_text = L"\u00a9 Orvelstrand bench";
        text.m_fontName = L"DejaVu Sans";
        text.m_fontSize = 14;
    }
}

// Runs the session's site generation as the deployment wizard starts it and
// waits for its end; false with the reason on standard error when it failed.
inline bool RunSession(CDeploySession& session)
{
    session.Start(nullptr);
    session.Wait();
    if (const CExceptionBase* error = session.GetError())
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(*error).ToUtf8().c_str());
        return false;
    }
    return true;
}

// The project's site into its deployment folder, on that many picture
// workers (0: the user's setting). 0, or 1 with the reason on standard
// error.
inline int GenerateSite(CGalleryProject& project, int workers)
{
    try
    {
        CDeploySession session(project);
        session.SetPictureWorkers(workers);
        return RunSession(session) ? 0 : 1;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

} // namespace bench
