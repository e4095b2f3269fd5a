#pragma once

// The toolkit's own print dialog, driven while it is open (it is no window of the program's
// toolkit layer, so it is reached through the toolkit's C functions, looked up in the running
// program): it chooses the print-to-file printer with the given output file and presses
// Print.

#include <chrono>
#include <string>

namespace desktoptest {

class PrintDialogDriver {
public:
    explicit PrintDialogDriver(std::string pdfPath)
        : m_pdf(std::move(pdfPath)), m_started(std::chrono::steady_clock::now())
    {
    }
    // Why the dialog cannot be driven here ("" when it can).
    static std::string Unavailable();
    // One step, from a timer while the dialog's loop runs: true once Print was pressed (or,
    // when the file printer does not appear within 45 seconds, Cancel, failing the test).
    // The dialog's picture is kept under pictureName before.
    bool Step(const std::string& pictureName);

private:
    std::string m_pdf;
    std::chrono::steady_clock::time_point m_started;
    bool m_settingsSet = false;
    int m_rounds = 0;
};

}  // namespace desktoptest
