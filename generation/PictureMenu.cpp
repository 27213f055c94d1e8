#include "generation/PictureMenu.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <ostream>
#include <string_view>
#include <vector>

#include "core/ContentDigest.h"
#include "core/Exceptions.h"
#include "core/FileContent.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "generation/CommandGenerators.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenuImages.h"
#include "generation/PreviewCache.h"
#include "platform/Picture.h"
#include "platform/PixelPng.h"

namespace {

// The button pictures by number: the theme icon each shows and whether it
// is the highlighted form. Plain pictures carry their command's number.
struct CButtonBitmap
{
    unsigned id;
    const wchar_t* iconName;
    bool highlighted;
};

constexpr CButtonBitmap kButtonBitmaps[] = {
    {277, L"document-edit", false},       {278, L"go-up", false},
    {279, L"view-reveal", false},         {280, L"edit-delete", false},
    {281, L"go-down", false},             {282, L"list-add", false},
    {283, L"edit-select-all", false},     {284, L"insert-link", false},
    {285, L"object-rotate-right", false}, {286, L"object-rotate-left", false},
    {287, L"edit-delete", true},          {288, L"go-down", true},
    {289, L"list-add", true},             {290, L"edit-select-all", true},
    {291, L"insert-link", true},          {292, L"object-rotate-right", true},
    {293, L"object-rotate-left", true},   {294, L"document-edit", true},
    {295, L"go-up", true},                {297, L"go-top", true},
    {298, L"folder-new", false},          {299, L"go-top", false},
    {300, L"folder-new", true},
};

const CButtonBitmap* FindButtonBitmap(unsigned id)
{
    for (const CButtonBitmap& bitmap : kButtonBitmaps)
        if (bitmap.id == id) return &bitmap;
    return nullptr;
}

constexpr ARGB kStripBackground = MakeARGB(240, 250, 250, 250);
constexpr ARGB kStripBorder = MakeARGB(255, 154, 154, 154);
constexpr ARGB kHighlightFill = MakeARGB(255, 207, 226, 251);
constexpr ARGB kHighlightBorder = MakeARGB(255, 53, 132, 228);

// Changing how strips look must change this text.
constexpr std::string_view kStripLook = "strip 28/20 fafafa/240 9a9a9a cfe2fb 3584e4";

// A small picture in memory, colours blended over what is there by their
// alpha as the canvas blends them.
class CPixels
{
public:
    CPixels(int width, int height, ARGB color)
        : m_width(width), m_height(height),
          m_pixels(static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0), color)
    {
    }

    void Fill(ARGB color, int x, int y, int width, int height)
    {
        for (int row = std::max(0, y); row < std::min(m_height, y + height); ++row)
            for (int column = std::max(0, x); column < std::min(m_width, x + width); ++column)
                Blend(column, row, color);
    }
    // The one-pixel border just inside the rectangle.
    void Outline(ARGB color, int x, int y, int width, int height)
    {
        if (width <= 0 || height <= 0) return;
        Fill(color, x, y, width, 1);
        if (height > 1) Fill(color, x, y + height - 1, width, 1);
        Fill(color, x, y + 1, 1, height - 2);
        if (width > 1) Fill(color, x + width - 1, y + 1, 1, height - 2);
    }
    // A side × side picture's pixels with its top left at (x, y); other
    // sizes (a picture that could not be read) draw nothing.
    void Draw(const std::vector<ARGB>& picture, int side, int x, int y)
    {
        if (picture.size() != static_cast<size_t>(side) * static_cast<size_t>(side)) return;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
                if (x + column >= 0 && x + column < m_width && y + row >= 0 && y + row < m_height)
                    Blend(x + column, y + row, picture[static_cast<size_t>(row * side + column)]);
    }
    std::string TakePng() { return EncodePixelsAsPng(m_width, m_height, m_pixels); }

private:
    void Blend(int x, int y, ARGB top)
    {
        ARGB& under = m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
        const double topAlpha = AlphaOf(top) / 255.0;
        if (topAlpha >= 1.0 || AlphaOf(under) == 0)
        {
            if (topAlpha > 0) under = top;
            return;
        }
        if (topAlpha <= 0) return;
        const double underAlpha = AlphaOf(under) / 255.0;
        const double alpha = topAlpha + underAlpha * (1 - topAlpha);
        const auto channel = [&](uint8_t a, uint8_t b) {
            return static_cast<uint8_t>(std::lround((a * topAlpha + b * underAlpha * (1 - topAlpha)) / alpha));
        };
        under = MakeARGB(static_cast<uint8_t>(std::lround(alpha * 255)), channel(RedOf(top), RedOf(under)),
                         channel(GreenOf(top), GreenOf(under)), channel(BlueOf(top), BlueOf(under)));
    }

    int m_width;
    int m_height;
    std::vector<ARGB> m_pixels;
};

// Draws the strips of one menu; each icon is asked for, read and decoded
// once.
class CStripPainter
{
public:
    explicit CStripPainter(CPictureMenuImages& images) : m_images(images) {}

    // What the strip of these buttons is made of: the look, then each
    // button's picture number and its icon file's bytes (or the drawn shape
    // it stands for).
    CString Digest(const std::vector<unsigned>& ids)
    {
        CContentDigest digest;
        digest.Add(kStripLook);
        for (const unsigned id : ids)
        {
            digest.AddNumber(id);
            const CButtonBitmap* bitmap = FindButtonBitmap(id);
            if (bitmap) digest.Add(Icon(bitmap->iconName).bytes);
        }
        return digest.GetText();
    }

    // The strip's PNG file, drawn pixel by pixel and written without the
    // picture library: the strips are drawn on the UI thread, often while
    // the picture workers keep every core busy, and each step through the
    // library would wait for them.
    std::string Draw(const std::vector<unsigned>& ids)
    {
        const int size = kPictureMenuButtonSize;
        const int count = static_cast<int>(ids.size());
        CPixels strip(size * count, size, kStripBackground);
        const int inset = (size - kPictureMenuIconSize) / 2;
        for (int i = 0; i < count; ++i)
        {
            const CButtonBitmap* bitmap = FindButtonBitmap(ids[static_cast<size_t>(i)]);
            if (!bitmap) continue;
            const int x = i * size;
            if (bitmap->highlighted)
            {
                strip.Fill(kHighlightFill, x, 0, size, size);
                strip.Outline(kHighlightBorder, x, 0, size, size);
            }
            strip.Draw(IconPixels(bitmap->iconName), kPictureMenuIconSize, x + inset, inset);
        }
        strip.Outline(kStripBorder, 0, 0, size * count, size);
        return strip.TakePng();
    }

private:
    struct CIcon
    {
        CString file;
        std::string bytes;
        CPicture picture;
        bool decoded = false;
        std::vector<ARGB> pixels;
    };

    // The provider's icon file and its bytes; no file, or one that cannot
    // be read, stands for the drawn shape.
    CIcon& Icon(const CString& iconName)
    {
        const auto known = m_icons.find(iconName);
        if (known != m_icons.end()) return known->second;
        CIcon icon;
        icon.file = m_images.GetIconFile(iconName, kPictureMenuIconSize);
        if (!icon.file.IsEmpty() && ReadFileContent(icon.file, icon.bytes) != 0)
        {
            Trace(CFormattedString(L"Menu icon %s unreadable", icon.file));
            icon.file.Empty();
            icon.bytes.clear();
        }
        if (icon.file.IsEmpty()) icon.bytes = "shape " + iconName.ToUtf8();
        return m_icons.emplace(iconName, std::move(icon)).first->second;
    }

    // The icon's picture, or the drawn shape when it has none or its file
    // cannot be decoded: a button is never left blank.
    const CPicture& Picture(const CString& iconName)
    {
        CIcon& icon = Icon(iconName);
        if (icon.decoded) return icon.picture;
        icon.decoded = true;
        if (!icon.file.IsEmpty())
        {
            try
            {
                // Every strip draws it again.
                icon.picture = CPicture::Load(icon.file);
                if (!icon.picture.KeepInMemory()) icon.picture = CPicture();
            }
            catch (const CExceptionBase& e)
            {
                Trace(CFormattedString(L"Menu icon %s unreadable: %s", icon.file, e.GetWhat()));
            }
        }
        if (icon.picture.IsEmpty()) icon.picture = DrawMenuIconShape(iconName, kPictureMenuIconSize);
        return icon.picture;
    }

    // The icon at the size it is drawn, as pixels; read once a menu.
    const std::vector<ARGB>& IconPixels(const CString& iconName)
    {
        CIcon& icon = Icon(iconName);
        if (icon.pixels.empty())
            icon.pixels = Picture(iconName).GetThumbnail(kPictureMenuIconSize, kPictureMenuIconSize).GetPixels();
        return icon.pixels;
    }

    CPictureMenuImages& m_images;
    std::map<CString, CIcon> m_icons;
};

// The strip's PNG file from the user's cache, drawn there when missing or
// not whole: strips are the same from run to run, and drawing them all took
// a third of a second of the first pages shown. The cache is written
// without waiting for the disk (a strip cut short by a crash is drawn
// again); an unusable cache folder only costs the drawing.
std::string StripContent(const std::vector<unsigned>& ids, CStripPainter& painter)
{
    CString cached;
    try
    {
        cached = MakePrivateCacheSubfolder(L"menus") + painter.Digest(ids) + L".png";
        std::string content;
        if (ReadFileContent(cached, content) == 0 && IsWholePng(content)) return content;
    }
    catch (const CExceptionBase& e)
    {
        Trace(CString(L"Menu strips not cached: ") + e.GetWhat());
        cached.Empty();
    }
    std::string content = painter.Draw(ids);
    if (!cached.IsEmpty())
        if (const int error = WriteFileAtomicallyUnsynced(cached, content))
            Trace(CFormattedString(L"Menu strip %s not cached: %s", cached,
                                   CWin32Exception::SystemMessage(static_cast<unsigned>(error)).GetString()));
    return content;
}

// folder + "menu_<id>_<id>...png", made when no such file exists.
CString MakeStrip(const CString& folder, const std::vector<unsigned>& ids, CStripPainter& painter)
{
    CString path = folder + L"menu";
    for (const unsigned id : ids) path.AppendFormat(L"_%u", id);
    path += L".png";
    if (ids.empty() || FileExists(path)) return path;
    try
    {
        // The menus' folder is the process's own: nothing to keep past a crash.
        if (const int error = WriteFileAtomicallyUnsynced(path, StripContent(ids, painter)))
            Trace(CFormattedString(L"Menu strip %s not made: %s", path,
                                   CWin32Exception::SystemMessage(static_cast<unsigned>(error)).GetString()));
    }
    catch (const CExceptionBase& e)
    {
        // A missing strip costs the menu its picture, not the page.
        Trace(CFormattedString(L"Menu strip %s not made: %s", path, e.GetWhat()));
    }
    return path;
}

// The buttons of each strip of a menu: the plain strip first, then one
// with each button highlighted in turn.
template <typename Visit>
void ForEachStrip(std::span<const CPictureMenuEntry> entries, Visit visit)
{
    std::vector<unsigned> ids;
    for (const CPictureMenuEntry& entry : entries) ids.push_back(entry.command);
    visit(ids, entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ids[i] = entries[i].highlightedBitmap;
        visit(ids, i);
        ids[i] = entries[i].command;
    }
}

// Icon files asked for beforehand, for a thread that may not ask the
// provider itself.
class CResolvedMenuImages : public CPictureMenuImages
{
public:
    explicit CResolvedMenuImages(std::map<CString, CString> files) : m_files(std::move(files)) {}

    CString GetIconFile(const CString& iconName, int) override
    {
        const auto found = m_files.find(iconName);
        return found == m_files.end() ? CString() : found->second;
    }

private:
    std::map<CString, CString> m_files;
};

std::mutex g_preparedMutex;
std::shared_future<void> g_prepared;

void WriteAttribute(std::ostream& out, std::string text)
{
    EscapeHtmlAttribute(text);
    out << text;
}

} // namespace

void CPictureMenu::Create(const CString& imageFolder, std::span<const CPictureMenuEntry> entries)
{
    Create(imageFolder, entries, GetPictureMenuImages());
}

void CPictureMenu::Create(const CString& imageFolder, std::span<const CPictureMenuEntry> entries,
                          CPictureMenuImages& images)
{
    WaitForPreparedMenuStrips();
    CStripPainter painter(images);
    m_items.clear();
    ForEachStrip(entries, [&](const std::vector<unsigned>& ids, size_t highlighted) {
        const CString path = MakeStrip(imageFolder, ids, painter);
        if (highlighted == entries.size())
        {
            m_stripPath = path;
            return;
        }
        CPictureMenuItem item;
        item.command = static_cast<int>(entries[highlighted].command);
        item.stripPath = path;
        item.tooltip = LoadStringText(entries[highlighted].tooltip);
        m_items.push_back(std::move(item));
    });
}

CString CPictureMenu::CreateStripBitmap(const CString& folder, const std::vector<unsigned>& ids,
                                        CPictureMenuImages& images)
{
    CStripPainter painter(images);
    return MakeStrip(folder, ids, painter);
}

void CPictureMenu::Write(std::ostream& out, const char* elementId,
                         const CPictureMenuCommandGenerator& generator) const
{
    out << "<span class=\"orv-menu\" id=\"";
    WriteAttribute(out, MenuId(elementId));
    out << "\">";
    WriteMenuImage(out, elementId, 0, m_stripPath, nullptr, nullptr);
    int index = 1;
    for (const CPictureMenuItem& item : m_items)
    {
        std::string command;
        generator.WriteCommand(item.command, elementId, command);
        WriteMenuImage(out, elementId, index++, item.stripPath, &item.tooltip, &command);
    }
    out << "</span>";
}

void CPictureMenu::WriteTrigger(std::ostream& out, const char* elementId)
{
    out << " data-orv-menu=\"";
    WriteAttribute(out, MenuId(elementId));
    out << "\"";
}

void CPictureMenu::WriteMenuImage(std::ostream& out, const char* elementId, int index, const CString& imagePath,
                                  const CString* alt, const std::string* command)
{
    out << "<img id=\"";
    WriteAttribute(out, MenuId(elementId) + "_" + std::to_string(index));
    out << "\" src=\"";
    out << LocalFileAddress(imagePath);
    out << "\" style=\"position:absolute;display:none;z-index:1000";
    const bool clickable = command && !command->empty();
    if (clickable) out << ";cursor:pointer";
    out << "\"";
    if (clickable) out << " onclick=\"window.external." << *command << ";\"";
    if (alt)
    {
        std::string text = alt->ToUtf8();
        EscapeHtmlAttribute(text);
        out << " alt=\"" << text << "\" title=\"" << text << "\"";
    }
    out << ">";
}

std::string CPictureMenu::MenuId(const char* elementId)
{
    return std::string(elementId ? elementId : "") + "_menu";
}

void PrepareMenuStrips(const CPictureMenuTables& menus, CPictureMenuImages& images)
{
    std::map<CString, CString> files;
    for (const std::span<const CPictureMenuEntry> menu : menus)
        ForEachStrip(menu, [&](const std::vector<unsigned>& ids, size_t) {
            for (const unsigned id : ids)
                if (const CButtonBitmap* bitmap = FindButtonBitmap(id); bitmap && !files.contains(bitmap->iconName))
                    files.emplace(bitmap->iconName, images.GetIconFile(bitmap->iconName, kPictureMenuIconSize));
        });
    WaitForPreparedMenuStrips();
    const std::lock_guard lock(g_preparedMutex);
    g_prepared = std::async(std::launch::async, [menus, files = std::move(files)]() mutable {
                     CResolvedMenuImages icons(std::move(files));
                     CStripPainter painter(icons);
                     for (const std::span<const CPictureMenuEntry> menu : menus)
                         ForEachStrip(menu, [&](const std::vector<unsigned>& ids, size_t) {
                             try
                             {
                                 StripContent(ids, painter);
                             }
                             catch (const CExceptionBase& e)
                             {
                                 // Its menu draws it again when it is shown.
                                 Trace(CString(L"Menu strip not drawn ahead: ") + e.GetWhat());
                             }
                         });
                 }).share();
}

void WaitForPreparedMenuStrips()
{
    std::shared_future<void> prepared;
    {
        const std::lock_guard lock(g_preparedMutex);
        prepared = g_prepared;
    }
    if (prepared.valid()) prepared.wait();
}
