#pragma once

// What the monitor's window tests share (MonitorWindow_test.cpp holds them): whether the
// private display is up, pictures of screen areas, and the event sheet's controls worked as
// the user works them.

#include <string>

class CPellorSheet;
class wxChoice;
class wxRect;

// False, with the reason, when the display, tray or toolkit did not start.
bool MonitorDisplayReady(std::string& why);
// Keeps a picture of the screen area under the test artifacts' "monitor" folder.
bool SaveAreaShot(const wxRect& rect, const std::string& name);
// Clicks one of the sheet's buttons as the user would; the click is handled before it returns.
void Click(CPellorSheet& sheet, int id);
// Chooses an entry of a choice as the user does: the choice's event follows.
void Choose(wxChoice* choice, int selection);
