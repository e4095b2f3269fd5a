/*
 * Drives an installed Chromium without a window and returns what it rendered: the DOM as text, a
 * picture, or a list of resources that did not load. dumpDom, failedLoads and screenshot differ in
 * their arguments and all go through run, which checks the address, starts the browser in its own
 * process group with a new profile, waits up to the time bound and reads the output back from
 * files. failedLoads loads a probe page that frames the page under test and writes its findings
 * into its own DOM. Failures are reported in the result's ran flag and log.
 */
#include "HeadlessChromium.h"

#include "framework/Utf8.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <regex>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, hence the unsigned char. The length stays the
    // same, so textOf can use positions found in the lowered copy on the original.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Decodes the entities a serialized DOM holds: the named ones HTML serialization writes
// and numeric references.
std::string decodeEntities(const std::string& text)
{
    static const std::vector<std::pair<std::string, std::string>> kNamed = {
        {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}, {"amp", "&"}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t end = text[i] == '&' ? text.find(';', i) : std::string::npos;
        // A '&' without a ';' within ten characters is ordinary text and is copied as it stands.
        if (end == std::string::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, end - i - 1);
        std::string decoded;
        // "&#x41;" and "&#65;" both give "A": the digits start after "#x" or "#". If they do not
        // parse, stoul throws and decoded stays empty.
        if (name.size() > 1 && name[0] == '#') {
            try {
                const bool hex = name[1] == 'x' || name[1] == 'X';
                const unsigned long code = std::stoul(name.substr(hex ? 2 : 1), nullptr, hex ? 16 : 10);
                if (code <= 0x10FFFF)
                    platform::framework::AppendUtf8(decoded, static_cast<std::uint32_t>(code));
            } catch (const std::exception&) {
            }
        } else {
            for (const auto& [entity, character] : kNamed)
                if (name == entity)
                    decoded = character;
        }
        // Nothing was recognized: only the '&' is copied, and the characters after it follow as
        // normal text.
        if (decoded.empty()) {
            out += text[i];
            continue;
        }
        out += decoded;
        // Continues after the ';', so decoded text is not decoded again: "&amp;lt;" ends as
        // "&lt;".
        i = end;
    }
    return out;
}

void killGroup(pid_t group, int signal)
{
    // A negative pid addresses a process group. Group 0 would mean the caller's own group, and so
    // the test itself.
    if (group > 0)
        ::kill(-group, signal);
}

}  // namespace

HeadlessChromium::HeadlessChromium(std::chrono::seconds bound) : m_bound(bound)
{
    if (::access(kProgram, X_OK) != 0)
        m_whyNot = std::string(kProgram) + " is not installed (Debian package chromium; tools/bootstrap installs it)";
}

HeadlessChromium::Result HeadlessChromium::dumpDom(const std::string& url)
{
    return run(url, {"--dump-dom"}, true);
}

std::vector<HeadlessChromium::Result> HeadlessChromium::dumpDoms(const std::vector<std::string>& urls,
                                                                std::size_t atOnce)
{
    std::vector<Result> results;
    // With zero, first would not advance and the loop would not end.
    atOnce = std::max<std::size_t>(atOnce, 1);
    for (std::size_t first = 0; first < urls.size(); first += atOnce) {
        std::vector<std::future<Result>> running;
        // Each thread uses its own object, so the run counter is not shared. Five addresses with
        // atOnce 2 run as 2, 2 and 1; a batch ends before the next starts, and results keep the
        // order of urls.
        for (std::size_t i = first; i < std::min(urls.size(), first + atOnce); ++i)
            running.push_back(std::async(std::launch::async, [url = urls[i]] { return HeadlessChromium().dumpDom(url); }));
        for (auto& result : running)
            results.push_back(result.get());
    }
    return results;
}

HeadlessChromium::Loads HeadlessChromium::failedLoads(const fs::path& page)
{
    // The frame and the page are both file:// documents: the probe may look into the frame
    // and request files only with file access from files allowed.
    static constexpr const char* kProbe = R"(<!DOCTYPE html>
<html><body><iframe id="page" width="1000" height="800" src="PAGE"></iframe><pre id="failed"></pre>
<script>
function readable(address) {
  const request = new XMLHttpRequest();
  try {
    request.open('GET', address, false);
    request.send();
    return request.status === 0 || (request.status >= 200 && request.status < 300);
  } catch (e) {
    return false;
  }
}
function check(doc, failed) {
  for (const image of doc.images)
    if (!image.complete || image.naturalWidth === 0) failed.push('image ' + image.src);
  for (const link of doc.querySelectorAll('link[rel~="stylesheet" i]'))
    if (!readable(link.href)) failed.push('style sheet ' + link.href);
  for (const element of doc.querySelectorAll('[background]')) {
    const address = new URL(element.getAttribute('background'), doc.baseURI).href;
    if (!readable(address)) failed.push('image ' + address);
  }
  for (const frame of doc.querySelectorAll('frame, iframe')) {
    if (frame.contentDocument) check(frame.contentDocument, failed);
    else failed.push('frame ' + frame.src);
  }
}
window.addEventListener('load', () => {
  const failed = [];
  const doc = document.getElementById('page').contentDocument;
  if (doc) check(doc, failed);
  else failed.push('page ' + document.getElementById('page').src);
  document.getElementById('failed').textContent = 'PROBE-DONE\n' + failed.join('\n') + '\nPROBE-END';
});
</script></body></html>
)";
    Loads loads;
    std::string probe = kProbe;
    // fileUrl percent-encodes quotes and angle brackets, so a strange file name cannot end the src
    // attribute early.
    probe.replace(probe.find("PAGE"), 4, fileUrl(fs::absolute(page)));
    // run raises m_runs itself, so adding one here gives the probe the same number as its run.
    const fs::path probeFile = m_work / ("probe" + std::to_string(m_runs + 1) + ".html");
    writeFile(probeFile, probe);
    const Result result = run(fileUrl(probeFile), {"--allow-file-access-from-files", "--dump-dom"}, true);
    loads.log = result.log;
    const std::string dom = result.output;
    // The dump also contains the probe's script, but there the marker is followed by a backslash
    // and an 'n', not a line break, so this finds only the written report. The first PROBE-END
    // belongs to the report as well, because its element stands before the script.
    const auto begin = dom.find("PROBE-DONE\n");
    const auto end = dom.find("PROBE-END");
    if (!result.ran || begin == std::string::npos || end == std::string::npos || end < begin) {
        loads.log += "\nthe probe did not report";
        return loads;
    }
    loads.ran = true;
    std::string line;
    // 11 is the length of "PROBE-DONE\n". A line break precedes PROBE-END, so the last entry is
    // closed too; with no failures only empty lines remain, and those are skipped.
    for (const char c : dom.substr(begin + 11, end - begin - 11)) {
        if (c != '\n') {
            line += c;
            continue;
        }
        // The dump is serialized HTML, so an address with '&' arrives as "&amp;" and has to be
        // decoded.
        if (!line.empty())
            loads.failed.push_back(textOf(line));
        line.clear();
    }
    return loads;
}

HeadlessChromium::Result HeadlessChromium::screenshot(const std::string& url, const fs::path& png, int width,
                                                      int height)
{
    std::error_code ignored;
    // Removes a picture from an earlier run; otherwise the check below could take it for the new
    // one.
    fs::remove(png, ignored);
    Result result = run(url,
                        {"--screenshot=" + fs::absolute(png).string(),
                         "--window-size=" + std::to_string(width) + "," + std::to_string(height), "--hide-scrollbars"},
                        false);
    if (result.ran && !fs::exists(png)) {
        result.ran = false;
        result.log += "\nno screenshot was written to " + png.string();
    }
    return result;
}

HeadlessChromium::Result HeadlessChromium::run(const std::string& url, const std::vector<std::string>& modeArgs,
                                               bool wantOutput)
{
    Result result;
    if (!available()) {
        result.log = m_whyNot;
        return result;
    }
    if (!isLocalUrl(url)) {
        result.log = "refused to load " + url + ": only file:// and loopback addresses";
        return result;
    }
    // The number keeps the profile, output and log of one run apart from those of the next.
    const int runNumber = ++m_runs;
    const fs::path profile = m_work / ("profile" + std::to_string(runNumber));
    const fs::path outFile = m_work / ("out" + std::to_string(runNumber) + ".txt");
    const fs::path logFile = m_work / ("log" + std::to_string(runNumber) + ".txt");
    fs::create_directories(profile);

    std::vector<std::string> args = {kProgram,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     // Only loopback names resolve, so that nothing a page
                                     // refers to is fetched from elsewhere.
                                     "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1",
                                     "--enable-logging=stderr",
                                     "--v=0",
                                     "--user-data-dir=" + profile.string()};
    args.insert(args.end(), modeArgs.begin(), modeArgs.end());
    args.push_back(url);
    // Built before the fork: dumpDoms runs this in several threads, and in such a process the
    // child may make only async-signal-safe calls until it executes the browser. The pointers
    // refer to args, which must not change any more.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    // Parent and child both set the process group, so it exists before the parent may signal it,
    // whichever of the two runs first.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own process group, so that a hung browser is stopped with all its helpers.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come; the changed
        // parent id shows this.
        if (::getppid() != parent)
            ::_exit(127);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || null < 0)
            ::_exit(127);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(kProgram, argv.data());
        ::_exit(127);
    }
    if (pid < 0) {
        result.log = "the browser could not be started";
        return result;
    }
    ::setpgid(pid, pid);

    const auto deadline = std::chrono::steady_clock::now() + m_bound;
    int status = 0;
    // WNOHANG returns 0 while the browser runs, which lets the loop check the deadline about every
    // 50 ms instead of blocking.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            killGroup(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Helpers that outlived the browser go with it.
    killGroup(pid, SIGKILL);

    // A browser killed by a signal reports 128 plus its number, so one stopped at the deadline by
    // SIGKILL gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (fs::exists(logFile))
        result.log += readFile(logFile);
    if (result.timedOut)
        result.log += "\nthe browser did not finish within " + std::to_string(m_bound.count()) + " s";
    if (wantOutput && fs::exists(outFile))
        result.output = readFile(outFile);
    // An empty dump counts as a failed run even with exit code 0; callers that want no output,
    // such as screenshot, check their own result.
    result.ran = !result.timedOut && result.exitCode == 0 && (!wantOutput || !result.output.empty());
    std::error_code ignored;
    // Only the profile is removed; the output and log files of the run stay.
    fs::remove_all(profile, ignored);
    return result;
}

std::string HeadlessChromium::fileUrl(const fs::path& file)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // The unsigned type keeps the table index below 16 for bytes of 0x80 and above. A space (0x20)
    // becomes "%20", while slashes stay as separators.
    for (unsigned char c : fs::absolute(file).lexically_normal().string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

bool HeadlessChromium::isLocalUrl(const std::string& url)
{
    const std::string text = lower(url);
    if (text.rfind("file:///", 0) == 0)
        return true;
    // After the host only a port, a path or the end may follow, so a longer host name that merely
    // begins with "localhost" does not match.
    static const std::regex kLoopback(R"(^https?://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]+)?(/.*)?$)");
    return std::regex_match(text, kLoopback);
}

std::string HeadlessChromium::textOf(const std::string& dom)
{
    // A plain scan rather than a regular expression: report pages can be large.
    std::string text;
    text.reserve(dom.size());
    const std::string lowered = lower(dom);
    std::size_t at = 0;
    while (at < dom.size()) {
        if (dom[at] != '<') {
            text += dom[at++];
            continue;
        }
        const std::size_t close = dom.find('>', at);
        if (close == std::string::npos)
            break;
        // The content of scripts and styles is not shown.
        for (const char* hidden : {"script", "style"}) {
            const std::string open = std::string("<") + hidden;
            // Looks at the character after the name, so that a longer tag name that starts with
            // "style" is not taken for a style element.
            const char next = lowered.size() > at + open.size() ? lowered[at + open.size()] : '>';
            if (lowered.compare(at, open.size(), open) == 0 && (next == '>' || std::isspace(static_cast<unsigned char>(next)))) {
                const std::size_t end = lowered.find(std::string("</") + hidden, close);
                // Moves to the closing tag, which the step below then skips like any other.
                // Without a closing tag the rest of the text is hidden.
                at = end == std::string::npos ? dom.size() : end;
                break;
            }
        }
        if (at < dom.size() && dom[at] == '<') {
            const std::size_t tagEnd = dom.find('>', at);
            at = tagEnd == std::string::npos ? dom.size() : tagEnd + 1;
        }
        // Each tag leaves a space, so words in neighbouring elements do not run together:
        // "a<b>c</b>" gives "a c " before folding.
        text += ' ';
    }
    // Entities are decoded only after the tags are gone, since "&lt;b&gt;" is text and would
    // otherwise be removed as a tag. Folding comes last and so also covers decoded white space.
    text = decodeEntities(text);
    std::string folded;
    for (char c : text) {
        const bool space = std::isspace(static_cast<unsigned char>(c));
        // Drops white space at the start and after another space; one trailing space can remain
        // and is removed below.
        if (space && (folded.empty() || folded.back() == ' '))
            continue;
        folded += space ? ' ' : c;
    }
    if (!folded.empty() && folded.back() == ' ')
        folded.pop_back();
    return folded;
}

}  // namespace testsupport
