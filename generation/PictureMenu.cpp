#include "generation/PictureMenu.h"

#include <map>
#include <ostream>

#include "core/Exceptions.h"
#include "core/FileSystem.h"
#include "core/FormattedString.h"
#include "core/TraceLog.h"
#include "generation/CommandGenerators.h"
#include "generation/HtmlText.h"
#include "generation/PictureMenuImages.h"
#include "platform/Picture.h"
#include "platform/PictureCanvas.h"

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

// Draws the strips of one menu; each icon is asked for and decoded once.
class CStripPainter
{
public:
    explicit CStripPainter(CPictureMenuImages& images) : m_images(images) {}

    CPicture Draw(const std::vector<unsigned>& ids)
    {
        const int size = kPictureMenuButtonSize;
        const int count = static_cast<int>(ids.size());
        CPictureCanvas canvas(size * count, size, kStripBackground);
        const int inset = (size - kPictureMenuIconSize) / 2;
        for (int i = 0; i < count; ++i)
        {
            const CButtonBitmap* bitmap = FindButtonBitmap(ids[static_cast<size_t>(i)]);
            if (!bitmap) continue;
            const int x = i * size;
            if (bitmap->highlighted)
            {
                canvas.FillRectangle(kHighlightFill, {x, 0, size, size});
                canvas.DrawRectangle(kHighlightBorder, {x, 0, size - 1, size - 1});
            }
            canvas.DrawPicture(Icon(bitmap->iconName), {x + inset, inset, kPictureMenuIconSize, kPictureMenuIconSize});
        }
        canvas.DrawRectangle(kStripBorder, {0, 0, size * count - 1, size - 1});
        return canvas.TakePicture();
    }

private:
    // The provider's icon, or the drawn shape when it has none or its file
    // cannot be read: a button is never left blank.
    const CPicture& Icon(const CString& iconName)
    {
        const auto known = m_icons.find(iconName);
        if (known != m_icons.end()) return known->second;
        CPicture icon;
        const CString file = m_images.GetIconFile(iconName, kPictureMenuIconSize);
        if (!file.IsEmpty())
        {
            try
            {
                icon = CPicture::Load(file);
            }
            catch (const CExceptionBase& e)
            {
                Trace(CFormattedString(L"Menu icon %s unreadable: %s", file, e.GetWhat()));
            }
        }
        if (icon.IsEmpty()) icon = DrawMenuIconShape(iconName, kPictureMenuIconSize);
        return m_icons.emplace(iconName, std::move(icon)).first->second;
    }

    CPictureMenuImages& m_images;
    std::map<CString, CPicture> m_icons;
};

// folder + "menu_<id>_<id>...png", drawn when no such file exists.
CString MakeStrip(const CString& folder, const std::vector<unsigned>& ids, CStripPainter& painter)
{
    CString path = folder + L"menu";
    for (const unsigned id : ids) path.AppendFormat(L"_%u", id);
    path += L".png";
    if (ids.empty() || FileExists(path)) return path;
    try
    {
        painter.Draw(ids).Save(path, CPictureEncoderId::Png);
    }
    catch (const CExceptionBase& e)
    {
        // A missing strip costs the menu its picture, not the page.
        Trace(CFormattedString(L"Menu strip %s not made: %s", path, e.GetWhat()));
    }
    return path;
}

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
    CStripPainter painter(images);
    m_items.clear();
    std::vector<unsigned> ids;
    for (const CPictureMenuEntry& entry : entries) ids.push_back(entry.command);
    m_stripPath = MakeStrip(imageFolder, ids, painter);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ids[i] = entries[i].highlightedBitmap;
        CPictureMenuItem item;
        item.command = static_cast<int>(entries[i].command);
        item.stripPath = MakeStrip(imageFolder, ids, painter);
        item.tooltip = LoadStringText(entries[i].tooltip);
        m_items.push_back(std::move(item));
        ids[i] = entries[i].command;
    }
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
