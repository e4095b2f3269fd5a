/*
 * Shows the proxy settings of the scan parameters and moves them between four text fields and the
 * page logic's record. The copy button lets the proxy logic fetch settings, after which the fields
 * are refilled from the record. The same logic decides the button's caption and whether it can be
 * pressed.
 */
#include "CProxyPage.h"

#include "ListAndRulePageIds.h"
#include "PageMessageBoxes.h"
#include "PageWxText.h"

#include <wx/button.h>

CProxyPage::CProxyPage(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host, CProxyPageLogic& proxy)
    : CScanplanWxPage(parent, logic, host), m_proxy(proxy)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    m_address = AddLabelledField(this, *grid, "&Address:", IDC_PROXY_ADDRESS);
    m_exceptions = AddLabelledField(this, *grid, "&Exceptions:", IDC_PROXY_EXCEPTIONS);
    m_userName = AddLabelledField(this, *grid, "&User name:", IDC_PROXY_USER);
    m_password = AddLabelledField(this, *grid, "Pass&word:", IDC_PASSWORD_FIELD, wxTE_PASSWORD);
    column->Add(grid, wxSizerFlags().Expand().Border());
    m_copy = new wxButton(this, IDC_PROXY_COPY, m_proxy.CopyButtonText());
    column->Add(m_copy, wxSizerFlags().Border());
    column->AddStretchSpacer();
    column->Add(MakeHelpButton(), wxSizerFlags().Right().Border());
    SetSizer(column);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, IDC_PROXY_COPY);
}

// Uses ChangeValue so that filling sends no text events.
void CProxyPage::FillControls()
{
    const TStartupParameters& record = Logic().Record();
    m_address->ChangeValue(FromUtf8Text(record.proxy_address));
    m_exceptions->ChangeValue(FromUtf8Text(record.proxy_exceptions));
    m_userName->ChangeValue(FromUtf8Text(record.proxy_username));
    m_password->ChangeValue(FromUtf8Text(record.proxy_password));
}

void CProxyPage::TakeControls()
{
    TStartupParameters& record = Logic().Record();
    record.proxy_address = m_address->GetValue().utf8_string();
    record.proxy_exceptions = m_exceptions->GetValue().utf8_string();
    record.proxy_username = m_userName->GetValue().utf8_string();
    record.proxy_password = m_password->GetValue().utf8_string();
}

void CProxyPage::UpdateControls()
{
    // Caption and enabled state are asked for again at each update, since both come from the logic
    // and can change. Layout then gives the button room for a caption of another length.
    m_copy->SetLabel(FromUtf8Text(m_proxy.CopyButtonText()));
    m_copy->Enable(m_proxy.CopyEnabled());
    Layout();
}

void CProxyPage::OnCopy()
{
    // Typed text goes into the record first; otherwise the refill below would overwrite it with
    // older values.
    TakeControls();
    const std::vector<SPageMessage> messages = m_proxy.Copy();
    FillControls();
    // Messages come last, so the fields already show the result behind the box.
    ShowPageMessages(*this, messages, Logic().State().applicationName);
}
