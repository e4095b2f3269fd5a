#pragma once

// Control ids of the Report Editor and the Custom Reports dialog (their OK and Cancel
// buttons are wxID_OK and wxID_CANCEL).

enum ReportDialogId : int {
    IDD_REPORT_EDITOR = 11067,
    IDC_AVAILABLE_FIELDS = 11068,
    IDD_CUSTOM_REPORTS = 11073,
    IDC_SELECTED_FIELDS = 11075,
    IDC_FIELD_UP = 11076,
    IDC_FIELD_DOWN = 11077,
    IDC_MOVE_FIELDS = 11088,
    IDC_REPORT_NAME = 11089,
    IDC_REPORT_DESCRIPTION = 11090,
    IDC_BASE_REPORT = 11091,
    IDC_RESET_DEFAULTS = 11092,
    IDC_CUSTOM_REPORT_LIST = 11094,
    IDC_NEW_REPORT = 11095,
    IDC_EDIT_REPORT = 11096,
    IDC_REMOVE_REPORT = 11097,
    IDC_ALSO_HTML = 11098,
    IDC_REPORT_HELP = 11245,
    IDC_META_TAG = 11407,
    IDC_ADD_META_TAG = 11408,
    IDC_REMOVE_META_TAG = 11410,
};

// The sections of the help pages that "&Help" opens.
inline constexpr const char* kReportEditorHelpSection = "report-editor";
inline constexpr const char* kCustomReportsHelpSection = "custom-reports";
