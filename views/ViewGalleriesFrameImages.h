#pragma once
// The small pieces that round off the lines of the galleries view's card
// frames (the corners where a bar of siblings starts and ends, the joints
// under the bar and the feet of the stem), drawn once as PNG files in a
// folder and referred to by the page.

#include "core/String.h"
#include "views/ViewGalleriesCard.h"

class CViewGalleriesFrameImages : public CGalleryCardImages
{
public:
    // folder ends with "/" and exists; it must outlive this object.
    explicit CViewGalleriesFrameImages(const CString& folder) : m_folder(folder) {}

    // The file of the piece (drawn when missing). An unknown number or a
    // piece that cannot be saved gives the path all the same; the page then
    // shows an empty cell there.
    std::string GetImageUrl(int imageNumber) override;

private:
    CString m_folder;
};
