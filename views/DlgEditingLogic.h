#pragma once
// What the small editing dialogs show, check and give back, without any
// window: a link's address and text, a page text, the name of a new project
// file, the visibility of page elements, the advertisement blocks of a page
// and the about box's version line.
//
// Each logic object is made by the code that opens its dialog, with a copy of
// the data; the wx dialog (app/) fills its controls from it when it opens and
// hands the controls' texts to Accept on OK. Cancel never calls Accept, so the
// caller's data stays as it was. None of them keeps state between openings.

#include <functional>
#include <utility>
#include <vector>

#include "core/String.h"
#include "gallery/Gallery.h"

// A hypertext reference: its address and the text (or alt text) shown.
class CDlgEditHrefLogic
{
public:
    static constexpr int kMaxChars = 512;

    CDlgEditHrefLogic(const CString& caption, const CString& url, const CString& text);

    const CString& GetCaption() const { return m_caption; }
    const CString& GetUrl() const { return m_url; }
    const CString& GetText() const { return m_text; }

    // OK: both texts as typed, each cut to kMaxChars characters.
    void Accept(const CString& url, const CString& text);

private:
    CString m_url;
    CString m_text;
    CString m_caption;
};

// A page text. Pages keep line breaks as "</br>"; the multi-line edit shows
// them as CR LF pairs and gives them back as "</br>". A single-line text is
// shown as it is.
class CDlgEditTextPropertyLogic
{
public:
    static constexpr int kMultiLineMaxChars = 16192;
    static constexpr int kSingleLineMaxChars = 1024;

    CDlgEditTextPropertyLogic(const CString& caption, const CString& text, bool showNote, bool multiLine);

    const CString& GetCaption() const { return m_caption; }
    bool IsMultiLine() const { return m_multiLine; }
    // The most characters the edit takes.
    int GetMaxChars() const { return m_multiLine ? kMultiLineMaxChars : kSingleLineMaxChars; }
    // Whether the note under the edit is shown, and its text: a gallery-wide
    // text changes on every page of the gallery. The multi-line dialog's
    // note is empty.
    bool IsNoteShown() const { return m_showNote; }
    CString GetNoteText() const;
    // What the edit shows: "</br>" as CR LF in the multi-line dialog.
    CString GetEditText() const;
    // The text the dialog gives back: the stored text, "</br>" for line breaks.
    const CString& GetText() const { return m_text; }

    // OK: the edit's text, cut to kMultiLineMaxChars, with every CR LF pair
    // written as "</br>"; a lone CR or LF stays.
    void Accept(const CString& editText);

    // "</br>" -> CR LF and back (CR LF -> "</br>", lone CR or LF kept).
    static CString BreaksToLines(const CString& text);
    static CString LinesToBreaks(const CString& text);

private:
    CString m_caption;
    CString m_text;
    bool m_showNote;
    bool m_multiLine;
};

// The name and folder of a new project file, proposed from the open one so
// that no existing file is named.
class CDlgNewGalleryLogic
{
public:
    static constexpr int kMaxNameChars = 255;
    // Whether a file exists at a path; the file system's own test by default.
    using FileExistsFn = std::function<bool(const CString&)>;

    // folder = the current path's folder, extension = its text from the last
    // "." (with the dot), name = its base name without trailing digits
    // ("My Orvelstrand" for an empty one), numbered 1, 2, ... while a file of
    // that name exists.
    explicit CDlgNewGalleryLogic(const CString& currentPath, FileExistsFn fileExists = {});

    const CString& GetName() const { return m_name; }
    const CString& GetFolder() const { return m_folder; }
    const CString& GetExtension() const { return m_extension; }
    // folder + "/" + name + extension.
    CString GetPath() const;

    // The name as typed (cut to kMaxNameChars) without any of the characters
    // ~ ! # $ % ^ & * \ / ' ? < > + = | and the double quote.
    static CString CleanName(const CString& typed);
    // Every change of the name field: keeps the cleaned name; true when the
    // field must show it instead of what was typed.
    bool OnNameChanged(const CString& typed);
    // OK is possible exactly while the cleaned name is not empty.
    bool CanAccept() const { return !m_name.IsEmpty(); }
    // The folder browser's choice.
    void SetFolder(const CString& folder) { m_folder = folder; }

    // OK: false, with the message for the name field, when a file of that
    // name exists already (the dialog stays open); true otherwise.
    bool Accept(const CString& typedName, CString& message);

private:
    CString PathFor(const CString& name) const;

    FileExistsFn m_fileExists;
    CString m_folder;
    CString m_name;
    CString m_extension;
};

// Which named elements of the page shown are visible.
class CDlgVisibilityLogic
{
public:
    using Elements = CGallery::ElementVisibility;

    explicit CDlgVisibilityLogic(Elements elements) : m_elements(std::move(elements)) {}

    // The list's items: every element with its check, sorted by name
    // ignoring case.
    std::vector<std::pair<CString, bool>> GetItems() const;
    // OK: each item's check is stored under its name; an item with an empty
    // name (its text could not be read) is skipped.
    void Accept(const std::vector<std::pair<CString, bool>>& items);
    // The map with the user's choices; the caller reads it after OK only.
    const Elements& GetElements() const { return m_elements; }

private:
    Elements m_elements;
};

// The HTML of the advertisement blocks of one template page. Works on a copy;
// OK replaces the caller's map with it.
class CDlgAdvertisementsLogic
{
public:
    using Blocks = CGallery::Advertisements;

    // The caller's map must outlive the logic object.
    explicit CDlgAdvertisementsLogic(Blocks& callers);

    // The section names in map order.
    std::vector<CString> GetSectionNames() const;
    // False when the page has no blocks: only Cancel is possible.
    bool IsEnabled() const { return !m_working.empty(); }
    const CString& GetCurrentSection() const { return m_current; }
    // Shows a section: it becomes current; returns its HTML (an empty entry
    // is made for a missing name).
    const CString& ShowSection(const CString& name);
    // A new choice in the list: the edit's text is kept under the current
    // section, then the chosen one is shown.
    const CString& SelectSection(const CString& name, const CString& editText);
    // OK: the edit's text is kept under the current section and the caller's
    // map becomes the working map.
    void Accept(const CString& editText);

private:
    Blocks m_working;
    Blocks* m_callers;
    CString m_current;
};

// The about box's version line.
class CDlgAboutLogic
{
public:
    static constexpr int kMajorVersion = 2;
    static constexpr int kMinorVersion = 0;
    static constexpr int kBuildNumber = 122;

    // "Orvelstrand 2.0 build 122."
    static CString GetVersionLine();
};
