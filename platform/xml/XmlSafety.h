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
//
// A component loaded in-process may link a copy of this code of its own, and the loader and
// preferences installed last are one copy's. So the thread's state is found through libxml2,
// whose per-thread error context every copy shares: each scope points it at its own copy's
// read folder and collector while it lives, and the callbacks of whichever copy installed
// them ask the thread's.

#include <string>

namespace platform::xml {

void InstallXmlSafety();

// The local path that a "file:" URL or a path names (a path is answered as it is); empty
// for any other URL and for a file URL naming another host.
std::string LocalPathOf(const std::string& urlOrPath);

// True when the URL or path names a local file inside the thread's read scope.
bool ReadAllowed(const std::string& urlOrPath);

// Points libxml2's per-thread error context at this copy's read folder and collector while
// it lives, and puts back what it found.
class ThreadStateBinding {
public:
    ThreadStateBinding();
    ~ThreadStateBinding();
    ThreadStateBinding(const ThreadStateBinding&) = delete;
    ThreadStateBinding& operator=(const ThreadStateBinding&) = delete;

private:
    void* m_previousContext;
    void (*m_previousHandler)(void*, const char*, ...);
};

class ReadScope {
public:
    // folder empty: nothing may be read.
    explicit ReadScope(const std::string& folder);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    std::string m_previous;
    ThreadStateBinding m_binding;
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
    ThreadStateBinding m_binding;
};

}  // namespace platform::xml
