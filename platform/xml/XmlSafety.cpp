/*
 * Confines what libxml2 and libxslt may read or write while they work on a thread.
 * InstallXmlSafety() hooks the loader, the security checks and libxslt's error function once for
 * the process; the hooks then find the running thread's ThreadState through libxml2's error
 * context and ask it. ReadScope and ErrorCollector bind that state while they live, so the folder
 * and collector they set decide what a hook answers and where its text goes. Scopes nest and must
 * end in reverse order on the thread that made them, since each puts back what it found.
 */
#include "XmlSafety.h"

#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/xsltutils.h>

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <strings.h>
#include <system_error>

namespace platform::xml {

namespace {

// Canonical and without a trailing slash, as ReadAllowed() compares it; empty, the state a thread
// starts in, allows no read.
thread_local std::string t_readFolder;
thread_local ErrorCollector* t_collector = nullptr;

// What a scope of this copy leaves in libxml2's per-thread error context: a mark, then this
// copy's answers on the thread's read folder and collector. The layout is fixed, so that
// another copy's callbacks may read it.
struct ThreadState {
    std::uint64_t mark;
    bool (*readAllowed)(const char* urlOrPath);
    void (*report)(const char* text, bool refused);
};
constexpr std::uint64_t kThreadStateMark = 0x7661726c6f584d4cULL;

bool ReadAllowedHere(const char* urlOrPath)
{
    return ReadAllowed(urlOrPath);
}

void ReportHere(const char* text, bool refused)
{
    // A ReadScope alone binds this copy's state too, so a report may find no collector. Its text
    // is dropped, but the read or write stays refused.
    if (!t_collector)
        return;
    if (refused)
        t_collector->Refuse(text);
    else
        t_collector->Add(text);
}

const ThreadState kThisCopy {kThreadStateMark, ReadAllowedHere, ReportHere};

// The state the thread's innermost scope named, of whichever copy; none outside every scope.
const ThreadState* StateOfThread()
{
    const auto* state = static_cast<const ThreadState*>(xmlGenericErrorContext);
    return state && state->mark == kThreadStateMark ? state : nullptr;
}

bool AllowedOnThread(const char* url)
{
    const ThreadState* state = StateOfThread();
    return url && state && state->readAllowed(url);
}

void RefuseOnThread(const std::string& text)
{
    if (const ThreadState* state = StateOfThread())
        state->report(text.c_str(), true);
}

void CollectError(void*, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CollectError(void*, const char* format, ...)
{
    const ThreadState* state = StateOfThread();
    if (!state)
        return;
    // Longer messages are cut to 2047 characters, as vsnprintf keeps room for the terminator.
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    state->report(buffer, false);
}

xmlExternalEntityLoader g_defaultLoader = nullptr;

xmlParserInputPtr RefuseOrLoad(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (AllowedOnThread(url))
        return g_defaultLoader(url, id, context);
    RefuseOnThread(std::string("refused to read '") + (url ? url : "") + "'");
    return nullptr;
}

int CheckFileRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    if (AllowedOnThread(value))
        return 1;
    RefuseOnThread(std::string("refused to read the file '") + (value ? value : "") + "'");
    return 0;
}

// The callback type has no room for a wording of its own, so each forbidden operation gets its own
// instance. Returning 0 tells libxslt to refuse.
template <const char* kWhat>
int Forbid(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value)
{
    RefuseOnThread(std::string("refused to ") + kWhat + " '" + (value ? value : "") + "'");
    return 0;
}

// Named arrays, because a string literal cannot be a template argument.
constexpr char kWriteFile[] = "write the file";
constexpr char kCreateDirectory[] = "create the folder";
constexpr char kWriteNetwork[] = "write to";
constexpr char kReadNetwork[] = "read from";

}  // namespace

void InstallXmlSafety()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        xmlInitParser();
        // The old loader must be fetched before ours is set; otherwise g_defaultLoader would be
        // RefuseOrLoad itself and an allowed read would recurse without end.
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(RefuseOrLoad);
        // The process keeps these preferences to its end.
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, Forbid<kWriteFile>);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, Forbid<kCreateDirectory>);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, Forbid<kWriteNetwork>);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, Forbid<kReadNetwork>);
        xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, CheckFileRead);
        xsltSetDefaultSecurityPrefs(prefs);
        // This handler and its context are shared by the whole process, so no context is given:
        // CollectError ignores it and looks the state up by thread.
        xsltSetGenericErrorFunc(nullptr, CollectError);
    });
}

std::string LocalPathOf(const std::string& urlOrPath)
{
    // A scheme is letters, digits, "+", "-" and "." after a first letter, then ":".
    std::size_t end = 0;
    if (!urlOrPath.empty() && std::isalpha(static_cast<unsigned char>(urlOrPath[0])))
        end = urlOrPath.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
    // Without a scheme the text is a path: "notes.xml" has no character outside the set, "a/b:c"
    // stops at "/" and "/x" leaves end at 0.
    if (end == 0 || end == std::string::npos || urlOrPath[end] != ':')
        return urlOrPath;
    // "http" has four letters as well, so the length alone does not decide.
    if (end != 4 || strncasecmp(urlOrPath.c_str(), "file", 4) != 0)
        return {};
    // "file:/x", "file:///x" and "file://localhost/x" name "/x"; another host is the network.
    std::string rest = urlOrPath.substr(5);
    if (rest.rfind("//", 0) == 0) {
        rest.erase(0, 2);
        // Dropping nine characters of "localhost/x" keeps the slash that makes the path absolute.
        if (strncasecmp(rest.c_str(), "localhost/", 10) == 0)
            rest.erase(0, 9);
        else if (rest.empty() || rest[0] != '/')
            return {};
    }
    // Escapes are undone before the path is judged, so "%2e%2e" reaches ReadAllowed() as ".." and
    // is resolved there. Length 0 means up to the terminator.
    char* unescaped = xmlURIUnescapeString(rest.c_str(), 0, nullptr);
    std::string path = unescaped ? unescaped : "";
    xmlFree(unescaped);
    return !path.empty() && path[0] == '/' ? path : std::string();
}

bool ReadAllowed(const std::string& urlOrPath)
{
    if (t_readFolder.empty())
        return false;
    const std::string path = LocalPathOf(urlOrPath);
    if (path.empty() || path[0] != '/')
        return false;
    std::error_code error;
    // Resolves ".." and symbolic links in the part that exists and tolerates a missing rest, so
    // the comparison below sees where the path really leads.
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const std::string text = file.string();
    // The slash after the prefix keeps out siblings: with the folder "/a/xsl", "/a/xsl/b.xml"
    // passes, but "/a/xslt/b.xml" has "t" at index 6 and fails. Files in subfolders pass, the
    // folder itself does not.
    return text.size() > t_readFolder.size() && text.compare(0, t_readFolder.size(), t_readFolder) == 0 &&
           text[t_readFolder.size()] == '/';
}

ThreadStateBinding::ThreadStateBinding()
    : m_previousContext(xmlGenericErrorContext), m_previousHandler(xmlGenericError)
{
    InstallXmlSafety();
    // The cast only fits libxml2's signature; the state is read through a const pointer.
    xmlSetGenericErrorFunc(const_cast<ThreadState*>(&kThisCopy), CollectError);
}

ThreadStateBinding::~ThreadStateBinding()
{
    xmlSetGenericErrorFunc(m_previousContext, m_previousHandler);
}

// The outer folder is saved before the body overwrites it. A nested scope replaces that folder
// rather than adding to it, so an inner scope with an empty folder allows nothing.
ReadScope::ReadScope(const std::string& folder) : m_previous(t_readFolder)
{
    std::error_code error;
    std::string canonical;
    if (!folder.empty()) {
        canonical = std::filesystem::weakly_canonical(folder, error).string();
        // A folder that cannot be resolved counts as none, so the failure refuses reads instead of
        // widening them.
        if (error)
            canonical.clear();
    }
    // The root folder would allow every file: it allows none.
    if (canonical == "/")
        canonical.clear();
    // ReadAllowed() expects the slash right after the folder's last character, so "/a/xsl/" has to
    // become "/a/xsl".
    while (canonical.size() > 1 && canonical.back() == '/')
        canonical.pop_back();
    t_readFolder = canonical;
}

ReadScope::~ReadScope()
{
    t_readFolder = m_previous;
}

// The innermost collector takes the reports; an outer one receives nothing until this one ends.
ErrorCollector::ErrorCollector() : m_previous(t_collector)
{
    t_collector = this;
}

ErrorCollector::~ErrorCollector()
{
    t_collector = m_previous;
}

void ErrorCollector::Add(const std::string& text)
{
    // Adds a break only where the earlier text lacks one: "a" or "a\n" followed by "b" both give
    // "a\nb".
    if (!m_text.empty() && m_text.back() != '\n')
        m_text += '\n';
    m_text += text;
}

void ErrorCollector::Refuse(const std::string& text)
{
    m_refused = true;
    Add(text);
}

std::string ErrorCollector::Text() const
{
    std::string text = m_text;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace platform::xml
