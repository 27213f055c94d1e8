#include "platform/Picture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/TraceLog.h"
#include "platform/AllocatorMemory.h"
#include "platform/ThreadPriority.h"
#include "platform/VipsPicture.h"

#include <vips/vector.h>

using vips::VImage;
using vips::VError;

namespace {

constexpr unsigned IDS_PICTURE_NOT_READ = 21100;
constexpr unsigned IDS_PICTURE_TOO_LARGE = 21101;
constexpr unsigned IDS_PICTURE_TOO_LARGE_TODO = 21102;
constexpr unsigned IDS_PICTURE_NOT_WRITTEN = 21103;
constexpr unsigned IDS_PICTURE_EMPTY = 21104;
constexpr unsigned IDS_PICTURE_NOT_WRITTEN_TODO = 21105;
constexpr unsigned IDS_PICTURE_UNKNOWN_FORMAT = 21106;
constexpr unsigned IDS_PICTURE_NO_REASON = 21107;
constexpr unsigned IDS_PICTURE_NOT_READ_TODO = 21108;

void CheckDeclaredSize(const CString& path, int width, int height)
{
    if (static_cast<long long>(width) * height <= kMaxPicturePixels) return;
    const CFormattedString why(LoadStringText(IDS_PICTURE_TOO_LARGE), width, height);
    throw CFileException(path, LoadStringText(IDS_PICTURE_NOT_READ), EscapePercent(why),
                         LoadStringText(IDS_PICTURE_TOO_LARGE_TODO));
}

// The file's first bytes; error is the system's error number when the file
// cannot be opened or read, else 0.
std::string ReadFirstBytes(const std::string& file, int& error)
{
    error = 0;
    // Not blocking: a pipe that happens to have a picture's name must not
    // hang the folder scan.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        error = errno;
        return {};
    }
    std::string bytes(kPictureHeaderBytes, '\0');
    size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) error = errno;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(got);
    return bytes;
}

// ImageMagick reads a "format:" prefix and a "[frames]" suffix in a file
// name; naming the coder ourselves leaves it no choice, and an absolute or
// "./" path cannot begin with a prefix of the user's making.
std::string MagickFileName(CPictureFileFormat format, const std::string& file)
{
    const std::string coder = format == CPictureFileFormat::Bmp ? "bmp:" : "pcx:";
    return coder + (file.starts_with('/') ? file : "./" + file);
}

// Shrink-on-load only down to twice the target: the block shrink of the JPEG
// decoder is coarse, and the resampler should do the last part.
int JpegShrinkFor(double factor)
{
    if (factor >= 16) return 8;
    if (factor >= 8) return 4;
    if (factor >= 4) return 2;
    return 1;
}

// Takes over options, as every libvips call does.
VImage OpenFile(const std::string& file, CPictureFileFormat format, vips::VOption* options)
{
    switch (format)
    {
    case CPictureFileFormat::Jpeg: return VImage::jpegload(file.c_str(), options);
    case CPictureFileFormat::Png: return VImage::pngload(file.c_str(), options);
    case CPictureFileFormat::Gif: return VImage::gifload(file.c_str(), options);
    case CPictureFileFormat::Bmp:
    case CPictureFileFormat::Pcx: return VImage::magickload(MagickFileName(format, file).c_str(), options);
    case CPictureFileFormat::Unknown: break;
    }
    delete options;
    throw VError("unknown picture format");
}

// Brings whatever a loader gives (grey, 16 bits, CMYK, a colour profile,
// a palette) to sRGB with 8 bits a channel and 3 or 4 bands.
VImage ToPictureImage(VImage image)
{
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0)
    {
        try
        {
            image = image.icc_transform("srgb", VImage::option()->set("embedded", true)->set("depth", 8));
        }
        catch (const VError& e)
        {
            // A broken profile: the pixels are still worth showing as they are.
            Trace(CString(L"Ignoring the colour profile: ") + TakeVipsMessage(e));
        }
    }
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB) image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    if (image.bands() > 4) image = image.extract_band(0, VImage::option()->set("n", 4));
    return image;
}

VImage ApplyRotateFlip(VImage image, int type)
{
    static constexpr VipsAngle kAngles[] = {VIPS_ANGLE_D0, VIPS_ANGLE_D90, VIPS_ANGLE_D180, VIPS_ANGLE_D270};
    if ((type & 3) != 0) image = image.rot(kAngles[type & 3]);
    if ((type & 4) != 0) image = image.flip(VIPS_DIRECTION_HORIZONTAL);
    return image;
}

// The rotate-flip type of `second` applied after `first`. A type is a turn
// followed by an optional flip, and a flip reverses the sense of every later
// turn, so: flips add up, and the second turn counts backwards after a flip.
int ComposeRotateFlip(int first, int second)
{
    const int firstTurns = first & 3;
    const int secondTurns = second & 3;
    const bool firstFlips = (first & 4) != 0;
    const int turns = (firstTurns + (firstFlips ? 4 - secondTurns : secondTurns)) & 3;
    return turns | ((first ^ second) & 4);
}

CFileException WriteFailure(const CString& path, const CString& why)
{
    return CFileException(path, LoadStringText(IDS_PICTURE_NOT_WRITTEN), EscapePercent(why),
                          LoadStringText(IDS_PICTURE_NOT_WRITTEN_TODO));
}

} // namespace

namespace {

// Where the library's warnings on this thread are gathered while a failed
// call is repeated to learn why it failed; null otherwise.
thread_local std::vector<std::string>* t_vipsWarnings = nullptr;

// libvips says what it noticed in a file it could still read (a damaged
// EXIF block, say) as GLib warnings; they belong in the trace, not on the
// user's terminal. Some decoders say why they could not read a file only
// in a warning.
void TraceVipsMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    Trace(CString(L"libvips: ") + CString::FromUtf8(message ? message : ""));
    if (t_vipsWarnings && message && *message) t_vipsWarnings->push_back(message);
}

} // namespace

namespace {

// The name libvips is started under; it guesses its install folder from it.
constexpr const char* kVipsProgramName = "orvelstrand";

} // namespace

void EnsureVipsStarted()
{
    static std::once_flag once;
    std::call_once(once, [] {
        LimitAllocatorCaches();
        if (VIPS_INIT(kVipsProgramName) != 0) THROW_UNEXPECTED(CString::FromUtf8(vips_error_buffer()));
        // The run-time compiled loops (liborc) free their code without a
        // lock: pictures scaled on several workers at once corrupted the
        // heap now and then (about one first start of 300 galleries in 40
        // crashed). The plain loops are as fast here.
        vips_vector_set_enabled(FALSE);
        vips_cache_set_max(0);
        g_log_set_handler("VIPS",
                          static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                      G_LOG_LEVEL_DEBUG),
                          &TraceVipsMessage, nullptr);
    });
}

namespace {

void* StartOnCallersPriority(VipsImage* out, void* input, void* unused)
{
    // About four fifths of a cover's time is spent here, on the library's
    // threads.
    LowerCurrentThreadToBackground();
    return vips_start_one(out, input, unused);
}

int PassOn(VipsRegion* out, void* sequence, void*, void*, gboolean*)
{
    auto* in = static_cast<VipsRegion*>(sequence);
    if (vips_region_prepare(in, &out->valid) != 0) return -1;
    return vips_region_region(out, in, &out->valid, out->valid.left, out->valid.top);
}

} // namespace

VImage OnCallersPriority(const VImage& image)
{
    if (!IsCurrentThreadLowered()) return image;
    VipsImage* in = image.get_image();
    VipsImage* out = vips_image_new();
    if (vips_image_pipelinev(out, VIPS_DEMAND_STYLE_ANY, in, nullptr) != 0 ||
        vips_image_generate(out, StartOnCallersPriority, PassOn, vips_stop_one, in, nullptr) != 0)
    {
        g_object_unref(out);
        throw VError(vips_error_buffer());
    }
    // The input lives as long as the image made from it.
    g_object_ref(in);
    vips_object_local(out, in);
    return VImage(out);
}

void CPicture::SetThreadsPerPicture(int threads)
{
    EnsureVipsStarted();
    vips_concurrency_set(threads < 1 ? 1 : threads);
}

std::jthread CPicture::StartAside()
{
    // libvips notes the folder it is installed in as VIPSHOME in the
    // environment as it starts. Noted here first, on the caller's thread, so
    // that the start aside only reads it: glibc's getenv is not safe against
    // a setenv on another thread, and the caller's thread reads the
    // environment all the time.
    vips_guess_prefix(kVipsProgramName, "VIPSHOME");
    return std::jthread([] {
        try
        {
            EnsureVipsStarted();
        }
        catch (const CExceptionBase&)
        {
            // Not started: the first picture used starts it again and
            // reports the failure to whoever asked for the picture.
        }
    });
}

int CPicture::GetThreadsPerPicture()
{
    EnsureVipsStarted();
    return vips_concurrency_get();
}

namespace {

std::vector<std::string> SplitLines(const char* text)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char* c = text ? text : ""; *c; ++c)
    {
        if (*c != '\n')
        {
            line += *c;
            continue;
        }
        if (!line.empty()) lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Where decoding happens: files are opened and pictures computed holding
// this shared (CVipsDecoding); a file that failed to open is opened again
// holding it alone, so that nothing else decodes meanwhile and what the
// library's error buffer then holds is that file's alone. Writers go first,
// so that loads that keep coming do not starve a repeat. A thread already
// holding it shared holds it again at no cost, and cannot hold it alone.
class CDecodingLock
{
public:
    static CDecodingLock& Get()
    {
        static CDecodingLock lock;
        return lock;
    }

    void lock_shared()
    {
        if (s_depth++ == 0) pthread_rwlock_rdlock(&m_lock);
    }
    void unlock_shared()
    {
        if (--s_depth == 0) pthread_rwlock_unlock(&m_lock);
    }
    void lock() { pthread_rwlock_wrlock(&m_lock); }
    void unlock() { pthread_rwlock_unlock(&m_lock); }
    static bool HeldHere() { return s_depth > 0; }

private:
    CDecodingLock()
    {
        pthread_rwlockattr_t attributes;
        pthread_rwlockattr_init(&attributes);
        pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&m_lock, &attributes);
        pthread_rwlockattr_destroy(&attributes);
    }

    pthread_rwlock_t m_lock{};
    static thread_local int s_depth;
};

thread_local int CDecodingLock::s_depth = 0;

// libvips keeps one error buffer for the whole process: the failures of
// every thread are added to it, and clearing it clears them all. A failure's
// exception carries the buffer as its own thread copied it right at the
// failing call; from that copy, the lines an earlier failure already
// reported are another failure's and are left out. Every line is taken out
// of the buffer here, under one lock, and kept until a failure reports it,
// so no clearing loses a line that a thread copied too late.
class CVipsMessages
{
public:
    static CVipsMessages& Get()
    {
        static CVipsMessages messages;
        return messages;
    }

    std::string Take(const char* copiedAtFailure)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        DrainLocked();
        const std::vector<std::string> copied = SplitLines(copiedAtFailure);
        std::vector<std::string> own;
        for (const std::string& line : copied)
            if (TakeUnreported(line) || !Contains(m_reported, line)) own.push_back(line);
        // Lines this failure shares with one reported before it: each keeps them.
        if (own.empty()) own = copied;
        // Another thread's clearing took the lines before this one copied
        // them: the lines nobody has reported.
        if (own.empty())
        {
            own.assign(m_unreported.begin(), m_unreported.end());
            m_unreported.clear();
        }
        return ReportLocked(own);
    }

    // Repeats a failed call with the buffer to itself, while nothing else
    // decodes: what it adds then is that call's alone, followed by the
    // warnings the call gave on this thread (some decoders tell why they
    // failed only so). Nothing when the call now passes, or when this thread
    // holds the decoding lock already and cannot repeat it alone.
    std::optional<std::string> Repeat(const std::function<void()>& call)
    {
        if (CDecodingLock::HeldHere()) return std::nullopt;
        const std::lock_guard<CDecodingLock> alone(CDecodingLock::Get());
        std::lock_guard<std::mutex> guard(m_lock);
        DrainLocked();
        std::vector<std::string> warnings;
        t_vipsWarnings = &warnings;
        try
        {
            call();
            t_vipsWarnings = nullptr;
            return std::nullopt;
        }
        catch (const VError&)
        {
            t_vipsWarnings = nullptr;
            char* text = vips_error_buffer_copy();
            std::vector<std::string> own = SplitLines(text);
            g_free(text);
            own.insert(own.end(), warnings.begin(), warnings.end());
            return ReportLocked(own);
        }
    }

private:
    // Lines of failures long past are forgotten.
    static constexpr size_t kKeptLines = 64;

    static bool Contains(const std::deque<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static void Remember(std::deque<std::string>& lines, const std::string& line)
    {
        lines.push_back(line);
        if (lines.size() > kKeptLines) lines.pop_front();
    }
    void DrainLocked()
    {
        char* pending = vips_error_buffer_copy();
        for (const std::string& line : SplitLines(pending)) Remember(m_unreported, line);
        g_free(pending);
    }
    bool TakeUnreported(const std::string& line)
    {
        const auto found = std::find(m_unreported.begin(), m_unreported.end(), line);
        if (found == m_unreported.end()) return false;
        m_unreported.erase(found);
        return true;
    }
    std::string ReportLocked(const std::vector<std::string>& lines)
    {
        std::string message;
        for (const std::string& line : lines)
        {
            Remember(m_reported, line);
            message += (message.empty() ? "" : "\n") + line;
        }
        return message;
    }

    std::mutex m_lock;
    std::deque<std::string> m_unreported;
    std::deque<std::string> m_reported;
};

} // namespace

CVipsDecoding::CVipsDecoding() { CDecodingLock::Get().lock_shared(); }

CVipsDecoding::~CVipsDecoding() { CDecodingLock::Get().unlock_shared(); }

CString TakeVipsMessage(const VError& error)
{
    return CString::FromUtf8(CVipsMessages::Get().Take(error.what()));
}

VImage CPicture::Data::Current() const
{
    return orientation == 0 ? image : ApplyRotateFlip(image, orientation);
}

void CPicture::Data::Settle()
{
    if (IsEmpty()) return;
    image = Current();
    orientation = 0;
    sourcePath.clear();
    sourceFormat = CPictureFileFormat::Unknown;
}

VImage WithAlpha(const VImage& image)
{
    return image.bands() == 4 ? image : image.bandjoin_const({255.0});
}

namespace {

// A copy of bytes in memory, 8 bits a band, in sRGB.
VImage MemoryImage(const unsigned char* bytes, int width, int height, int bands)
{
    VipsImage* copied = vips_image_new_from_memory_copy(
        bytes, static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bands), width, height,
        bands, VIPS_FORMAT_UCHAR);
    if (!copied) throw VError();
    // The colour space is set by the library, not written into its image
    // here: the image's memory may have held another thread's image a
    // moment ago, and the library's allocator hands it over in a way the
    // thread checker cannot see.
    vips_image_init_fields(copied, width, height, bands, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                           VIPS_INTERPRETATION_sRGB, 1.0, 1.0);
    return VImage(copied);
}

} // namespace

VImage SolidImage(int width, int height, ARGB color, bool withAlpha)
{
    std::vector<double> pixel{double(RedOf(color)), double(GreenOf(color)), double(BlueOf(color))};
    if (withAlpha || AlphaOf(color) != 255) pixel.push_back(AlphaOf(color));
    // One pixel of the colour spread over the whole size: a single
    // operation, where building it from a black image takes six, and every
    // operation built takes locks that all the picture workers share.
    const unsigned char bytes[4] = {RedOf(color), GreenOf(color), BlueOf(color), AlphaOf(color)};
    return MemoryImage(bytes, 1, 1, static_cast<int>(pixel.size()))
        .embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_BACKGROUND)->set("background", pixel));
}

VImage ResampleImage(const VImage& image, int width, int height)
{
    if (image.width() == width && image.height() == height) return image;
    const double hscale = double(width) / image.width();
    const double vscale = double(height) / image.height();
    const bool alpha = image.bands() == 4;
    // Without premultiplying, the colour of transparent pixels would bleed
    // into the edges of what is visible.
    VImage out = (alpha ? image.premultiply() : image).resize(hscale, VImage::option()->set("vscale", vscale));
    // Back to 8 bits rounding, not truncating: a constant picture stays constant.
    if (alpha) out = out.unpremultiply().linear(1.0, 0.5);
    if (out.format() != VIPS_FORMAT_UCHAR) out = out.cast(VIPS_FORMAT_UCHAR);
    // The resampler rounds each side on its own; pin the size the caller asked for.
    if (out.width() != width || out.height() != height)
        out = out.embed(0, 0, width, height, VImage::option()->set("extend", VIPS_EXTEND_COPY));
    return out;
}

CPicture::CPicture() : m_data(std::make_unique<Data>()) {}
CPicture::CPicture(std::unique_ptr<Data> data) : m_data(std::move(data)) {}
CPicture::~CPicture() = default;
CPicture::CPicture(const CPicture& other) : m_data(std::make_unique<Data>(*other.m_data)) {}
CPicture& CPicture::operator=(const CPicture& other)
{
    if (this != &other) *m_data = *other.m_data;
    return *this;
}
CPicture::CPicture(CPicture&& other) noexcept : m_data(std::make_unique<Data>())
{
    std::swap(m_data, other.m_data);
}
CPicture& CPicture::operator=(CPicture&& other) noexcept
{
    std::swap(m_data, other.m_data);
    return *this;
}

CPicture CPicture::Load(const CString& path)
{
    EnsureVipsStarted();
    const std::string file = path.ToUtf8();
    int error = 0;
    const CPictureFileHeader header = SniffPictureHeader(ReadFirstBytes(file, error));
    if (header.format == CPictureFileFormat::Unknown)
    {
        const CString why = error != 0 ? CWin32Exception::SystemMessage(static_cast<unsigned>(error))
                                       : LoadStringText(IDS_PICTURE_UNKNOWN_FORMAT);
        Trace(CString(L"Not a picture that can be decoded: ") + path + L": " + why);
        return NotRead(why);
    }
    // The magick loader is handed nothing whose size we have not seen.
    CheckDeclaredSize(path, header.width, header.height);
    auto data = std::make_unique<Data>();
    try
    {
        const CVipsDecoding decoding;
        // Opening reads the header only; the pixels are decoded when drawn.
        VImage image = OpenFile(file, header.format, nullptr);
        CheckDeclaredSize(path, image.width(), image.height());
        data->image = ToPictureImage(image);
        data->sourcePath = file;
        data->sourceFormat = header.format;
    }
    catch (const VError& e)
    {
        // The reason reaches the user: it must be this file's, not that of
        // another picture failing on another thread at the same moment.
        const CString first = TakeVipsMessage(e);
        const std::optional<std::string> own =
            CVipsMessages::Get().Repeat([&] { (void)OpenFile(file, header.format, nullptr); });
        CString why = own ? CString::FromUtf8(*own) : first;
        if (why.IsEmpty()) why = LoadStringText(IDS_PICTURE_NO_REASON);
        Trace(CString(L"Could not decode the picture ") + path + L": " + why);
        return NotRead(why);
    }
    return CPicture(std::move(data));
}

CPicture CPicture::NotRead(const CString& why)
{
    CPicture picture;
    picture.m_data->loadFailure = why;
    return picture;
}

const CString& CPicture::GetLoadFailure() const { return m_data->loadFailure; }

CFileException CPicture::ReadFailure(const CString& path, const CString& why)
{
    return CFileException(path, LoadStringText(IDS_PICTURE_NOT_READ), EscapePercent(why),
                          LoadStringText(IDS_PICTURE_NOT_READ_TODO));
}

CPicture CPicture::NewBitmap(int width, int height, ARGB color)
{
    if (width <= 0 || height <= 0) return CPicture();
    EnsureVipsStarted();
    auto data = std::make_unique<Data>();
    data->image = SolidImage(width, height, color);
    return CPicture(std::move(data));
}

CPicture CPicture::FromPixels(int width, int height, const std::vector<ARGB>& pixels)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return CPicture();
    EnsureVipsStarted();
    std::vector<unsigned char> bytes;
    bytes.reserve(pixels.size() * 4);
    for (const ARGB pixel : pixels)
        bytes.insert(bytes.end(), {RedOf(pixel), GreenOf(pixel), BlueOf(pixel), AlphaOf(pixel)});
    auto data = std::make_unique<Data>();
    try
    {
        // A plain copy of the bytes, which go when this returns: computing
        // the picture would wait for the library's worker threads.
        data->image = MemoryImage(bytes.data(), width, height, 4);
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not make a picture: ") + TakeVipsMessage(e));
        return CPicture();
    }
    return CPicture(std::move(data));
}

std::vector<ARGB> CPicture::GetPixels() const
{
    if (IsEmpty()) return {};
    try
    {
        const CVipsDecoding decoding;
        const VImage image = OnCallersPriority(WithAlpha(m_data->Current())).copy_memory();
        const auto* bytes = static_cast<const unsigned char*>(image.data());
        const size_t size = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
        std::vector<ARGB> pixels;
        pixels.reserve(size);
        for (size_t i = 0; i < size; ++i)
            pixels.push_back(MakeARGB(bytes[i * 4 + 3], bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2]));
        return pixels;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not read a picture's pixels: ") + TakeVipsMessage(e));
        return {};
    }
}

bool CPicture::IsEmpty() const { return m_data->IsEmpty(); }

int CPicture::GetWidth() const
{
    if (IsEmpty()) return 0;
    return (m_data->orientation & 1) ? m_data->image.height() : m_data->image.width();
}

int CPicture::GetHeight() const
{
    if (IsEmpty()) return 0;
    return (m_data->orientation & 1) ? m_data->image.width() : m_data->image.height();
}

bool CPicture::IsDecodedWhole() const
{
    const Data& data = *m_data;
    if (IsEmpty() || data.sourcePath.empty()) return false;
    if (data.sourceFormat != CPictureFileFormat::Jpeg && data.sourceFormat != CPictureFileFormat::Png) return true;
    return data.image.get_typeof("interlaced") != 0 && data.image.get_int("interlaced") != 0;
}

bool CPicture::HasAlpha() const { return !IsEmpty() && m_data->image.bands() == 4; }

bool CPicture::GetPixel(int x, int y, ARGB& color) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
    try
    {
        const std::vector<double> p = m_data->Current().getpoint(x, y);
        const auto channel = [&](size_t i) { return static_cast<uint8_t>(std::lround(p.at(i))); };
        color = MakeARGB(p.size() > 3 ? channel(3) : 255, channel(0), channel(1), channel(2));
        return true;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not read a pixel: ") + TakeVipsMessage(e));
        return false;
    }
}

bool CPicture::RotateFlip(int type)
{
    if (type < 0 || type > 7 || IsEmpty()) return false;
    if (!m_data->sourcePath.empty())
    {
        m_data->orientation = ComposeRotateFlip(m_data->orientation, type);
        return true;
    }
    m_data->image = ApplyRotateFlip(m_data->image, type);
    return true;
}

bool CPicture::KeepInMemory()
{
    if (IsEmpty()) return false;
    try
    {
        m_data->Settle();
        m_data->image = OnCallersPriority(m_data->image).copy_memory();
        return true;
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not decode a picture: ") + TakeVipsMessage(e));
        return false;
    }
}

CPicture CPicture::GetThumbnail(int width, int height) const
{
    if (IsEmpty() || width <= 0 || height <= 0) return CPicture();
    const Data& data = *m_data;
    auto result = std::make_unique<Data>();
    try
    {
        const CVipsDecoding decoding;
        const bool fromFile = !data.sourcePath.empty() && (data.sourceFormat == CPictureFileFormat::Jpeg ||
                                                          data.sourceFormat == CPictureFileFormat::Png);
        // The file's own orientation: the turn comes after the scaling.
        const bool turned = (data.orientation & 1) != 0;
        const int fileWidth = turned ? height : width;
        const int fileHeight = turned ? width : height;
        if (fromFile && fileWidth < data.image.width() && fileHeight < data.image.height())
        {
            // Read once from top to bottom straight into the smaller picture;
            // the result is kept in memory, so later draws may read it in any
            // order without decoding the file again.
            auto options = VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL);
            if (data.sourceFormat == CPictureFileFormat::Jpeg)
            {
                const double factor = std::min(double(data.image.width()) / fileWidth,
                                               double(data.image.height()) / fileHeight);
                options->set("shrink", JpegShrinkFor(factor));
            }
            const VImage small = ToPictureImage(OpenFile(data.sourcePath, data.sourceFormat, options));
            const VImage scaled = OnCallersPriority(ResampleImage(small, fileWidth, fileHeight)).copy_memory();
            result->image = data.orientation == 0 ? scaled : ApplyRotateFlip(scaled, data.orientation);
        }
        else
        {
            result->image = ResampleImage(data.Current(), width, height);
        }
    }
    catch (const VError& e)
    {
        Trace(CString(L"Could not scale a picture: ") + TakeVipsMessage(e));
        return CPicture();
    }
    return CPicture(std::move(result));
}

void CPicture::Save(const CString& path, CPictureEncoderId encoder, int quality) const
{
    if (IsEmpty()) throw WriteFailure(path, LoadStringText(IDS_PICTURE_EMPTY));
    std::string encoded;
    try
    {
        const CVipsDecoding decoding;
        // Computed in memory first: written straight out, a decoding failure
        // in one of the library's worker threads is at times lost, and a
        // damaged picture would be kept for good under its cache name.
        VImage image = OnCallersPriority(m_data->Current()).copy_memory();
        // Stripping drops the EXIF orientation too, so that browsers do not
        // turn a picture a second time, and the colour profile that the
        // pixels were already converted from.
        VipsBlob* blob = nullptr;
        if (encoder == CPictureEncoderId::Jpeg)
        {
            if (image.bands() == 4)
                image = image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
            auto options = VImage::option()->set("strip", true);
            if (quality >= 0) options->set("Q", quality);
            blob = image.jpegsave_buffer(options);
        }
        else
        {
            auto options = VImage::option()->set("strip", true);
            if (quality >= 0) options->set("compression", std::min(quality, 9));
            blob = image.pngsave_buffer(options);
        }
        size_t length = 0;
        const void* bytes = vips_blob_get(blob, &length);
        encoded.assign(static_cast<const char*>(bytes), length);
        vips_area_unref(VIPS_AREA(blob));
    }
    catch (const VError& e)
    {
        throw WriteFailure(path, TakeVipsMessage(e));
    }
    // A file of this name is a cache key: it appears only when complete.
    if (const int error = WriteFileAtomically(path, encoded))
    {
        CFileException failure = WriteFailure(path, CWin32Exception::SystemMessage(static_cast<unsigned>(error)));
        failure.SetSystemError(error);
        throw failure;
    }
}

const std::vector<CPictureEncoderInfo>& CPicture::GetEncoders()
{
    static const std::vector<CPictureEncoderInfo> encoders{{CPictureEncoderId::Png, L"image/png"},
                                                           {CPictureEncoderId::Jpeg, L"image/jpeg"}};
    return encoders;
}
