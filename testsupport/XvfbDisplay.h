#pragma once

// A private X display for one test: Xvfb on a display number it picks itself (-displayfd),
// listening on its Unix socket only, named by DISPLAY for the object's lifetime. The
// constructor returns once the display accepts connections, or with available() false and
// the reason when Xvfb is missing or does not come up within its time; the destructor
// stops it.

#include "TestEnvironment.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace testsupport {

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool available() const { return m_pid > 0 && !m_name.empty(); }
    // Why there is no display ("" when there is one).
    const std::string& whyNot() const { return m_whyNot; }
    // ":N"
    const std::string& name() const { return m_name; }

private:
    void stop();

    pid_t m_pid = -1;
    std::string m_name;
    std::string m_whyNot;
    std::unique_ptr<ScopedEnv> m_display;
};

}  // namespace testsupport
