#pragma once

// The wxWidgets headers of the desktop program, compiled once as its precompiled header.

#include <wx/wx.h>

#include <wx/aboutdlg.h>
#include <wx/aui/aui.h>
#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/display.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
