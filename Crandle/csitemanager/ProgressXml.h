#pragma once

// Progress messages as XML: one element "P" whose one-letter children start with the kind
// "K" (1 scan counters, 2 thread state, 3 long operation, 4 status text), written compact,
// without a header, numbers in plain decimal. The text is written directly, as the site
// manager's XML tree would render it: reserved characters as entities, an empty child as
// "<X/>".

#include <string>
#include <string_view>

// Kind 1: "D" files done, "T" files or links still to do, "L" level.
std::string BuildScanProgressXml(int done, int toDo, int level);
// Kind 2: "I" thread id, "U" URL, "S" thread state.
std::string BuildThreadStatusXml(int state, std::string_view url, int threadId);
// Kind 3: "S" message text, "R" start mark, "I" per cent.
std::string BuildSerializeProgressXml(std::string_view message, int startMark, int percent);
// Kind 4: "T" text.
std::string BuildStatusTextXml(std::string_view text);

// The same texts appended to out, for a caller that reuses one buffer.
void AppendScanProgressXml(std::string& out, int done, int toDo, int level);
void AppendThreadStatusXml(std::string& out, int state, std::string_view url, int threadId);
void AppendSerializeProgressXml(std::string& out, std::string_view message, int startMark, int percent);
void AppendStatusTextXml(std::string& out, std::string_view text);
