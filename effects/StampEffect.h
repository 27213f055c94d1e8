#pragma once
// Stamps: a watermark picture or a text signature put on a picture at one of
// nine places. The output name carries every parameter (a changed setting
// must give a new file), through a tag: the kind letter and the sum of the
// UTF-16 units of the watermark's path or of the signature's text.

#include <memory>

#include "core/String.h"
#include "effects/ImageEffect.h"
#include "gallery/StampSettings.h"
#include "platform/Picture.h"
#include "platform/PictureFont.h"
#include "platform/PictureTypes.h"

class CPictureCanvas;

// The rectangle of a width × height stamp on a canvas of the given size:
// one pixel wider and higher than the stamp, at the margin from the edges
// the alignment names, centred on an axis without alignment. A stamp larger
// than the canvas gets negative coordinates and is cut off.
CPictureRect PlaceStamp(int canvasWidth, int canvasHeight, CPictureSize stamp, const CStampPlacement& placement);

class CImageEffectStamp : public CImageEffect
{
public:
    // base + tag + alignment and margin in base 32 + ext.
    CString GetResultFileName(const CString& name) const override;
    // Draws the picture on a canvas of its size, then the stamp over it.
    void Apply(CImageEffectSource& source) const override;

    virtual CStampPlacement GetPlacement() const = 0;
    // The stamp's size in pixels on that canvas.
    virtual CPictureSize GetSize(const CPictureCanvas& canvas) const = 0;
    virtual void Draw(CPictureCanvas& canvas, const CPictureRect& rect) const = 0;

protected:
    CImageEffectStamp(wchar_t kind, const CString& source);
    // The stamp's name with detail inserted before ext.
    CString StampName(const CString& name, const CString& detail) const;

private:
    CString m_tag;
};

class CImageEffectGraphicsStamp : public CImageEffectStamp
{
public:
    // Loads the settings' file (none when the path is empty; a file that
    // cannot be decoded draws nothing). The watermark is decoded into memory
    // here, whichever way it comes: one stamp is drawn by several threads at
    // once, and its file is never read again.
    explicit CImageEffectGraphicsStamp(const CImageStampSettings& settings);
    // A ready picture, named by filePath, opaque.
    CImageEffectGraphicsStamp(const CString& filePath, std::unique_ptr<CPicture> picture, int alignment, int margin);

    // Replaces the watermark picture.
    void SetImage(std::unique_ptr<CPicture> picture);

    // The stamp's name with "s" and the transparency before ext.
    CString GetResultFileName(const CString& name) const override;
    CStampPlacement GetPlacement() const override { return m_settings.m_placement; }
    CPictureSize GetSize(const CPictureCanvas& canvas) const override;
    // The watermark unscaled, with an opacity of 100 minus the transparency
    // percent.
    void Draw(CPictureCanvas& canvas, const CPictureRect& rect) const override;

private:
    std::unique_ptr<CPicture> m_picture;
    CImageStampSettings m_settings;
};

class CImageEffectTextStamp : public CImageEffectStamp
{
public:
    explicit CImageEffectTextStamp(const CTextStampSettings& settings);
    // Default settings with that text and alignment.
    CImageEffectTextStamp(const CString& text, int alignment);

    // The stamp's name with a code of the font face, colour, size and style
    // before ext.
    CString GetResultFileName(const CString& name) const override;
    CStampPlacement GetPlacement() const override { return m_settings.m_placement; }
    // The text measured in a box as wide as the canvas.
    CPictureSize GetSize(const CPictureCanvas& canvas) const override;
    // The text centred in rect, in the settings' colour or, for colour 0,
    // in black over a light picture and in white over a dark one.
    void Draw(CPictureCanvas& canvas, const CPictureRect& rect) const override;

private:
    ARGB ChooseColor(const CPictureCanvas& canvas, const CPictureRect& rect) const;

    CTextStampSettings m_settings;
    CPictureFont m_font;
};
