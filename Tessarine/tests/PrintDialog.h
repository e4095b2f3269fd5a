#pragma once

// The toolkit's own print dialog, driven while it is open (it is no window of the program's
// toolkit layer, so it is reached through the toolkit's C functions, looked up in the running
// program): it chooses the print-to-file printer with the given output file and presses
// Print.

#include <string>

namespace desktoptest {

class PrintDialogDriver {
public:
    explicit PrintDialogDriver(std::string pdfPath) : m_pdf(std::move(pdfPath)) {}
    // Why the dialog cannot be driven here ("" when it can).
    static std::string Unavailable();
    // One step, from a timer while the dialog's loop runs: true once Print was pressed.
    // The dialog's picture is kept under pictureName before.
    bool Step(const std::string& pictureName);

private:
    std::string m_pdf;
    bool m_settingsSet = false;
    int m_rounds = 0;
};

}  // namespace desktoptest
