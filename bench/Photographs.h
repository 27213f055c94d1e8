#pragma once
// The photographs the benchmarks work on: distinct JPEG files (links
// resolved) of at least 2560 pixels on their long side found under a folder
// (Debian's plasma-workspace-wallpapers puts about 18 under
// /usr/share/wallpapers), in path order.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <vips/vips8>

#include "core/Exceptions.h"
#include "core/FileSystemPath.h"
#include "platform/Picture.h"

namespace bench {

inline std::vector<std::string> FindPhotographs(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::set<std::string> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
    {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (extension != ".jpg" && extension != ".jpeg") continue;
        const fs::path real = fs::canonical(it->path(), error);
        if (error || found.contains(real.native())) continue;
        try
        {
            const CPicture picture = CPicture::Load(FromFileSystemPath(real));
            if (std::max(picture.GetWidth(), picture.GetHeight()) >= 2560) found.insert(real.native());
        }
        catch (const CExceptionBase&)
        {
        }
    }
    return {found.begin(), found.end()};
}

// The photographs under the folder; when there are none, says so on
// standard error with the package that brings some.
inline std::vector<std::string> FindPhotographsOrExplain(const std::string& folder)
{
    std::vector<std::string> found = FindPhotographs(folder);
    if (found.empty())
        std::fprintf(stderr, "no JPEG photographs of 2560 pixels or more under %s "
                             "(Debian: plasma-workspace-wallpapers)\n", folder.c_str());
    return found;
}

// One photograph of what makes a photograph costly to decode and scale:
// smooth tones of large shapes with fine grain and edges over them, in
// colour, different for each number. A JPEG file of quality 92, as cameras
// save, progressive when asked.
inline void MakePhotograph(const std::string& path, int width, int height, int number, bool progressive)
{
    const vips::VImage shapes = vips::VImage::perlin(width, height,
                                                     vips::VImage::option()->set("cell_size", 384 + 64 * number)
                                                                             ->set("seed", 17 + number));
    const vips::VImage detail = vips::VImage::perlin(width, height,
                                                     vips::VImage::option()->set("cell_size", 24)
                                                                             ->set("seed", 91 + number));
    const vips::VImage grain = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 9.0)
                                                                                        ->set("seed", 5 + number));
    const vips::VImage light = shapes * 110 + detail * 25 + grain + 128;
    // The static bandjoin: called on an image with a list, it joins only the
    // list, and two bands save as a grey JPEG.
    const vips::VImage colour = vips::VImage::bandjoin({light, light * (0.85 + 0.05 * (number % 3)) + 12,
                                                       light * 0.7 + 30})
                                    .cast(VIPS_FORMAT_UCHAR)
                                    .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    colour.jpegsave(path.c_str(), vips::VImage::option()->set("Q", 92)->set("interlace", progressive));
}

// Photographs made here when none are installed: count width × height
// files made by MakePhotograph, written into folder (ending with "/") as
// photo<n>.jpg; returns their paths.
inline std::vector<std::string> MakePhotographs(const std::string& folder, int count, int width = 4608,
                                                int height = 3456)
{
    std::vector<std::string> made;
    if (VIPS_INIT("bench") != 0) return made;
    for (int i = 0; i < count; ++i)
    {
        const std::string path = folder + "photo" + std::to_string(i) + ".jpg";
        MakePhotograph(path, width, height, i, false);
        made.push_back(path);
    }
    return made;
}

// Large photographs as cameras and phones give them to the web, made here:
// progressive JPEG files (whose decoder holds the whole picture's
// coefficients, however small the picture it makes), of sizes up to
// 5120 × 2880 in both orientations, with the grain of a photograph so that
// they do not compress to nothing. Written into folder (ending with "/") as
// large<n>.jpg; returns their paths.
inline std::vector<std::string> MakeLargePhotographs(const std::string& folder, int count)
{
    static constexpr int kSizes[][2] = {{5120, 2880}, {2880, 5120}, {5120, 2880}, {4608, 2592},
                                        {5120, 2880}, {2880, 5120}, {4800, 2700}, {5120, 2880}};
    std::vector<std::string> made;
    if (VIPS_INIT("bench") != 0) return made;
    for (int i = 0; i < count; ++i)
    {
        const std::string path = folder + "large" + std::to_string(i) + ".jpg";
        MakePhotograph(path, kSizes[i % std::size(kSizes)][0], kSizes[i % std::size(kSizes)][1], i, true);
        made.push_back(path);
    }
    return made;
}

// A watermark as users make them: a PNG picture of 420 × 300 pixels,
// partly transparent, with soft shapes in it. Returns whether it was made.
inline bool MakeWatermark(const std::string& path)
{
    if (VIPS_INIT("bench") != 0) return false;
    const vips::VImage shape = vips::VImage::perlin(420, 300, vips::VImage::option()->set("cell_size", 64));
    const vips::VImage light = shape * 100 + 150;
    const vips::VImage alpha = (shape * 200 + 100).cast(VIPS_FORMAT_UCHAR);
    // The static bandjoin: called on an image with a list, it joins the
    // list alone and leaves that image out.
    vips::VImage::bandjoin({light, light, light * 0.8})
        .cast(VIPS_FORMAT_UCHAR)
        .bandjoin(alpha)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .pngsave(path.c_str());
    return true;
}

// The photographs under the folder, or, when it holds none, count made in
// work (ending with "/") by MakePhotographs.
inline std::vector<std::string> FindOrMakePhotographs(const std::string& folder, const std::string& work, int count)
{
    std::vector<std::string> found = FindPhotographs(folder);
    if (!found.empty()) return found;
    std::filesystem::create_directories(work);
    std::fprintf(stderr, "no photographs under %s: making %d of 4608 x 3456 (16 MP)\n", folder.c_str(), count);
    return MakePhotographs(work, count);
}

// The ten pictures of the benchmarks' projects: 1024 × 768 copies of the
// photographs (in turn), written into folder (ending with "/") as
// picture<n>.jpg; none when one cannot be made (the reason on standard
// error).
inline std::vector<std::string> MakeProjectPictures(const std::vector<std::string>& photographs,
                                                    const std::string& folder)
{
    std::vector<std::string> pictures;
    try
    {
        for (size_t i = 0; i < 10; ++i)
        {
            const std::string path = folder + "picture" + std::to_string(i) + ".jpg";
            CPicture::Load(CString::FromUtf8(photographs[i % photographs.size()]))
                .GetThumbnail(1024, 768)
                .Save(CString::FromUtf8(path), CPictureEncoderId::Jpeg, 85);
            pictures.push_back(path);
        }
    }
    catch (const CExceptionBase& e)
    {
        std::fprintf(stderr, "%s\n", CGenericException::Describe(e).ToUtf8().c_str());
        pictures.clear();
    }
    return pictures;
}

// The program's settings, key stores and caches go to the work folder
// (ending with "/"), never to the user's.
inline void KeepProgramFilesIn(const std::string& folder)
{
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder + "cache").c_str(), 1);
    setenv("ORVELSTRAND_MACHINE_STORE", (folder + "machine/registry.xml").c_str(), 1);
    unsetenv("ORVELSTRAND_USER_STORE");
}

} // namespace bench
