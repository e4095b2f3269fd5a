/*
 * Lays out the question with a warning picture, the message from MessageOf and the two buttons,
 * then fits the window to its contents, centres it on the parent and rings the bell.
 */
#include "CSmtpServerDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

std::string CSmtpServerDialog::MessageOf(const std::string& server)
{
    return "VARLO Pellorin  was unable to connect to the SMTP server \"" + server +
           "\". The server may be invalid or unavailable at this time.\nIf you are using dial-up networking to "
           "connect to the Internet, make sure your connection is up.";
}

CSmtpServerDialog::CSmtpServerDialog(wxWindow* parent, const std::string& server)
    : wxDialog(parent, kId, "SMTP Server")
{
    auto* message = new wxStaticText(this, kMessageId, wxString::FromUTF8(MessageOf(server)));
    // Wrap puts line breaks into the label itself, so the label read back later can differ from
    // MessageOf. It has to come before the fit, which measures the wrapped text.
    message->Wrap(420);
    auto* text = new wxBoxSizer(wxVERTICAL);
    text->Add(message, 0, wxBOTTOM, 10);
    text->Add(new wxStaticText(this, wxID_ANY,
                               "Click OK if you want to enter another name or select another sending method. "));
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(new wxStaticBitmap(this, 5536, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
              wxRIGHT, 12);
    body->Add(text, 1);
    // Ignore is the dialog's cancel button, so that Escape and the close box keep the server.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Ignore"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(body, 1, wxEXPAND | wxALL, 12);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(sizer);
    // Centring uses the final size, so it follows the fit.
    CentreOnParent();
    wxBell();
}
