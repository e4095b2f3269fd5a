#pragma once

// The item pictures of the file tree and the list view's path column: 54 images of 16 by 16
// pixels, indexed as the item tables say (folders 1 and 2, pages 3, 7 and 8, pages with
// active content 8, marked folders 14 and 15, marked files 16, the rest by item kind).

#include "TessarinePch.h"

inline constexpr int kPageViewImageCount = 54;

// A new image list with every picture (the caller owns it).
wxImageList* MakePageViewImages();
