/*
 * Translates router flags into wx styles, shows the box modally and maps the wx answer back to a
 * router answer. Unrecognised button sets fall back to a lone OK button, and unrecognised icons
 * add none.
 */
#include "WxMessageBox.h"

#include "framework/MessageBoxRouter.h"

#include <wx/msgdlg.h>

namespace platform::gui {

int ShowWxMessageBox(const std::string& text, const std::string& caption, unsigned flags, wxWindow* parent)
{
    using namespace platform::framework;
    long style = wxCENTRE;
    // The low four bits select the buttons and the next four the icon: 0x44 gives yes/no with the
    // information icon.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        style |= wxOK | wxCANCEL;
        break;
    case MB_YESNOCANCEL:
        style |= wxYES_NO | wxCANCEL;
        break;
    case MB_YESNO:
        style |= wxYES_NO;
        break;
    default:
        style |= wxOK;
        break;
    }
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONWARNING:
        style |= wxICON_WARNING;
        break;
    case MB_ICONINFORMATION:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    switch (wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, parent)) {
    case wxYES:
        return IDYES;
    case wxNO:
        return IDNO;
    case wxCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

}  // namespace platform::gui
