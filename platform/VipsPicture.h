#pragma once
// The libvips side of the picture services, shared by their .cpp files and
// their tests, included nowhere else.

#include <vips/vips8>

#include <string>

#include "platform/Picture.h"
#include "platform/PictureFileFormat.h"

// Starts libvips once per process, with its operation cache off: a file
// rewritten under the same name must be decoded again, not served from a
// cache keyed by its name.
void EnsureVipsStarted();

// The image, computed below the UI thread when the calling thread is
// lowered (LowerCurrentThreadToBackground): the library computes on a pool
// of threads of its own, which a thread at the normal priority may have
// started, and each thread of the pool that computes a part of it is
// lowered for good. Otherwise the image itself.
vips::VImage OnCallersPriority(const vips::VImage& image);

// The library's message of a failed call, as its own thread copied it at
// the failing call, without the lines of other threads' failures reported
// before it (empty when the library gave none). Clears the library's error
// buffer, which would otherwise carry this text into the next failure.
CString TakeVipsMessage(const vips::VError& error);

// Held over a piece of work that may decode a file or fail in the library
// (shared with other such work), so that a load that failed can be repeated
// while nothing else adds to the library's one error buffer: that load then
// reports its own reason alone. A thread may hold it more than once.
class CVipsDecoding
{
public:
    CVipsDecoding();
    ~CVipsDecoding();
    CVipsDecoding(const CVipsDecoding&) = delete;
    CVipsDecoding& operator=(const CVipsDecoding&) = delete;
};

struct CPicture::Data
{
    // sRGB, 8 bits a channel, 3 bands (opaque) or 4 (with alpha); null when
    // the picture is empty.
    vips::VImage image;
    // While the picture is still the untouched content of a file, sourcePath
    // names it and orientation is the rotate-flip type not yet applied to
    // image: scaling down then decodes the file again at a reduced size
    // instead of resampling the full decode (JPEG shrink-on-load).
    std::string sourcePath;
    CPictureFileFormat sourceFormat = CPictureFileFormat::Unknown;
    int orientation = 0;
    // Why Load gave an empty picture.
    CString loadFailure;

    bool IsEmpty() const { return image.is_null(); }
    // The picture with its pending orientation applied.
    vips::VImage Current() const;
    // Makes image the picture itself, before it is changed in place.
    void Settle();
};

// An opaque alpha band added to a picture that has none.
vips::VImage WithAlpha(const vips::VImage& image);
// width × height of one colour; 3 bands when opaque unless withAlpha.
vips::VImage SolidImage(int width, int height, ARGB color, bool withAlpha = false);
// Exactly width × height, resampled with alpha premultiplied.
vips::VImage ResampleImage(const vips::VImage& image, int width, int height);
