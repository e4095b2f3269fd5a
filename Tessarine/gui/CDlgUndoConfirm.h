#pragma once

// The question before an undo: the text (the question and what is undone) in a read-only
// box; OK confirms.

#include "TessarinePch.h"

#include <string>

class CDlgUndoConfirm : public wxDialog {
public:
    enum : int { kTemplateId = 330, ID_UNDO_TEXT = 1433 };
    CDlgUndoConfirm(wxWindow* parent, const std::string& text);
};
