#pragma once

// What the File View's and the List View's context menus share for the selected page: the
// Open With submenu (edit, text editor, word processor, a program the user picks) and the
// viewing commands that bring a tab to the front.

#include "TessarinePch.h"

class CMainFrame;
class CTSLDoc;

// The submenu's entries, in order, as offsets from its first command id.
enum OpenWithEntry : int { kOpenEditFile, kOpenTextEditor, kOpenWordProcessor, kOpenWithProgram };
inline constexpr int kOpenWithCount = 4;

// The submenu with the ids firstId to firstId + 3; the two text editors greyed unless asked.
wxMenu* MakeOpenWithMenu(int firstId, bool textEditorsEnabled);
// Opens the selected page's file as the entry says.
void RunOpenWithEntry(CTSLDoc& doc, int entry);
// Brings the tab to the front and has the views follow the selected page.
void ShowSelectedPageInTab(CMainFrame* frame, int tab);
