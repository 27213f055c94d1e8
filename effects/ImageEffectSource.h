#pragma once
// The picture an effect chain works on: loaded from a file (or blank, or a
// picture made elsewhere), replaced by every effect, and saved at the end
// to the file whose name the chain computed.

#include <memory>

#include "core/String.h"
#include "platform/Picture.h"

// What a blank picture starts as, and what is left where a picture is
// rotated or shrunk within its frame.
inline constexpr ARGB kTransparentWhite = 0x00FFFFFF;

class CImageEffectSource
{
public:
    // No picture.
    CImageEffectSource();
    // The file's picture with its colour profile applied; a file that cannot
    // be read or decoded gives an empty picture, whose Save fails naming this
    // file and the reason. Throws CFileException for a picture whose
    // declared size is absurd.
    explicit CImageEffectSource(const CString& path);
    // Takes the picture over.
    explicit CImageEffectSource(std::unique_ptr<CPicture> picture);
    // A width × height bitmap of transparent white.
    CImageEffectSource(int width, int height);

    // The current picture, still owned by the source; null when there is none.
    CPicture* GetImage() const { return m_picture.get(); }
    // Deletes the current picture and takes over the given one (may be null).
    void SetImage(std::unique_ptr<CPicture> picture);
    // Gives the current picture up to the caller.
    std::unique_ptr<CPicture> ReleaseImage() { return std::move(m_picture); }

    // Writes the picture to path: PNG when the text after its last "." is
    // bmp, png or gif (any case), else JPEG of quality 100. Writes nothing
    // when path is the file the picture came from (any case): a source is
    // never overwritten. Throws CUnexpectedException with string 168 when
    // there is no encoder and 169 when the picture cannot be written, and
    // CFileException naming the source file when it could not be read.
    void Save(const CString& path) const;
    // Throws the CFileException that names the source file and the reason
    // when the file gave no picture; what any writer of this source checks
    // first, so that the user is told the picture to mend, not the file
    // that was to be made from it.
    void CheckRead() const;

private:
    std::unique_ptr<CPicture> m_picture;
    CString m_sourcePath;
    // Why the source file gave no picture; empty when it did.
    CString m_loadFailure;
};

// For an extension without its dot: encoder word "png" and new extension
// ".png" for bmp, png and gif in any case, else "jpeg" and ".jpg".
void GetOutputFormat(const CString& extension, CString& encoderWord, CString& newExtension);

// The first installed encoder whose MIME type contains the word (case
// sensitive); false when none does.
bool GetEncoderClsid(const CString& encoderWord, CPictureEncoderId& encoder);
