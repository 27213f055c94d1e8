// How fast the effect chains make the site's pictures from a large camera
// JPEG, beside vipsthumbnail (libvips-tools) making pictures of the same
// sizes from the same files in the same run.
//
//   bench_pictures [pictures]      (10 by default)
//
// Each side runs in a child process of its own over the same copies of a
// 5120 × 2880 JPEG, so that its peak memory is its own; the time per
// picture includes the start of the process on both sides.
//   page chain:      rename, resize to 800 × 600, watermark, signature
//   thumbnail chain: rename, thumbnail 120 × 90, text stamp

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/Paths.h"
#include "core/TempFolder.h"
#include "effects/ImageEffectSource.h"
#include "effects/ImageTransform.h"
#include "effects/StampEffect.h"
#include "platform/PictureCanvas.h"

namespace {

using bench::ChildRun;
using bench::Run;

std::unique_ptr<CImageEffectCompound> PageChain(const CString& watermark)
{
    auto chain = std::make_unique<CImageEffectCompound>();
    chain->Add(std::make_unique<CImageEffectRename>());
    chain->Add(std::make_unique<CImageEffectResize>(800, 600, true, false));
    CImageStampSettings stamp;
    stamp.m_file = watermark;
    stamp.m_placement.m_alignment = CStampPlacement::kRight | CStampPlacement::kBottom;
    stamp.m_transparency = 30;
    chain->Add(std::make_unique<CImageEffectGraphicsStamp>(stamp));
    CTextStampSettings signature;
    signature.m_text = L"(c) 2024 Orvelstrand";
    signature.m_placement.m_alignment = CStampPlacement::kLeft | CStampPlacement::kBottom;
    chain->Add(std::make_unique<CImageEffectTextStamp>(signature));
    return chain;
}

std::unique_ptr<CImageEffectCompound> ThumbnailChain(const CString& name)
{
    auto chain = std::make_unique<CImageEffectCompound>();
    chain->Add(std::make_unique<CImageEffectRename>());
    chain->Add(std::make_unique<CImageEffectThumbnail>(120, 90));
    chain->Add(std::make_unique<CImageEffectTextStamp>(name, CStampPlacement::kBottom));
    return chain;
}

// The child's side: every file through one chain into the output folder,
// as the writers do it (name first, then load, apply and save).
int RunChain(const std::string& kind, const CString& outputFolder, const CString& watermark,
             const std::vector<CString>& files)
{
    try
    {
        const auto pageChain = PageChain(watermark);
        for (const CString& file : files)
        {
            const auto thumbnailChain = ThumbnailChain(ExtractLastName(file));
            const CImageEffect& chain = kind == "page" ? *pageChain : *thumbnailChain;
            const CString result = outputFolder + ExtractLastName(chain.GetResultFileName(file));
            CImageEffectSource source(file);
            chain.Apply(source);
            source.Save(result);
        }
        return 0;
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        return 1;
    }
}

// A watermark with soft edges: an opaque logo on a half-transparent card.
void MakeWatermark(const CString& path)
{
    CPictureCanvas canvas(160, 60, 0x00FFFFFF);
    canvas.FillRectangle(0x80FFFFFF, {0, 0, 160, 60});
    canvas.FillRectangle(0xFF2050A0, {10, 10, 40, 40});
    canvas.DrawString(L"Orvelstrand", CPictureFont(L"DejaVu Sans", 12.0f, 1), {56, 18, 100, 30}, {56, 18, 100, 30},
                      0xFF2050A0);
    canvas.GetPicture().Save(path, CPictureEncoderId::Png);
}

// A camera-like picture: smooth colour with grain, which costs a decoder
// about what a photograph does (a flat picture would decode for nothing).
bool MakePhotograph(const std::string& folder, const std::string& path)
{
    const std::string band = folder + "band";
    for (const char* name : {"r", "g", "b"})
        if (!Run({"vips", "gaussnoise", band + name + ".v", "5120", "2880", "--mean", "128", "--sigma", "50"}).ok)
            return false;
    return Run({"vips", "bandjoin", band + "r.v " + band + "g.v " + band + "b.v", folder + "grain.v"}).ok &&
           Run({"vips", "gaussblur", folder + "grain.v", folder + "smooth.v", "1.2"}).ok &&
           Run({"vips", "cast", folder + "smooth.v", path + "[Q=92]", "uchar"}).ok;
}

void Report(const char* chain, int pictures, const ChildRun& ours, const ChildRun& reference)
{
    const double oursMs = ours.seconds * 1000 / pictures;
    const double referenceMs = reference.seconds * 1000 / pictures;
    std::printf("%-16s %8.1f %14.1f %7.2f %12.1f %18.1f\n", chain, oursMs, referenceMs, oursMs / referenceMs,
                ours.peakKiB / 1024.0, reference.peakKiB / 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "--run") == 0)
    {
        std::vector<CString> files;
        for (int i = 5; i < argc; ++i) files.push_back(CString::FromUtf8(argv[i]));
        return RunChain(argv[2], CString::FromUtf8(argv[3]), CString::FromUtf8(argv[4]), files);
    }
    const int pictures = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const CTempFolder work;
    const std::string folder = work.GetPath().ToUtf8();
    const std::string original = folder + "camera.jpg";
    if (!MakePhotograph(folder, original))
    {
        std::fprintf(stderr, "could not make the test picture with the vips tool (Debian: libvips-tools)\n");
        return 1;
    }
    const CString watermark = CString::FromUtf8(folder + "logo.png");
    MakeWatermark(watermark);
    std::vector<std::string> files;
    for (int i = 0; i < pictures; ++i)
    {
        files.push_back(folder + "IMG " + std::to_string(1000 + i) + ".JPG");
        if (CopyFile(CString::FromUtf8(original), CString::FromUtf8(files.back()), false) != 0) return 1;
    }

    const std::string self = GetModulePath().ToUtf8();
    std::printf("%d pictures of 5120 x 2880; times per picture, peak memory of the process\n\n", pictures);
    std::printf("%-16s %8s %14s %7s %12s %18s\n", "chain", "ours ms", "vipsthumbnail", "ratio", "ours MiB",
                "vipsthumbnail MiB");
    const struct
    {
        const char* chain;
        const char* kind;
        const char* size;
    } chains[] = {{"page 800x600", "page", "800x600"}, {"thumbnail 120x90", "thumbnail", "120x90"}};
    bool ok = true;
    for (const auto& chain : chains)
    {
        const std::string output = folder + chain.kind + "/";
        CreateDirectoryRecursive(CString::FromUtf8(output));
        std::vector<std::string> ours{self, "--run", chain.kind, output, watermark.ToUtf8()};
        ours.insert(ours.end(), files.begin(), files.end());
        // Quality 100 and no metadata, as the chains write their pictures.
        std::vector<std::string> reference{"vipsthumbnail", "--size", chain.size, "-o",
                                           output + "vt_%s.jpg[Q=100,strip]"};
        reference.insert(reference.end(), files.begin(), files.end());
        // One untimed round of each warms the page cache and the font cache.
        Run(ours, true);
        Run(reference, true);
        const ChildRun oursRun = Run(ours);
        const ChildRun referenceRun = Run(reference);
        if (!oursRun.ok || !referenceRun.ok)
        {
            std::fprintf(stderr, "%s: a run failed\n", chain.chain);
            ok = false;
            continue;
        }
        Report(chain.chain, pictures, oursRun, referenceRun);
    }
    std::printf("\nTarget: a ratio of at most 1.5.\n");
    return ok ? 0 : 1;
}
