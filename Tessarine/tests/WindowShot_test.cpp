// The screenshots of the desktop tests show what is on the screen when they are taken: a
// window shown over another, and the one beneath once the first has gone, each come out as
// they are, not as the first picture of the process was.

#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/imagpng.h>

using namespace std::chrono_literals;

namespace {

// The colour in the middle of a saved screenshot.
wxColour MiddleOf(const std::string& path)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxNullColour;
    const int x = image.GetWidth() / 2;
    const int y = image.GetHeight() / 2;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxFrame* ColouredFrame(const wxColour& colour)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shot", wxPoint(120, 90), wxSize(320, 200));
    frame->SetBackgroundColour(colour);
    frame->Show();
    frame->Raise();
    return frame;
}

}  // namespace

TEST(WindowShot, EveryShotShowsTheScreenAsItIsWhenTaken)
{
    SKIP_WITHOUT_DISPLAY();
    desktoptest::DesktopSession session;
    const auto settle = [&] { session.Pump([] { return false; }, 300ms); };
    const std::string path = desktoptest::ArtifactFolder() + "/window-shot-check.png";

    wxFrame* below = ColouredFrame(*wxRED);
    settle();
    ASSERT_TRUE(desktoptest::SaveWindowShot(*below, path));
    EXPECT_EQ(MiddleOf(path), *wxRED);

    wxFrame* above = ColouredFrame(*wxGREEN);
    settle();
    ASSERT_TRUE(desktoptest::SaveWindowShot(*above, path));
    EXPECT_EQ(MiddleOf(path), *wxGREEN) << "a later window comes out as the first one";

    above->Destroy();
    settle();
    ASSERT_TRUE(desktoptest::SaveWindowShot(*below, path));
    EXPECT_EQ(MiddleOf(path), *wxRED) << "the closed window is still in the picture";

    // A change of the window shows in the next shot without waiting for the event loop.
    below->SetBackgroundColour(*wxBLUE);
    ASSERT_TRUE(desktoptest::SaveWindowShot(*below, path));
    EXPECT_EQ(MiddleOf(path), *wxBLUE);
    below->Destroy();
    settle();
}
