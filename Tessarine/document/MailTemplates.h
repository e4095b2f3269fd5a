#pragma once

// Mail templates of the template folder and the mail made of one: a template file ("*.txt")
// names its template ("TEMPLATE:"), its hint ("TIPS:"), the subject ("SUBJECT:") and the text
// ("TEXT:", to the end of the file); the first word between two "%" in the text stands for
// the selected addresses.

#include <string>
#include <string_view>
#include <vector>

struct MailTemplate {
    std::string path;
    std::string name;
    std::string tips;
    std::string subject;
    std::string text;
};

// The template of a file's text. Each key counts at its first place in the text; its value
// runs to the next line break ("TEXT:" to the end, less one final LF or CR LF); a missing
// key gives an empty value.
MailTemplate ParseMailTemplate(const std::string& path, std::string_view content);

// The templates of the "*.txt" files directly in the folder, in the order of their names;
// empty files and files that cannot be read are left out.
std::vector<MailTemplate> ReadMailTemplates(const std::string& folder);

// The first template with exactly that name; null when there is none.
const MailTemplate* FindMailTemplate(const std::vector<MailTemplate>& templates, const std::string& name);

// What stands for the placeholder: each selected address followed by a line feed, else the
// selected page's address.
std::string MailPlaceholderText(const std::vector<std::string>& selectedUrls, const std::string& currentUrl);

// The text with its first "%word%" span replaced by the addresses; unchanged when the
// addresses are empty or the text holds no such span.
std::string FillMailPlaceholder(const std::string& text, const std::string& addresses);

// The subject as one header line: line breaks and other control characters dropped.
std::string OneLineSubject(std::string_view subject);
