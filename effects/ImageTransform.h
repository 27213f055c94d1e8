#pragma once
// The effects that change a picture's geometry: rename (names only), rotate,
// resize, thumbnail and photo frame.

#include "effects/ImageEffect.h"
#include "platform/Picture.h"
#include "platform/PictureTypes.h"

// The size of a sw × sh picture fitted into a box × boxHeight box: inside
// the box, or covering it when cover is set, keeping the aspect ratio (the
// other side truncated towards zero). A picture with a side of 0 gives a
// side of 0; no other picture fits to less than 1 × 1.
CPictureSize FitPictureSize(int sourceWidth, int sourceHeight, int boxWidth, int boxHeight, bool cover);

// Web-safe file name with ".png" for bmp, png and gif, else ".jpg"; the
// picture is untouched (saving picks the format from the name).
class CImageEffectRename : public CImageEffect
{
public:
    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;
};

// Rotate-flip type 0 to 7; the system uses 1 to 3, quarter turns clockwise.
class CImageEffectRotate : public CImageEffect
{
public:
    explicit CImageEffectRotate(int type) : m_type(type) {}

    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;

private:
    int m_type;
};

// Fits the picture into maxWidth × maxHeight; with keepIfSmaller a picture
// that already fits stays as it is; with exactCanvas the picture covers the
// whole box and the overflow is cut off evenly on both sides.
class CImageEffectResize : public CImageEffect
{
public:
    CImageEffectResize(int maxWidth, int maxHeight, bool keepIfSmaller, bool exactCanvas)
        : m_maxWidth(maxWidth), m_maxHeight(maxHeight), m_keepIfSmaller(keepIfSmaller), m_exactCanvas(exactCanvas)
    {
    }

    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;

private:
    int m_maxWidth;
    int m_maxHeight;
    bool m_keepIfSmaller;
    bool m_exactCanvas;
};

// The picture fitted into width × height and centred on a grey canvas of
// exactly that size.
class CImageEffectThumbnail : public CImageEffect
{
public:
    CImageEffectThumbnail(int width, int height) : m_width(width), m_height(height) {}

    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;

private:
    int m_width;
    int m_height;
};

// The picture on a light card with a grey outline and a drop shadow, in its
// own size. The name does not show the parameters.
class CImageEffectPhotoFrame : public CImageEffect
{
public:
    CImageEffectPhotoFrame(int border, int shadowOffset, int shadowOpacity)
        : m_border(border), m_shadowOffset(shadowOffset), m_shadowOpacity(shadowOpacity)
    {
    }

    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;

    // The light card the picture lies on.
    static constexpr ARGB kCardColor = 0xFFF5F5F5;
    // Where the picture lies in a frame of this size.
    CPictureRect GetPictureRect(int width, int height) const;
    // A frame of this size around the picture, scaled to its place: a
    // picture made in that size is drawn as it is. Without a picture, the
    // empty frame.
    CPicture FrameAround(const CPicture* picture, int width, int height) const;

private:
    int m_border;
    int m_shadowOffset;
    // Percent.
    int m_shadowOpacity;
};
