/*
 * Shows the prepared texts of one site map item on a read-only sheet, and holds the functions that
 * open it for a URL or for the selected page. The path runs from the active document's record
 * through MakeFilePropertiesTexts to the constructor, which turns each text into a label and value
 * pair. The pairs are also kept in a map by label, through which the constructor hides rows and
 * the query methods read them back.
 */
#include "CPropertiesSheet.h"

#include "CMainFrame.h"
#include "PageViewImages.h"
#include "TSLDoc.h"
#include "Uri.h"

#include <memory>

// Takes texts that are already formatted and only arranges them. General has to be the first page
// added, because HasHtmlPage judges by whether there is more than one.
CPropertiesSheet::CPropertiesSheet(wxWindow* parent, const FilePropertiesTexts& texts)
    : wxPropertySheetDialog(parent, wxID_ANY, wxString::FromUTF8(PropertiesText(1)))
{
    CreateButtons(wxOK);
    wxBookCtrlBase* book = GetBookCtrl();

    auto* general = new wxPanel(book);
    auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
    // The value column takes the spare width; the label column stays as wide as its longest label.
    grid->AddGrowableCol(1);
    AddField(general, grid, "Name:", texts.name);
    AddField(general, grid, "Location:", texts.location);
    AddField(general, grid, "Type:", texts.kind);
    AddField(general, grid, "Size:", texts.size);
    AddField(general, grid, texts.folderLayout ? texts.contentsLabel : "Total size:", texts.contents);
    AddField(general, grid, "Result:", texts.returnCode);
    AddField(general, grid, "Download time:", texts.downloadTime);
    AddField(general, grid, "Redirected to:", texts.redirection);
    AddField(general, grid, "Created:", texts.created);
    AddField(general, grid, "Modified:", texts.modified);
    // A folder has no result, download time or redirection: their rows go and the rest
    // moves up.
    if (texts.folderLayout)
        for (const char* label : {"Result:", "Download time:", "Redirected to:"}) {
            // Label and value are hidden together, so the two-column grid keeps its pairing. The
            // labels in this loop must match those given to AddField exactly, since indexing the
            // map with an unknown one would create an entry with null pointers.
            grid->Hide(m_fields[label].first);
            grid->Hide(m_fields[label].second);
        }
    auto* attributes = new wxBoxSizer(wxHORIZONTAL);
    const char* const names[] = {"&Read-only", "&Hidden", "&System", "&Archive"};
    for (int bit = 0; bit < 4; ++bit) {
        m_attributes[bit] = new wxCheckBox(general, wxID_ANY, names[bit]);
        m_attributes[bit]->SetValue(texts.attributes[static_cast<std::size_t>(bit)]);
        // The boxes only display the attributes, so they are disabled whatever their state.
        m_attributes[bit]->Enable(false);
        attributes->Add(m_attributes[bit], 0, wxRIGHT, 10);
    }
    m_picture = new wxStaticBitmap(general, wxID_ANY, PropertiesPicture(texts.image));
    auto* generalSizer = new wxBoxSizer(wxVERTICAL);
    generalSizer->Add(m_picture, 0, wxLEFT | wxTOP, 10);
    generalSizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    generalSizer->Add(attributes, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    general->SetSizer(generalSizer);
    book->AddPage(general, "General");

    // Decided by the texts, not by the folder layout, so the two choices are independent here.
    if (texts.hasHtmlPage) {
        auto* html = new wxPanel(book);
        auto* htmlGrid = new wxFlexGridSizer(2, wxSize(12, 6));
        htmlGrid->AddGrowableCol(1);
        AddField(html, htmlGrid, "Links to this page:", texts.inbound);
        AddField(html, htmlGrid, "Links on this page:", texts.outbound);
        AddField(html, htmlGrid, "External links:", texts.external);
        AddField(html, htmlGrid, "Author:", texts.author);
        AddField(html, htmlGrid, "Generator:", texts.generator);
        AddField(html, htmlGrid, "Meta data:", texts.metaData);
        auto* htmlSizer = new wxBoxSizer(wxVERTICAL);
        htmlSizer->Add(htmlGrid, 0, wxEXPAND | wxALL, 10);
        html->SetSizer(htmlSizer);
        book->AddPage(html, "HTML");
    }
    // The layout comes after the last page is added, so that all pages count towards the size. Fit
    // then works with the minimum width of 460; the height of -1 sets no minimum.
    LayoutDialog();
    SetMinSize(wxSize(460, -1));
    Fit();
}

// Adds one row and records it under its label. Labels must be unique across both pages: a second
// field with the same label would be shown, but would replace the first one in the map.
void CPropertiesSheet::AddField(wxWindow* page, wxFlexGridSizer* grid, const std::string& label, const std::string& value)
{
    auto* name = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(label));
    auto* text = new wxStaticText(page, wxID_ANY, wxString::FromUTF8(value));
    grid->Add(name, 0, wxALIGN_TOP);
    grid->Add(text, 1, wxEXPAND);
    m_fields[label] = {name, text};
}

// Finds the row by its exact label, colon included, as in "Size:". An unknown label gives an empty
// string.
wxString CPropertiesSheet::FieldText(const std::string& label) const
{
    const auto field = m_fields.find(label);
    return field == m_fields.end() ? wxString() : field->second.second->GetLabel();
}

// Asks for the value's own shown flag, which does not depend on its page being in front, so a
// field on the HTML page counts as shown while General is selected.
bool CPropertiesSheet::FieldShown(const std::string& label) const
{
    const auto field = m_fields.find(label);
    return field != m_fields.end() && field->second.second->IsShown();
}

// Takes one picture from a freshly made image list, which is freed on return; the bitmap handed
// back is a copy of its own.
wxBitmap PropertiesPicture(int image)
{
    const std::unique_ptr<wxImageList> images(MakePageViewImages());
    // A negative index, or one past the end of the list, falls back to picture 0.
    const int index = image >= 0 && image < images->GetImageCount() ? image : 0;
    wxImage picture = images->GetBitmap(index).ConvertToImage();
    // Both sides come from the width, so a picture 16 pixels wide gives 32 by 32.
    // Nearest-neighbour scaling turns each pixel into a sharp 2 by 2 block instead of blurring it.
    const int side = 2 * picture.GetWidth();
    return wxBitmap(picture.Rescale(side, side, wxIMAGE_QUALITY_NEAREST));
}

// Does nothing without an active document. Otherwise it blocks until the user closes the sheet,
// which lives on the stack for that time.
void ShowItemProperties(CMainFrame& frame, const std::string& url)
{
    CTSLDoc* doc = frame.GetActiveSiteDocument();
    if (!doc)
        return;
    const PageProperties record = doc->GetPropertiesForPath(url);
    // A folder shows its own address (without its final slash); any other item the path
    // of the selected page when that is the item, else its own address.
    std::string item = url;
    if (record.m_bIsDirectory) {
        if (!item.empty() && item.back() == '/')
            item.pop_back();
    } else if (const CUri* page = doc->GetCurrentNode(); page && page->fullOriginal() == url) {
        // Only the shown address changes here; the record was already fetched with the full URL.
        item = std::string(page->original());
    }
    CPropertiesSheet sheet(&frame, MakeFilePropertiesTexts(record, item, doc->GetScanParameters().home_page_type));
    sheet.ShowModal();
}

// Needs both a document and a selected page, and does nothing when either is missing.
void ShowSelectedPageProperties(CMainFrame& frame)
{
    CTSLDoc* doc = frame.GetActiveSiteDocument();
    if (doc && doc->GetCurrentNode())
        ShowItemProperties(frame, doc->GetCurrentNodeUrl());
}
