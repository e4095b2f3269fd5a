#pragma once

// The guard rails every libxml2 and libxslt use of the system runs inside: no network, no
// external entities or DTDs, no file written by a style sheet, and files read only from the
// one folder a caller names (a style sheet's own folder, for its imports and document('')).
//
// InstallXmlSafety() replaces libxml2's external-entity loader and libxslt's default
// security preferences (which every compile and transform context takes) for the process,
// once; every entry of platform/xml calls it first.
// A ReadScope names, for the current thread, the folder whose files may be read while it
// lives; outside any scope every file and URL read through libxml2's loader is refused.
// Errors that libxml2 and libxslt report while an ErrorCollector lives on the thread are
// gathered in it, and so is every refusal: a transform that met one has failed, even where
// libxslt itself would carry on with an empty node-set.

#include <string>

namespace platform::xml {

void InstallXmlSafety();

// The local path that a "file:" URL or a path names (a path is answered as it is); empty
// for any other URL and for a file URL naming another host.
std::string LocalPathOf(const std::string& urlOrPath);

// True when the URL or path names a local file inside the thread's read scope.
bool ReadAllowed(const std::string& urlOrPath);

class ReadScope {
public:
    // folder empty: nothing may be read.
    explicit ReadScope(const std::string& folder);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    std::string m_previous;
};

class ErrorCollector {
public:
    ErrorCollector();
    ~ErrorCollector();
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    // What was reported, lines joined by "\n", without a trailing line break.
    std::string Text() const;
    void Add(const std::string& text);
    // A read or write that the guard rails refused, noted with its reason.
    void Refuse(const std::string& text);
    bool Refused() const { return m_refused; }

private:
    std::string m_text;
    bool m_refused = false;
    ErrorCollector* m_previous;
};

}  // namespace platform::xml
