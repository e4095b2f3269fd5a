#pragma once

// Outside programs the site tools hand files to: the AS/400 transfer programs, the virus
// scanner and the editor registered for a file type. Their places come from the settings
// store; file types live under "Software\Classes" (the user's entries before the
// machine's).

#include <cstdint>
#include <string>
#include <vector>

// Reads the open command of the file type "AS/400 DataBase Member" (cut after its first
// ".exe" when it has one); when the command names a folder, the download and upload
// programs are "rtopcb.exe" and "rfrompcb.exe" in that folder, each in double quotes.
void InitAs400TransferPrograms();
// Empty until InitAs400TransferPrograms found them.
std::string GetAs400OpenCommand();
std::string GetAs400DownloadProgram();
std::string GetAs400UploadProgram();

// The scanner program configured under "Software\McAfee\VirusScan" (value "DAT", the
// program folder) of the machine's store, "Scan32.exe" in that folder; on a system that is
// not of the Windows NT family, "dat" under "Software\McAfee\Scan95" with "Scan95.exe", or
// "Scan32.EXE" when that does not exist. 0 with an empty path when the program does not
// exist; otherwise 1 to 3 by its product version (ReadProductVersionCode).
int FindVirusScanner(std::string& scannerPath);

// The first and next two characters of the file's product version, as 16-bit values with
// the second character in the high byte; false when the file has none. Programs here carry
// no version block, so this is always false.
bool ReadProductVersionCode(const std::string& file, std::uint16_t& firstPair, std::uint16_t& secondPair);

// The program registered to edit (preferEdit, when registered) or else open files of the
// extension, with its arguments filled from those passed in (GetFileTypeCommand). 1 when
// found, else 0.
int FindEditorCommand(const std::string& extension, std::string& program, std::vector<std::string>& arguments,
                      bool preferEdit);
