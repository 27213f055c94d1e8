#pragma once
// A decoded picture: what the effects load, transform, draw on and save.
//
// Pixels are sRGB with 8 bits a channel, with or without an alpha channel
// (a picture without one is opaque). A picture may be empty (0 × 0): a file
// that could not be decoded gives one, and drawing or saving it fails.
// Copies are cheap and independent. One thread uses a picture at a time;
// different pictures may be used on different threads.

#include <memory>
#include <thread>
#include <vector>

#include "core/String.h"
#include "platform/PictureTypes.h"

class CFileException;

enum class CPictureEncoderId { Png, Jpeg };

struct CPictureEncoderInfo
{
    CPictureEncoderId id;
    CString mimeType;
};

// Pictures whose header declares more pixels than this are refused before
// any decoding: a few bytes of file could otherwise claim gigabytes.
inline constexpr long long kMaxPicturePixels = 1LL << 28;

class CPicture
{
public:
    // An empty picture.
    CPicture();
    ~CPicture();
    CPicture(const CPicture& other);
    CPicture& operator=(const CPicture& other);
    CPicture(CPicture&& other) noexcept;
    CPicture& operator=(CPicture&& other) noexcept;

    // Reads jpg, png, gif, bmp or pcx, whatever the name says: the format is
    // taken from the file's first bytes. An embedded colour profile is
    // applied; an EXIF orientation is not (the user's rotation is the only
    // one). A file that cannot be read or decoded gives an empty picture.
    // Throws CFileException when the header declares more than
    // kMaxPicturePixels pixels.
    static CPicture Load(const CString& path);
    // Why Load gave this empty picture: the system's reason, the library's,
    // or that the file is no picture. Empty for every other picture.
    const CString& GetLoadFailure() const;
    // "Could not read the picture <path>" with that reason.
    static CFileException ReadFailure(const CString& path, const CString& why);

    // A width × height bitmap of one colour; empty when a side is not positive.
    static CPicture NewBitmap(int width, int height, ARGB color);

    // A width × height picture of the given pixels, row by row from the
    // top left (with alpha); empty when a side is not positive or the
    // count does not match. Small pictures built pixel by pixel (a menu's
    // button strip) cost one step of the picture library this way instead
    // of one for each shape drawn.
    static CPicture FromPixels(int width, int height, const std::vector<ARGB>& pixels);
    // Every pixel, row by row from the top left; empty when the picture is
    // empty or its pixels cannot be computed.
    std::vector<ARGB> GetPixels() const;

    bool IsEmpty() const;
    int GetWidth() const;
    int GetHeight() const;
    // False for an opaque picture.
    bool HasAlpha() const;

    // Whether decoding the picture's file holds all of it in memory at once,
    // whatever size it is made at: a progressive JPEG, an interlaced PNG,
    // and the formats read whole (GIF, BMP, PCX); a plain JPEG or PNG is
    // decoded a strip at a time. False for a picture not read from a file.
    bool IsDecodedWhole() const;

    // False outside the picture or when the pixels cannot be computed.
    bool GetPixel(int x, int y, ARGB& color) const;

    // Turns or flips the picture by a rotate-flip type 0 to 7 (PictureTypes.h);
    // false for another type or an empty picture.
    bool RotateFlip(int type);

    // Decodes the picture now and keeps its pixels: a small picture drawn
    // many times (a button's icon) is then not read from its file again at
    // each drawing. False when the pixels cannot be computed.
    bool KeepInMemory();

    // A new picture of exactly width × height showing this one scaled;
    // empty when this one is empty or a side is not positive.
    CPicture GetThumbnail(int width, int height) const;

    // Writes the picture with all metadata left out; JPEG quality 0 to 100
    // (for PNG the compression level 0 to 9), or -1 for the encoder's
    // default; transparent areas of a JPEG come out
    // as their colour over white. The file appears under its name only when
    // it is complete: it is written under a temporary name in the same folder
    // and then renamed over the target. Throws CFileException with the
    // library's message when the picture is empty or writing fails.
    void Save(const CString& path, CPictureEncoderId encoder, int quality = -1) const;

    // The encoders Save accepts.
    static const std::vector<CPictureEncoderInfo>& GetEncoders();

    // How many threads the library may give to computing one picture (at
    // least 1): when several pictures are made side by side, each needs
    // fewer, and the threads' buffers are what costs memory. Affects every
    // picture computed from then on, on every thread.
    static void SetThreadsPerPicture(int threads);
    static int GetThreadsPerPicture();

    // Starts the picture library on a thread of its own: it loads its
    // format modules as it starts, which the program's first window need
    // not wait for. A start that fails there fails again, and is reported,
    // where the first picture is used. Call it once the environment is as
    // the program needs it: the thread reads it, and what the library writes
    // there is written before the thread starts.
    static std::jthread StartAside();

    struct Data;
    // For the other picture services only.
    Data& GetData() { return *m_data; }
    const Data& GetData() const { return *m_data; }
    explicit CPicture(std::unique_ptr<Data> data);

private:
    static CPicture NotRead(const CString& why);

    std::unique_ptr<Data> m_data;
};
