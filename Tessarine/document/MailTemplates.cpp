/*
 * Reads mail templates from a folder and turns a chosen one into mail text. ReadMailTemplates
 * parses each file into a MailTemplate and FindMailTemplate looks one up by name.
 * MailPlaceholderText makes the address text that FillMailPlaceholder puts into the template's
 * text. The functions share no state.
 */
#include "MailTemplates.h"

#include "VarloRunTime.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The value after the key's first place up to the line break (or the end of the text).
std::string LineValue(std::string_view content, std::string_view key)
{
    // The key is found anywhere, not just at the start of a line, so a missing "TIPS:" line lets
    // the same word inside the mail text count. Blanks after the key stay in the value.
    const std::size_t at = content.find(key);
    if (at == std::string_view::npos)
        return {};
    std::string_view value = content.substr(at + key.size());
    value = value.substr(0, value.find_first_of("\r\n"));
    return std::string(value);
}

}  // namespace

MailTemplate ParseMailTemplate(const std::string& path, std::string_view content)
{
    MailTemplate result;
    result.path = path;
    result.name = LineValue(content, "TEMPLATE:");
    result.tips = LineValue(content, "TIPS:");
    result.subject = LineValue(content, "SUBJECT:");
    if (const std::size_t at = content.find("TEXT:"); at != std::string_view::npos) {
        std::string_view text = content.substr(at + 5);
        // Only one line break is taken off, so a text ending in two keeps the first.
        if (text.ends_with("\r\n"))
            text.remove_suffix(2);
        else if (text.ends_with('\n'))
            text.remove_suffix(1);
        result.text = std::string(text);
    }
    return result;
}

std::vector<MailTemplate> ReadMailTemplates(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".txt" && it->is_regular_file(error))
            files.push_back(it->path());
    }
    // A directory is listed in no fixed order. Sorting makes the result repeatable, and it decides
    // which of two templates with the same name FindMailTemplate returns.
    std::sort(files.begin(), files.end());
    std::vector<MailTemplate> templates;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            RuntimeTrace(crG23, "CDlgSendMail::ParseTemplateFile() - invalid path. %s\n", file.c_str());
            continue;
        }
        std::ostringstream content;
        content << in.rdbuf();
        if (content.str().empty())
            continue;
        templates.push_back(ParseMailTemplate(file.string(), content.str()));
    }
    return templates;
}

const MailTemplate* FindMailTemplate(const std::vector<MailTemplate>& templates, const std::string& name)
{
    for (const MailTemplate& candidate : templates) {
        // The pointer leads into the caller's vector and holds only while that vector lives and is
        // not changed.
        if (candidate.name == name)
            return &candidate;
    }
    RuntimeTrace(crG23, "CDlgSendMail::GetEmailTemplate() - Template not found.\n");
    return nullptr;
}

std::string MailPlaceholderText(const std::vector<std::string>& selectedUrls, const std::string& currentUrl)
{
    if (selectedUrls.empty())
        return currentUrl;
    std::string text;
    // Each address ends with a line feed, the last one too, while the current page's address above
    // gets none.
    for (const std::string& url : selectedUrls)
        text += url + "\n";
    return text;
}

std::string FillMailPlaceholder(const std::string& text, const std::string& addresses)
{
    const std::size_t open = text.find('%');
    if (addresses.empty() || open == std::string::npos)
        return text;
    const std::size_t close = text.find('%', open + 1);
    if (close == std::string::npos)
        return text;
    // Both percent signs go with the word: "See %page% now" with "A" gives "See A now". Any
    // earlier "%" counts as the opening one, so a "50%" before the placeholder would shift the
    // span.
    return text.substr(0, open) + addresses + text.substr(close + 1);
}

std::string OneLineSubject(std::string_view subject)
{
    std::string line;
    for (const char c : subject) {
        const auto byte = static_cast<unsigned char>(c);
        // Dropped characters leave no blank behind, so "a\r\nb" becomes "ab". Bytes from 0x80 up
        // stay, which keeps UTF-8 letters whole.
        if (byte >= 0x20 && byte != 0x7F)
            line += c;
    }
    return line;
}
