#pragma once

// The folder tree's four 16-pixel images, in the order of CFtpBrowseItem::Image:
// placeholder, closed folder, open folder, file.

class wxImageList;

void MakeFtpFolderImages(wxImageList& images);
