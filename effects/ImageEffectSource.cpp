/*
 * Holds the picture an effect chain works on and writes out the result. Save picks PNG or JPEG
 * from the target extension through GetOutputFormat, finds the encoder with GetEncoderClsid and
 * runs CheckRead so that an unreadable source is named. It then writes the file and sorts any
 * failure into system errors and unexpected ones.
 */
#include "effects/ImageEffectSource.h"

#include "core/Exceptions.h"
#include "core/TraceLog.h"

namespace {
// Resource string ids of the error texts.
constexpr unsigned IDS_NO_ENCODER = 168;
constexpr unsigned IDS_SAVE_FAILED = 169;
constexpr int kJpegQuality = 100;
} // namespace

CImageEffectSource::CImageEffectSource() = default;

// m_loadFailure reads m_picture, which is already built because it is declared first; an
// unreadable file still constructs and is reported later by CheckRead.
CImageEffectSource::CImageEffectSource(const CString& path)
    : m_picture(std::make_unique<CPicture>(CPicture::Load(path))), m_sourcePath(path),
      m_loadFailure(m_picture->GetLoadFailure())
{
}

CImageEffectSource::CImageEffectSource(std::unique_ptr<CPicture> picture) : m_picture(std::move(picture)) {}

CImageEffectSource::CImageEffectSource(int width, int height)
    : m_picture(std::make_unique<CPicture>(CPicture::NewBitmap(width, height, kTransparentWhite)))
{
}

void CImageEffectSource::SetImage(std::unique_ptr<CPicture> picture) { m_picture = std::move(picture); }

void CImageEffectSource::Save(const CString& path) const
{
    if (EqualsNoCase(path.str(), m_sourcePath.str())) return;
    const int dot = path.ReverseFind(L'.');
    CString encoderWord;
    CString newExtension;
    // A path without a dot counts as an empty extension and so gives JPEG.
    GetOutputFormat(dot < 0 ? CString() : path.Mid(dot + 1), encoderWord, newExtension);
    CPictureEncoderId encoder;
    // Checked before CheckRead, so a missing encoder is reported even for an unreadable source.
    if (!GetEncoderClsid(encoderWord, encoder)) THROW_UNEXPECTED(CFormattedString(IDS_NO_ENCODER, encoderWord));
    // Reports an unreadable source by its own name before the generic no-picture error below.
    CheckRead();
    if (!m_picture)
    {
        Trace(CString(L"Saving ") + path + L" failed: there is no picture.");
        THROW_UNEXPECTED(CFormattedString(IDS_SAVE_FAILED, path));
    }
    try
    {
        m_picture->Save(path, encoder, encoder == CPictureEncoderId::Jpeg ? kJpegQuality : -1);
    }
    catch (const CExceptionBase& e)
    {
        Trace(CString(L"Saving ") + path + L" failed: " + e.GetWhy());
        // The system refused the file (a full disk, a folder without write
        // permission): no internal failure. It goes on with its number, by
        // which the writer of the site tells the user what to do.
        if (GetSystemErrorOf(e) != 0) throw;
        // Any other failure becomes an unexpected error with its reason appended.
        THROW_UNEXPECTED(CString(CFormattedString(IDS_SAVE_FAILED, path)) + L" " + e.GetWhy());
    }
}

void CImageEffectSource::CheckRead() const
{
    if (!m_loadFailure.IsEmpty()) throw CPicture::ReadFailure(m_sourcePath, m_loadFailure);
}

void GetOutputFormat(const CString& extension, CString& encoderWord, CString& newExtension)
{
    const bool png = EqualsNoCase(extension.str(), L"bmp") || EqualsNoCase(extension.str(), L"png") ||
                     EqualsNoCase(extension.str(), L"gif");
    encoderWord = png ? L"png" : L"jpeg";
    newExtension = png ? L".png" : L".jpg";
}

bool GetEncoderClsid(const CString& encoderWord, CPictureEncoderId& encoder)
{
    for (const CPictureEncoderInfo& info : CPicture::GetEncoders())
    {
        // The first encoder in GetEncoders order whose MIME type contains the word wins, for
        // example "png" in "image/png".
        if (info.mimeType.Find(encoderWord) >= 0)
        {
            encoder = info.id;
            return true;
        }
    }
    return false;
}
