#pragma once

// The page-rule files of the current site (see SiteInfoFolders.h): in the folder "Vettic"
// of the site's information folder, one text file per page that has rules. A file's name
// is the folder key of the page key (MakeSiteFolderKey) and a number of at least three
// digits: ".000" for the first page of that key, ".001" and on for pages whose keys give
// the same folder key; the numbers of one key have no gaps.
//
// File format, lines ended by CR LF: the page key, then one line per rule: the rule's
// flags in decimal, ",", a double quote, the rule's target with every double quote written
// as "%22", and a closing double quote. A line holds at most 4095 characters.
//
// Functions that take a file name accept only a plain file name inside a "Vettic" folder
// of a site below the base folder; any other name is refused.

#include "AssertionNodeList.h"

#include <string>
#include <string_view>

// The current site's page-rule folder, without a final "/".
std::string GetVetticFolder();
// The name of page-rule file number of a page key in the current site's folder.
std::string VetticFileName(std::string_view pageKey, int number);

// Deletes the page rules the list holds and empties it, then looks through the files of
// the page key's name from ".000" until one cannot be opened. The first whose first line
// equals the page key gives its rules, appended in file order, and its name. When none
// does, fileName is the name of the first number that cannot be opened. Returns 1.
int LoadVetticsForPage(const std::string& pageKey, CAssertionNodeList& rules, std::string& fileName);

// Deletes the page rules the list holds and empties it, then reads the file's rules into
// it. Returns the file's first line; empty when the file cannot be opened.
std::string LoadVetticFile(const std::string& fileName, CAssertionNodeList& rules);

// Creates the folders, deletes the file and, when the list holds page rules, writes it
// anew with the page key and the rules in list order. With no page rules the file stays
// deleted and the files of higher numbers move down one number. 1 on success; 0 when the
// name is refused or the file cannot be created or written.
int SaveVetticFile(const std::string& fileName, const std::string& pageKey, const CAssertionNodeList& rules);

// The file of the page key whose first line equals the page key; when none does, the
// first number that cannot be opened.
void FindVetticFileForPage(const std::string& pageKey, std::string& fileName);
// The first number of the page key's name that does not exist.
void FindFreeVetticFile(const std::string& pageKey, std::string& fileName);

// Deletes every file of the current site's page-rule folder; subfolders stay. Returns 1.
int DeleteAllVetticFiles();

// Closes the gap that deleting a numbered file left: each file of a higher number of the
// same key, as long as they follow without gap, moves down one number.
void RemoveVetticFile(const std::string& fileName);
