#pragma once

// Window ids of the "Scan Parameters" dialog (its template number and its controls).

enum ScanplanDialogId : int {
    IDD_SCANPLAN_DIALOG = 201,
    IDC_SHOW_AT_STARTUP = 254,
    IDC_TIPS_PANE = 255,
    IDC_SET_AS_DEFAULT = 256,
    IDC_SHOW_HIDE_TIPS = 258,
    IDC_START = 261,
};
