#pragma once

// The question before an undo: the text (the question and what is undone) in a read-only
// box; OK confirms. Files changed after the operation are listed below it with the choice
// to keep them as they are (the default) or to undo them too, losing their later changes.

#include "TessarinePch.h"
#include "UndoQuestion.h"

class CDlgUndoConfirm : public wxDialog {
public:
    enum : int {
        kTemplateId = 330,
        ID_UNDO_TEXT = 1433,
        ID_CHANGED_FILES = 1434,
        ID_KEEP_CHANGED = 1435,
        ID_UNDO_CHANGED = 1436,
    };
    // The choice goes into the question when the dialog ends with OK.
    CDlgUndoConfirm(wxWindow* parent, CUndoQuestion& question);

private:
    CUndoQuestion& m_question;
};
