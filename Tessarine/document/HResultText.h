#pragma once

// The status-code texts live in platform/com, shared with the components.
#include "com/HResultText.h"
