// The desktop's File View control itself on a private Xvfb display: a folder of 1,000,000
// pages (or as many as the first argument says) filled, opened and drawn, then scrolled to
// its last page and to its middle. Each step runs on the UI thread, so its time is how long
// the window cannot answer; a step ends with the control's first draw after it (further draws
// it set off count in the next step). A second
// argument names a PNG file for a picture of the window at the end. A plain program: run it
// by hand.

#include "CTSTreeView.h"

#include "ScreenCapture.h"
#include "XvfbDisplay.h"

#include <wx/evtloop.h>
#include <wx/imagpng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs the window's events until the control has drawn after the call (or 120 s passed).
bool RunUntilDrawn(wxGUIEventLoop& loop, const int& paints)
{
    const int before = paints;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (paints == before) {
        wxTheApp->ProcessPendingEvents();
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessIdle();
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (paints == before)
            wxMilliSleep(1);
    }
    return true;
}

bool SavePicture(wxWindow& window, const std::string& path)
{
    const wxRect rect = window.GetScreenRect();
    testsupport::ScreenPicture picture;
    std::string why;
    if (!testsupport::CaptureScreenArea(wxGetDisplay(), rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight(),
                                        picture, why)) {
        std::fprintf(stderr, "no picture: %s\n", why.c_str());
        return false;
    }
    const wxImage image(picture.width, picture.height, picture.rgb.data(), true);
    wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

}  // namespace

int main(int argc, char** argv)
{
    const int pages = argc > 1 ? std::max(100, std::atoi(argv[1])) : 1000000;
    const std::string picture = argc > 2 ? argv[2] : "";
    testsupport::XvfbDisplay display;
    if (!display.available()) {
        std::fprintf(stderr, "no display: %s\n", display.whyNot().c_str());
        return 1;
    }
    testsupport::ScopedEnv noAccessibilityBus("NO_AT_BRIDGE", "1");
    int toolkitArgc = 1;
    char name[] = "varlo_file_view_window_bench";
    char* toolkitArgv[] = {name, nullptr};
    if (!wxEntryStart(toolkitArgc, toolkitArgv)) {
        std::fprintf(stderr, "the window toolkit did not start\n");
        return 1;
    }
    int status = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "File View", wxPoint(60, 40), wxSize(360, 520));
        auto* view = new CTSTreeView(frame, wxID_ANY);
        int paints = 0;
        view->Bind(wxEVT_PAINT, [&paints](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        frame->Show();
        RunUntilDrawn(loop, paints);
        IFileTreeControl& tree = view->Control();
        const auto icons = [](const FileTreeChild& child, const CFileViewItem&, int& image, int& selected) {
            FileItemIcons(child.folder, child.fileFlags, false, false, image, selected);
        };
        std::vector<FileTreeChild> listed;
        listed.reserve(static_cast<std::size_t>(pages));
        for (int i = pages; i-- > 0;) {
            const std::string page = (i % 7 == 0 ? "Page" : "page") + std::to_string(i) + ".html";
            listed.push_back({page, "/site/big/" + page, false, i % 3});
        }
        const std::string count = std::to_string(pages);
        double worst = 0;
        const auto step = [&](const std::string& what, auto&& work) {
            const int paintsBefore = paints;
            const auto start = std::chrono::steady_clock::now();
            work();
            const bool drawn = RunUntilDrawn(loop, paints);
            const double seconds = Seconds(start);
            worst = std::max(worst, seconds);
            std::printf("%-44s %9.3f ms, %d draws%s\n", what.c_str(), seconds * 1000, paints - paintsBefore,
                        drawn ? "" : " (not drawn)");
            std::fflush(stdout);
            if (!drawn)
                status = 1;
        };
        TreeItem big = nullptr;
        step("fill the top", [&] {
            FillTreeFolder(tree, nullptr, {{"big", "/site/big", true, 0}}, icons);
            big = tree.FirstRoot();
        });
        step("fill a folder of " + count + " pages", [&] { FillTreeFolder(tree, big, listed, icons); });
        step("open it", [&] { tree.Expand(big); });
        const std::vector<TreeItem> shown = tree.Children(big);
        step("scroll to its last page", [&] { view->EnsureVisible(CTSTreeView::Id(shown.back())); });
        step("scroll to its middle page", [&] { view->EnsureVisible(CTSTreeView::Id(shown[shown.size() / 2])); });
        step("close it", [&] { tree.Collapse(big); });
        step("open it again", [&] { tree.Expand(big); });
        std::printf("worst UI-thread stall: %.3f ms\n", worst * 1000);
        if (!picture.empty()) {
            view->EnsureVisible(CTSTreeView::Id(shown[shown.size() / 3]));
            view->Refresh();
            RunUntilDrawn(loop, paints);
            if (!SavePicture(*frame, picture))
                status = 1;
        }
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxEntryCleanup();
    return status;
}
