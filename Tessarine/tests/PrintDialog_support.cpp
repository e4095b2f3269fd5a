/*
 * Finds the mapped GTK print dialog and answers it in small steps, so that its loop keeps running
 * between them. ToolkitCalls looks the needed functions up by name, and Calls shares that one
 * table. Each Step finds the dialog anew: the first to see it applies the printer and file
 * settings, later ones wait for the printer to be selected and then for some rounds, and the last
 * sends the response.
 */
#include "PrintDialog.h"

#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>

namespace desktoptest {

namespace {

// The few toolkit functions the driver calls, found in the running program.
struct ToolkitCalls {
    // Laid out as GLib's GList, whose nodes the toolkit hands over, so the order of the fields
    // must stay.
    struct List {
        void* data;
        List* next;
        List* prev;
    };
    List* (*listToplevels)() = nullptr;
    void (*listFree)(List*) = nullptr;
    const char* (*typeName)(void*) = nullptr;
    int (*isMapped)(void*) = nullptr;
    void* (*getSettings)(void*) = nullptr;
    void (*setSettings)(void*, void*) = nullptr;
    void* (*selectedPrinter)(void*) = nullptr;
    const char* (*printerName)(void*) = nullptr;
    void (*settingsSet)(void*, const char*, const char*) = nullptr;
    void (*setPrinter)(void*, const char*) = nullptr;
    void (*unref)(void*) = nullptr;
    void (*respond)(void*, int) = nullptr;
    std::string missing;

    ToolkitCalls()
    {
        find(listToplevels, "gtk_window_list_toplevels");
        find(listFree, "g_list_free");
        find(typeName, "g_type_name_from_instance");
        find(isMapped, "gtk_widget_get_mapped");
        find(getSettings, "gtk_print_unix_dialog_get_settings");
        find(setSettings, "gtk_print_unix_dialog_set_settings");
        find(selectedPrinter, "gtk_print_unix_dialog_get_selected_printer");
        find(printerName, "gtk_printer_get_name");
        find(settingsSet, "gtk_print_settings_set");
        find(setPrinter, "gtk_print_settings_set_printer");
        find(unref, "g_object_unref");
        find(respond, "gtk_dialog_response");
    }
    template <class F>
    void find(F& function, const char* name)
    {
        // Searches the libraries already loaded. A name not found leaves its pointer null and
        // joins missing, as in "g_list_free, g_object_unref".
        function = reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, name));
        if (!function)
            missing += std::string(missing.empty() ? "" : ", ") + name;
    }
};

const ToolkitCalls& Calls()
{
    static const ToolkitCalls calls;
    return calls;
}

constexpr int kResponseOk = -5;
constexpr int kResponseCancel = -6;
constexpr const char* kFilePrinter = "Print to File";

// The shown print dialog, or nullptr.
void* ShownPrintDialog()
{
    const ToolkitCalls& gtk = Calls();
    void* found = nullptr;
    ToolkitCalls::List* windows = gtk.listToplevels();
    for (ToolkitCalls::List* at = windows; at; at = at->next)
        if (std::strcmp(gtk.typeName(at->data), "GtkPrintUnixDialog") == 0 && gtk.isMapped(at->data))
            found = at->data;
    // Frees the list nodes only, not the windows they point to, so found can still be returned.
    gtk.listFree(windows);
    return found;
}

}  // namespace

// The result must be empty before Step is used, since Step calls the pointers without checking
// them.
std::string PrintDialogDriver::Unavailable()
{
    return Calls().missing.empty() ? std::string() : "no toolkit functions " + Calls().missing;
}

bool PrintDialogDriver::Step(const std::string& pictureName)
{
    const ToolkitCalls& gtk = Calls();
    void* dialog = ShownPrintDialog();
    if (!dialog)
        return false;
    if (!m_settingsSet) {
        // The file printer, writing a PDF file where the test reads it.
        void* settings = gtk.getSettings(dialog);
        gtk.setPrinter(settings, kFilePrinter);
        gtk.settingsSet(settings, "output-uri", ("file://" + m_pdf).c_str());
        gtk.settingsSet(settings, "output-file-format", "pdf");
        gtk.setSettings(dialog, settings);
        // Gives back the reference that getSettings returned.
        gtk.unref(settings);
        m_settingsSet = true;
        // The printer may turn up only after the dialog's loop has run again, so the selection is
        // checked from the next step on.
        return false;
    }
    void* printer = gtk.selectedPrinter(dialog);
    if (!printer || std::strcmp(gtk.printerName(printer), kFilePrinter) != 0) {
        // Without the file printer the dialog is cancelled, so that nothing waits for it.
        if (std::chrono::steady_clock::now() - m_started > std::chrono::seconds(45)) {
            // The 45 seconds run from the driver's construction, not from the dialog's opening.
            ADD_FAILURE() << "the print dialog did not offer \"" << kFilePrinter << "\"";
            gtk.respond(dialog, kResponseCancel);
            return true;
        }
        return false;
    }
    // A few rounds, so that the dialog is drawn before it is pictured.
    if (m_rounds++ < 10)
        return false;
    // Reached on the eleventh round with the printer selected, after ten that returned false.
    if (!pictureName.empty()) {
        EXPECT_TRUE(SaveScreenShot(ArtifactFolder() + "/" + pictureName));
    }
    gtk.respond(dialog, kResponseOk);
    return true;
}

}  // namespace desktoptest
