#pragma once
// The script calls behind the buttons of the preview menus. A menu asks its
// command generator for the call of each button and writes it, after
// "window.external.", into the button's onclick attribute; the names and
// argument orders are those the views' script objects accept.
//
// Every text and element id a generator puts into a call is escaped for a
// JavaScript string inside a double-quoted attribute, and elements are
// reached through document.getElementById with the id quoted, so that ids
// with "-", "." or a leading digit and texts with quotes, "&", "<" or line
// breaks keep the call intact. What a generator appends is therefore ready
// for the attribute as it stands.

#include <optional>
#include <string>

// Command numbers of the menu buttons; each is also the number of the
// button's picture (PictureMenu.h).
enum : int
{
    kCommandEditText = 277,
    kCommandMoveImageUp = 278,
    kCommandChangeVisibility = 279,
    kCommandDeleteImage = 280,
    kCommandMoveImageDown = 281,
    kCommandAddImage = 282,
    kCommandAddAllImages = 283,
    kCommandEditReference = 284,
    kCommandRotateImageRight = 285,
    kCommandRotateImageLeft = 286,
    kCommandAddChildGallery = 298,
    kCommandAddParentGallery = 299,
};

class CPictureMenuCommandGenerator
{
public:
    virtual ~CPictureMenuCommandGenerator() = default;

    // Appends to out the call of command for the element elementId (UTF-8),
    // without "window.external."; appends nothing for a command the
    // generator does not know.
    virtual void WriteCommand(int command, const char* elementId, std::string& out) const = 0;

protected:
    CPictureMenuCommandGenerator() = default;
    CPictureMenuCommandGenerator(const CPictureMenuCommandGenerator&) = default;
    CPictureMenuCommandGenerator& operator=(const CPictureMenuCommandGenerator&) = default;
};

// text as a quoted script string for an event attribute: 'text', escaped.
std::string QuotedScriptArgument(const char* text);
// The script expression that finds the element of that id:
// document.getElementById('id'), the id escaped.
std::string ScriptElementById(const char* id);

// The pages view's calls. The three texts are those of the menu (a text
// span's name and property; a link's name and its two property references);
// a text not given is passed as ''.
//
//   EditText        ('second','first',document.getElementById('id').innerHTML,event.screenX,event.screenY,multiline)
//   ChangeVisibility('first')
//   EditReference   ('first','second','third')
//   any other known command ('id')
class CPreviewCommandGenerator : public CPictureMenuCommandGenerator
{
public:
    CPreviewCommandGenerator(const char* first, const char* second, const char* third, bool multiline);

    void WriteCommand(int command, const char* elementId, std::string& out) const override;

private:
    std::optional<std::string> m_first;
    std::optional<std::string> m_second;
    std::optional<std::string> m_third;
    bool m_multiline;
};

// The folder view's calls: AddImage('id');hideObject('id_row') hides the
// picture's row once it is added; AddAllImages().
class CFolderViewCommandGenerator : public CPictureMenuCommandGenerator
{
public:
    void WriteCommand(int command, const char* elementId, std::string& out) const override;
};
