#pragma once

// Shows the messages a page's logic returns, one after the other, through the message-box
// router, and gives the focus to the field the last one names.

#include "PageMessage.h"

#include <map>
#include <vector>

class wxWindow;

// fields maps the logic's focus targets to the page's controls.
void ShowPageMessages(wxWindow& page, const std::vector<SPageMessage>& messages, const std::string& caption,
                      const std::map<SPageMessage::Focus, int>& fields = {});
