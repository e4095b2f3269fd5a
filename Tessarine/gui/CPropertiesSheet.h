#pragma once

// The properties sheet of one item of the site map: a General page (where and what the item
// is, sizes, result, download time, dates, redirection, attributes) and, for every kind but
// 20, an HTML page (link counts, author, generator, meta data). Nothing on it can be changed.

#include "FilePropertiesTexts.h"
#include "TessarinePch.h"

#include <wx/propdlg.h>

#include <map>
#include <string>

class CMainFrame;

class CPropertiesSheet : public wxPropertySheetDialog {
public:
    CPropertiesSheet(wxWindow* parent, const FilePropertiesTexts& texts);
    // The text shown beside a field's label ("" for a hidden or missing field).
    wxString FieldText(const std::string& label) const;
    bool FieldShown(const std::string& label) const;
    bool HasHtmlPage() const { return GetBookCtrl()->GetPageCount() > 1; }
    wxCheckBox* AttributeBox(int index) const { return m_attributes[index]; }
    // The item's picture at the General page's top left corner.
    wxStaticBitmap* ItemPicture() const { return m_picture; }

private:
    void AddField(wxWindow* page, wxFlexGridSizer* grid, const std::string& label, const std::string& value);

    std::map<std::string, std::pair<wxStaticText*, wxStaticText*>> m_fields;
    wxCheckBox* m_attributes[4] {};
    wxStaticBitmap* m_picture = nullptr;
};

// The picture of the item list's image at the sheet's size (twice the tree's).
wxBitmap PropertiesPicture(int image);

// The properties of the item with the URL (for a folder its folder address), modal.
void ShowItemProperties(CMainFrame& frame, const std::string& url);
// The properties of the document's selected page.
void ShowSelectedPageProperties(CMainFrame& frame);
