#pragma once

// The file dialog in which the Recovery page's "Browse" buttons choose a site-map file. The
// dialog is a handler that can be replaced (tests answer it without a window).

#include <functional>
#include <string>

class wxWindow;

// Shows the chooser over parent with the file filter; true with the chosen path in chosen
// (which holds the field's current path on entry), false when the user cancels.
using SiteMapFileChooser = std::function<bool(wxWindow* parent, const std::string& filter, std::string& chosen)>;

// Installs a chooser (an empty one restores the file dialog); returns the previous one.
SiteMapFileChooser SetSiteMapFileChooser(SiteMapFileChooser chooser);

// Lets the user choose a site-map file with the installed chooser. A chosen name without an
// extension gets ".vts"; an existing read-only file is refused with a message.
bool ChooseSiteMapFile(wxWindow* parent, const std::string& filter, std::string& chosen);
