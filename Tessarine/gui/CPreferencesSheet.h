#pragma once

// The "Preferences" sheet: the General, Report Options, External programs, Messages and
// Lotus pages over the values of PreferenceValues.h. It opens on the page of the index
// given; at OK only the pages the user visited are saved, in their order, and a program
// path or mail server field the External programs page refuses keeps the sheet open on that
// page with the field focused.

#include "PreferenceValues.h"
#include "TessarinePch.h"

#include <wx/propdlg.h>

class CMainFrame;
class CTSLDoc;

class CPreferencesSheet : public wxPropertySheetDialog {
public:
    enum Page : int { kGeneral = 0, kReportOptions = 1, kPrograms = 2, kMessages = 3, kLotus = 4, kPageCount = 5 };
    // Page templates and the controls of the pages.
    enum : int {
        IDD_GENERAL = 318,
        IDD_REPORT_OPTIONS = 115,
        IDD_PROGRAMS = 165,
        IDD_MESSAGES = 288,
        IDD_LOTUS = 298,
        IDC_SHOW_WELCOME = 1224,
        IDC_INTEGRATED_BROWSER = 1260,
        IDC_INTEGRATED_BROWSER_REPORTS = 1263,
        IDC_TEMPLATE_FOLDER = 1010,
        IDC_IMAGES_FOLDER = 1011,
        IDC_REPORT_PATH = 1012,
        IDC_SETTINGS_STYLE_SHEET = 1045,
        IDC_PROPERTIES_STYLE_SHEET = 1048,
        IDC_DEFAULT_HTML_EDITOR = 1380,
        IDC_HTML_EDITOR = 1385,
        IDC_BROWSE_HTML_EDITOR = 1377,
        IDC_DEFAULT_IMAGE_EDITOR = 1381,
        IDC_IMAGE_EDITOR = 1386,
        IDC_BROWSE_IMAGE_EDITOR = 1378,
        IDC_USE_MAIL_FORMS = 1383,
        IDC_USE_MAIL_PROGRAM = 1384,
        IDC_MAIL_PROGRAM = 1387,
        IDC_BROWSE_MAIL_PROGRAM = 1379,
        IDC_STOP_WARNING = 1389,
        IDC_STOP_REPORT_WARNING = 1390,
        IDC_STOP_QUINTOR_WARNING = 1392,
        IDC_ACTIVE_LINK_WARNING = 1393,
        IDC_QUINTOR_TIP = 1394,
        // Mail straight to an SMTP server: the third mail choice of the External programs page.
        IDC_USE_SMTP = 1450,
        IDC_SMTP_SERVER = 1451,
        IDC_MAIL_SENDER = 1452,
        IDC_MAIL_RECIPIENT = 1453,
        IDC_SMTP_USER = 1454,
        IDC_SMTP_PASSWORD = 1455,
    };
    // The Lotus page's boxes, bit 0 to bit 8.
    static const int kLotusBoxIds[LotusPreferences::kBoxes];

    CPreferencesSheet(CMainFrame* frame, CTSLDoc* doc, int firstPage);

    // Saves the visited pages in order; false (the sheet stays, on the refusing page) when
    // one refused.
    bool SaveVisitedPages();
    bool Visited(int page) const { return m_visited[page]; }

private:
    wxPanel* AddPage(int id, const char* title);
    wxCheckBox* AddCheck(wxPanel* page, wxSizer* sizer, int id, const char* text);
    wxTextCtrl* AddField(wxPanel* page, wxSizer* sizer, int id, const char* label, int browseId = wxID_NONE);
    void BuildPages();
    void ShowValues();
    void ReadValues();
    void EnableProgramFields();
    void BrowseProgram(int fieldId);

    CMainFrame* m_frame;
    CTSLDoc* m_doc;
    bool m_visited[kPageCount] {};
    GeneralPreferences m_general;
    ReportOptionValues m_report;
    ProgramPreferences m_programs;
    MessagePreferences m_messages;
    LotusPreferences m_lotus;
};
