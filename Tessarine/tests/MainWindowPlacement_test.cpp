// The main window's size and place across starts, under a window manager that frames it as
// a user's desktop does.

#include "DesktopSession.h"
#include "ProfileSection.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "process/ChildProgram.h"

#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;
using desktoptest::DesktopSession;

// The window manager of the display (openbox), running for one test. It counts as running
// once it has announced itself on the root window.
class WindowManager {
public:
    WindowManager()
    {
        if (m_program.start({"openbox", "--sm-disable"}) != 0) {
            m_why = "openbox did not start";
            return;
        }
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            m_why = "no connection to the display";
            return;
        }
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!m_running && std::chrono::steady_clock::now() < deadline) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                   &items, &after, &data) == Success &&
                items == 1)
                m_running = true;
            if (data)
                XFree(data);
            if (!m_running)
                std::this_thread::sleep_for(20ms);
        }
        XCloseDisplay(display);
        if (!m_running)
            m_why = "openbox did not take the display";
    }
    ~WindowManager() { m_program.terminate(5s); }

    const std::string& WhyNot() const { return m_why; }

private:
    platform::process::ChildProgram m_program;
    bool m_running = false;
    std::string m_why;
};

// A top-level window of the display with its frame: where the window manager shows it.
struct FramedWindow {
    Window window = 0;
    wxRect outer;  // the frame's rectangle on the screen, borders and title bar included
};

long CardinalOf(Display* display, Window window, const char* name, int index)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 16, False, AnyPropertyType, &type,
                           &format, &items, &after, &data) == Success &&
        data && format == 32 && static_cast<int>(items) > index)
        value = reinterpret_cast<long*>(data)[index];
    if (data)
        XFree(data);
    return value;
}

// The managed window of the process whose title ends with the program's name (its main
// window, not its splash), with its frame; nothing while there is none.
std::optional<FramedWindow> MainWindowOf(Display* display, pid_t pid)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Window root = DefaultRootWindow(display);
    std::optional<FramedWindow> found;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 1024, False, XA_WINDOW,
                           &type, &format, &items, &after, &data) != Success)
        return found;
    for (unsigned long i = 0; data && i < items && !found; ++i) {
        const Window window = reinterpret_cast<Window*>(data)[i];
        if (CardinalOf(display, window, "_NET_WM_PID", 0) != pid)
            continue;
        char* name = nullptr;
        const bool main = XFetchName(display, window, &name) && name && std::string(name).ends_with("VARLO Tessarine") &&
                          std::string(name).find(" - ") != std::string::npos;
        if (name)
            XFree(name);
        XWindowAttributes attributes {};
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!main || !XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
            !XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child))
            continue;
        const long left = CardinalOf(display, window, "_NET_FRAME_EXTENTS", 0);
        const long right = CardinalOf(display, window, "_NET_FRAME_EXTENTS", 1);
        const long top = CardinalOf(display, window, "_NET_FRAME_EXTENTS", 2);
        const long bottom = CardinalOf(display, window, "_NET_FRAME_EXTENTS", 3);
        if (left < 0 || right < 0 || top < 0 || bottom < 0)
            continue;
        found = FramedWindow {window, wxRect(x - static_cast<int>(left), y - static_cast<int>(top),
                                             attributes.width + static_cast<int>(left + right),
                                             attributes.height + static_cast<int>(top + bottom))};
    }
    if (data)
        XFree(data);
    return found;
}

// The desktop's work area as the window manager gives it.
wxRect WorkArea(Display* display)
{
    const Window root = DefaultRootWindow(display);
    if (CardinalOf(display, root, "_NET_WORKAREA", 3) > 0)
        return wxRect(static_cast<int>(CardinalOf(display, root, "_NET_WORKAREA", 0)),
                      static_cast<int>(CardinalOf(display, root, "_NET_WORKAREA", 1)),
                      static_cast<int>(CardinalOf(display, root, "_NET_WORKAREA", 2)),
                      static_cast<int>(CardinalOf(display, root, "_NET_WORKAREA", 3)));
    return wxRect(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
}

std::string Text(const wxRect& rect)
{
    std::ostringstream text;
    text << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    return text.str();
}

// Three runs of the program, each ended as the user ends it (Alt+F4, the window manager's
// close): the window has the same size each time and lies inside the screen's work area, so
// its status bar and view tabs are on the screen. A first start fills the work area; a
// stored window partly off the screen is moved onto it.
TEST(MainWindowPlacement, ThreeStartsUnderAWindowManagerKeepOneSizeInsideTheWorkArea)
{
    SKIP_WITHOUT_DISPLAY();
    const struct {
        const char* name;
        const char* stored;
        wxRect shown;  // on the 1280x800 screen of the tests
    } cases[] = {
        {"first start", "", wxRect(0, 0, 1280, 800)},
        {"off the screen's corner", "0,1,0,0,0,0,500,300,1500,1000", wxRect(280, 100, 1000, 700)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::IsolatedEnvironment environment;
        ASSERT_EQ(std::system(VARLO_CRANDLE_PROGRAM " -RegServer"), 0);
        testsupport::PrivateBus bus;
        // Nothing opens over the window: no tip, no scan-parameter editor.
        ProfileSection::ForWriting("Settings").WriteInt("ShowWelcome", 0);
        ProfileSection::ForWriting("Scan Parameters Dialog Options").WriteInt("Show at startup", 0);
        if (*c.stored)
            ProfileSection::ForWriting("Settings").WriteString("WindowPos", c.stored);
        WindowManager manager;
        ASSERT_EQ(manager.WhyNot(), "");
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const wxRect work = WorkArea(display);
        wxUIActionSimulator keys;
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            platform::process::ChildProgram program;
            ASSERT_EQ(program.start({std::string(VARLO_BUILD_DIR) + "/bin/varlo-desktop"}), 0);
            // The frame settles once the window manager has framed the window, the program
            // has answered its frame and the splash window has gone (the program is busy
            // for two seconds behind it).
            std::optional<FramedWindow> last;
            int steady = 0;
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (steady < 150 && std::chrono::steady_clock::now() < deadline && !program.poll()) {
                const std::optional<FramedWindow> now = MainWindowOf(display, program.pid());
                steady = now && last && now->outer == last->outer ? steady + 1 : 0;
                last = now;
                std::this_thread::sleep_for(20ms);
            }
            ASSERT_TRUE(last) << "no main window";
            ASSERT_GE(steady, 150) << "the window did not settle: " << Text(last->outer);
            EXPECT_EQ(last->outer, c.shown) << Text(last->outer) << " stored "
                                            << ProfileSection::ForReading("Settings").GetString("WindowPos");
            EXPECT_TRUE(work.Contains(last->outer)) << Text(last->outer) << " in " << Text(work);
            EXPECT_TRUE(desktoptest::SaveScreenShot(desktoptest::ArtifactFolder() + "/window-placement-" +
                                                    (*c.stored ? "stored" : "first") + "-" + std::to_string(start) +
                                                    ".png"));
            // The manager gave the window the focus; Alt+F4 closes it. On a busy machine a
            // key can reach the window before its focus does: while the window stays, the
            // user presses the keys again. A program whose window went but which does not
            // end still fails.
            std::optional<int> status;
            for (int press = 0; press < 4 && !status && MainWindowOf(display, program.pid()); ++press) {
                XSetInputFocus(display, last->window, RevertToParent, CurrentTime);
                XSync(display, False);
                keys.KeyDown(WXK_F4, wxMOD_ALT);
                keys.KeyUp(WXK_F4, wxMOD_ALT);
                status = program.waitFor(5s);
            }
            if (!status)
                status = program.waitFor(30s);
            ASSERT_TRUE(status) << "the program did not end";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        }
        XCloseDisplay(display);
    }
}

}  // namespace
