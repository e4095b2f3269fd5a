#pragma once

// What the document's find and replace reaches of the screen: the find dialog (its texts,
// options, file list and the progress of a global run) and the Source View's editor. The
// desktop implements them with its windows; the document's tests with recorders.

#include <cstddef>
#include <string>

// The dialog's five check boxes.
struct FindDialogOptions {
    bool ignoreCase = true;
    bool wholeWord = false;
    bool skipTags = false;
    bool insideTags = false;
    bool regularExpression = false;
};

// Layouts the document opens the dialog in.
enum FindDialogLayout : int { kFindLayoutFiles = 0, kFindLayoutSinglePage = 1, kFindLayoutGlobal = 2 };

class IFindDialog {
public:
    virtual ~IFindDialog() = default;
    // False once the user closed the window (the object stays with the document).
    virtual bool HasWindow() const = 0;
    // Raises the window.
    virtual void Show() = 0;
    // The texts and options as the controls hold them now.
    virtual std::string FindText() = 0;
    virtual std::string ReplaceText() = 0;
    virtual FindDialogOptions Options() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The file list: a line per entry ("0", "Not Searched Yet"), then its result.
    virtual void AddFile(int entryIndex, const std::string& file) = 0;
    virtual void UpdateFileResult(int entryIndex, const std::string& status, int matchCount) = 0;
    // The progress window of a global run: one step per file, the user's cancel, the end.
    virtual void StepProgress() = 0;
    virtual bool IsCancelled() = 0;
    virtual void EndProgress() = 0;
    // Destroys the window (Close).
    virtual void DestroyWindow() = 0;
};

// The Source View's editor; offsets are byte offsets into its page's bytes.
class IFindSourceEditor {
public:
    virtual ~IFindSourceEditor() = default;
    virtual std::string TextBytes() = 0;
    // The end of the selection.
    virtual long Caret() = 0;
    virtual void ShowMatch(std::size_t start, std::size_t end) = 0;
    // Replaces the selection by the text, which stays selected.
    virtual void ReplaceSelection(const std::string& text) = 0;
    // The page itself may not be edited (not the find dialog's temporary lock).
    virtual bool ReadOnlyByItself() = 0;
    virtual bool IsModified() = 0;
    // Asks whether to save the modified text and saves it on Yes.
    virtual void OfferToSave() = 0;
};
