#pragma once

// The per-site information folders: one folder per site below a base folder, named by a
// short key computed from the site root, holding "name.txt" (the root that owns the key),
// the site's page-rule files ("Vettic") and its active-content folder ("Quintr"). Also the
// fixed folders and files of the program: templates and the report configuration.
//
// The base folder lives in the user's data folder: $XDG_DATA_HOME/varlo/SiteInfo/
// (XDG_DATA_HOME defaults to ~/.local/share). Folder texts end with "/". The base folder,
// the current site key and the caption of the site-wide page rules are process-wide; the
// engine sets them before a scan's threads start.

#include <cstdint>
#include <string>
#include <string_view>

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share;
// without a final "/".
std::string UserDataHome();

// Sets the base folder to "SiteInfo/" in the user's data folder and creates it.
void InitSiteInfoBaseFolder();
// Sets the base folder; a "/" is added when folder does not end with one.
void SetSiteInfoBaseFolder(std::string_view folder);
std::string GetSiteInfoBaseFolder();
// Sets the base folder to "SiteInfo/" in the temporary work folder.
void SetSiteInfoBaseToTemp();

// The folder key of a text: its length modulo 100 as two digits, then the decimal sum of
// its character codes taken as signed bytes ("-" in front of a negative sum). Only digits
// and "-", so a key is always a plain file name.
std::string MakeSiteFolderKey(std::string_view text);

// Chooses the folder key of a site and makes it the current key. The first candidate is
// the key of the root (with "\" turned to "/"); while a candidate's "name.txt" names
// another root, the next candidate is the key of the attempt's number (0, 1, ...)
// followed by the root. The folder is created and "name.txt" written with the root as
// given. Returns the key.
std::string SelectSiteFolderKey(std::string_view siteRoot);
std::string GetSiteFolderKey();
void ClearSiteFolderKey();
// The current site's folder: base folder, current key and "/".
std::string GetCurrentSiteFolder();
// The site's active-content folder: base folder, key of the site root, "/Quintr/".
std::string GetQuintorFolder(std::string_view siteRoot);

// The caption under which the site-wide page rules are filed like a page key, loaded
// from the string table ("Global Vettics").
void LoadGlobalVetticsCaption();
std::string GetGlobalVetticsCaption();

// The template folder: "template" in the program folder.
std::string GetTemplateFolder();
// Line lineNumber (from 1) of "data/reports/reports.cfg" in the program folder, without
// its line end and cut to 511 characters; empty when the file cannot be read or has no
// such line.
std::string ReadReportsCfgLine(int lineNumber);
