#pragma once
// Project files for the benchmarks, written as the program writes them.

#include <string>
#include <vector>

namespace bench {

// A project of that many galleries: gallery i > 0 is a sub-gallery of
// gallery (i - 1) / 10, and each gallery holds the pictures (turned
// differently from gallery to gallery, so that covers differ) and then the
// items of its sub-galleries.
inline std::string ProjectText(int galleries, const std::vector<std::string>& pictures)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<project version=\"2.0\" root_gallery_index=\"0\" current_gallery_index=\"0\">\n";
    for (int g = 0; g < galleries; ++g)
    {
        text += "<gallery index=\"" + std::to_string(g) + "\">\n<picture_list>\n";
        for (size_t p = 0; p < pictures.size(); ++p)
            text += "<picture path=\"" + pictures[p] + "\" angle=\"" + std::to_string((g + p) % 4) + "\" />\n";
        for (int child = 10 * g + 1; child <= 10 * g + 10 && child < galleries; ++child)
            text += "<picture index=\"" + std::to_string(child) + "\" />\n";
        text += "</picture_list>\n</gallery>\n";
    }
    return text + "</project>\n";
}

} // namespace bench
