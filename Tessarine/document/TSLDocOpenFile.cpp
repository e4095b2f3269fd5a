// CTSLDoc: opening the selected file outside the program, in the editor for its kind, the
// desktop's text editor or word processor, or a program the user picks. Programs start from
// an argument vector (program, file): no shell ever sees a file name. The selected file itself
// is never run: an executable, a script or a desktop entry opens in the text editor.

#include "TSLDoc.h"

#include "PreferenceValues.h"
#include "ShellCommands.h"

#include "VarloRunTime.h"
#include "process/ChildProgram.h"

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kProduct = "VARLO Tessarine";
constexpr const char* kTextType = "text/plain";
constexpr const char* kWordProcessorType = "application/vnd.oasis.opendocument.text";
constexpr int kExternalProgramsPage = 2;

std::string CannotStartMessage(const std::string& program)
{
    return std::string(kProduct) + " could not start " + program + ".";
}

// Starts the program with the file as its one argument and leaves it running.
bool StartWithFile(const std::string& program, const std::string& file)
{
    platform::process::ChildProgram child;
    if (child.start({program, file}) != 0)
        return false;
    child.detach();
    return true;
}

// The desktop's default application for the type, launched with the file; false when there
// is none or it could not start.
bool LaunchDefaultFor(const char* contentType, const std::string& file)
{
    GAppInfo* app = g_app_info_get_default_for_type(contentType, FALSE);
    if (!app)
        return false;
    GFile* target = g_file_new_for_path(file.c_str());
    GList* files = g_list_append(nullptr, target);
    GError* error = nullptr;
    const bool launched = g_app_info_launch(app, files, nullptr, &error) != FALSE;
    if (error) {
        RuntimeError("CTSLDoc: %s could not open %s: %s", g_app_info_get_name(app), file.c_str(), error->message);
        g_error_free(error);
    }
    g_list_free(files);
    g_object_unref(target);
    g_object_unref(app);
    return launched;
}

// A file the desktop's opener might run rather than show: an executable, a script, a
// desktop entry.
bool MightRunAsProgram(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0)
        return true;
    if (file.size() >= 8 && file.compare(file.size() - 8, 8, ".desktop") == 0)
        return true;
    std::ifstream in(file, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == '#' && head[1] == '!';
}

// The selected file on disk, "" after telling the user why there is none.
std::string ExistingSelectedFile(CTSLDoc& doc, IDocumentUi& ui)
{
    const std::string path = doc.GetCurrentSelectedFilePath();
    if (!path.empty() && ::access(path.c_str(), F_OK) != 0) {
        ui.MessageBox("Failed to open " + path + ":\n" + std::strerror(errno));
        return {};
    }
    return path;
}

}  // namespace

void CTSLDoc::OnEditFile()
{
    const std::string path = GetCurrentSelectedFilePath();
    if (path.empty())
        return;
    if (m_bSelectedIsImage)
        OpenInImageEditor(path);
    else if (m_bSelectedIsText)
        OpenInHtmlEditor(path);
    else
        ShellEditFile(path);
}

void CTSLDoc::OnOpenWithNotepad()
{
    const std::string path = ExistingSelectedFile(*this, m_ui);
    if (!path.empty() && !LaunchDefaultFor(kTextType, path))
        m_ui.MessageBox(CannotStartMessage(std::string("the text editor (the desktop's program for ") + kTextType + ")"));
}

void CTSLDoc::OnOpenWithWordPad()
{
    const std::string path = ExistingSelectedFile(*this, m_ui);
    if (!path.empty() && !LaunchDefaultFor(kWordProcessorType, path))
        m_ui.MessageBox(
            CannotStartMessage(std::string("the word processor (the desktop's program for ") + kWordProcessorType + ")"));
}

void CTSLDoc::OnOpenWith()
{
    const std::string path = ExistingSelectedFile(*this, m_ui);
    std::string program;
    if (path.empty() || !m_ui.AskProgramPath(program) || program.empty())
        return;
    if (!StartWithFile(program, path))
        m_ui.MessageBox(CannotStartMessage(program));
}

void CTSLDoc::OpenInHtmlEditor(const std::string& path)
{
    OpenInConfiguredEditor(path, false);
}

void CTSLDoc::OpenInImageEditor(const std::string& path)
{
    OpenInConfiguredEditor(path, true);
}

void CTSLDoc::OpenInConfiguredEditor(const std::string& path, bool image)
{
    ProgramPreferences programs;
    programs.Read();
    if (image ? programs.useDefaultImageEditor : programs.useDefaultHtmlEditor) {
        ShellEditFile(path);
        return;
    }
    const auto editor = [&]() -> const std::string& { return image ? programs.imageEditor : programs.htmlEditor; };
    if (editor().empty()) {
        if (!m_ui.AskYesNo(std::string("No ") + (image ? "image" : "HTML") +
                           " editor is set. Do you want to choose one in the Preferences now?"))
            return;
        m_ui.ShowPreferencesPage(kExternalProgramsPage);
        programs.Read();
        if (editor().empty())
            return;
    }
    if (path.empty())
        return;
    if (!StartWithFile(editor(), path))
        m_ui.MessageBox(CannotStartMessage(editor()));
}

bool CTSLDoc::ShellEditFile(const std::string& path)
{
    if (MightRunAsProgram(path)) {
        if (LaunchDefaultFor(kTextType, path))
            return true;
    } else if (ShellOpenFile(path, {}, nullptr, "edit") || StartWithFile("xdg-open", path)) {
        return true;
    }
    m_ui.MessageBox("No program is registered to open " + path + ".");
    return false;
}
