#pragma once
// The small editing dialogs: each shows its logic object (views/
// DlgEditingLogic.h) when it is made and writes the controls back into it in
// TransferDataFromWindow, which the OK button runs (wx's own OK handling:
// Validate, TransferDataFromWindow, EndModal). Cancel leaves the logic object
// as it was. Open them with ShowModal; the logic object must outlive the
// dialog.

// wx
#include <wx/dialog.h>

// Ours
#include "views/DlgEditingLogic.h"

class wxButton;
class wxCheckListBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// A link's address and text.
class CDlgEditHref : public wxDialog
{
public:
    CDlgEditHref(wxWindow* parent, CDlgEditHrefLogic& logic);
    bool TransferDataFromWindow() override;

    wxTextCtrl* GetUrlCtrl() const { return m_url; }
    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    CDlgEditHrefLogic& m_logic;
    wxTextCtrl* m_url;
    wxTextCtrl* m_text;
};

// A page text, on one line or on many.
class CDlgEditTextProperty : public wxDialog
{
public:
    CDlgEditTextProperty(wxWindow* parent, CDlgEditTextPropertyLogic& logic);
    bool TransferDataFromWindow() override;

    wxTextCtrl* GetTextCtrl() const { return m_text; }

private:
    CDlgEditTextPropertyLogic& m_logic;
    wxTextCtrl* m_text;
};

// The name and folder of a new project file.
class CDlgNewGallery : public wxDialog
{
public:
    CDlgNewGallery(wxWindow* parent, CDlgNewGalleryLogic& logic);
    // False, with the reason under the name field, for a name taken already.
    bool TransferDataFromWindow() override;

    wxTextCtrl* GetNameCtrl() const { return m_name; }
    wxStaticText* GetMessage() const { return m_message; }

private:
    void OnNameChanged();
    void OnBrowse();

    CDlgNewGalleryLogic& m_logic;
    wxTextCtrl* m_name;
    wxTextCtrl* m_folder;
    wxStaticText* m_message;
    wxButton* m_ok;
};

// Which page elements are visible.
class CDlgVisibility : public wxDialog
{
public:
    CDlgVisibility(wxWindow* parent, CDlgVisibilityLogic& logic);
    bool TransferDataFromWindow() override;

    wxCheckListBox* GetList() const { return m_list; }
    // The "Check all" button's work.
    void CheckAll();

private:
    CDlgVisibilityLogic& m_logic;
    wxCheckListBox* m_list;
};

// The HTML of a page's advertisement blocks.
class CDlgAdvertisements : public wxDialog
{
public:
    CDlgAdvertisements(wxWindow* parent, CDlgAdvertisementsLogic& logic);
    bool TransferDataFromWindow() override;

    wxChoice* GetSections() const { return m_sections; }
    wxTextCtrl* GetHtmlCtrl() const { return m_html; }
    // A new choice in the section list.
    void OnSectionChosen();

private:
    CDlgAdvertisementsLogic& m_logic;
    wxChoice* m_sections;
    wxTextCtrl* m_html;
};

// The program's name and version.
class CDlgAbout : public wxDialog
{
public:
    explicit CDlgAbout(wxWindow* parent);

    wxStaticText* GetVersionLine() const { return m_version; }

private:
    wxStaticText* m_version;
};
