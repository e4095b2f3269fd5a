#pragma once

// The toolkit takes item ids below 0x7fff only: a command's item carries its command number
// less 30000 (34022 Add is item 4022, 57670 Help Topics is 27670), below the toolkit's own
// id range.

inline constexpr int kMenuIdOffset = 30000;
inline constexpr int ItemId(int command) { return command - kMenuIdOffset; }
inline constexpr int CommandOf(int item) { return item + kMenuIdOffset; }
