// Mail from the desktop: templates read from the template folder, the selected addresses in
// the placeholder, and the three ways out: an SMTP server (an aiosmtpd sink on loopback), the
// compose window through xdg-email (a stand-in mailto: handler in the test's XDG folders
// records what it is given), and the mail program with the text on the clipboard.

#include "MailSending.h"
#include "MailTemplates.h"
#include "PreferenceValues.h"
#include "ScanUi.h"

#include "SmtpSink.h"
#include "XvfbDisplay.h"

#include <sys/stat.h>

#include <fstream>
#include <map>

namespace {

using namespace doctest;

// Each row is parsed from a string, so no folder is involved. A name, tips or subject ends at its
// line break, while the text runs from the first "TEXT:" to the end of the content, even over
// later lines that look like keys. In the fifth row the name is therefore "first" and both
// TEMPLATE lines still belong to the text.
TEST(MailTemplateFiles, KeysAreReadAtTheirFirstPlaceAndTheTextKeepsItsLastCharacter)
{
    // The initialisers of expected follow the order path, name, tips, subject, text. The path
    // stays empty here because it is compared with "p" instead of with the row.
    const struct {
        const char* content;
        MailTemplate expected;
    } cases[] = {
        {"TEMPLATE:Broken\nTIPS: tell the author\nSUBJECT:Links\nTEXT:Please fix %urls%.\n",
         {"", "Broken", " tell the author", "Links", "Please fix %urls%."}},
        {"TEMPLATE:A\r\nSUBJECT:S\r\nTEXT:line 1\r\nline 2\r\n", {"", "A", "", "S", "line 1\r\nline 2"}},
        // No final line break: nothing is cut.
        {"TEMPLATE:A\nTEXT:ends here!", {"", "A", "", "", "ends here!"}},
        // Only one final line break goes.
        {"TEXT:two\n\n", {"", "", "", "", "two\n"}},
        // A key on the last line runs to the end; the first place of a key counts.
        {"TEXT:x\nTEMPLATE:first\nTEMPLATE:second", {"", "first", "", "", "x\nTEMPLATE:first\nTEMPLATE:second"}},
        {"no keys at all\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // The path is only carried into the result. No file named "p" has to exist.
        const MailTemplate parsed = ParseMailTemplate("p", c.content);
        EXPECT_EQ(parsed.path, "p");
        EXPECT_EQ(parsed.name, c.expected.name);
        EXPECT_EQ(parsed.tips, c.expected.tips);
        EXPECT_EQ(parsed.subject, c.expected.subject);
        EXPECT_EQ(parsed.text, c.expected.text);
    }
}

// Of the five files only a.txt and b.txt become templates: c.txt is empty, d.htm has another
// extension and sub is not descended into. b.txt is written first but a.txt is expected at index
// 0, so the order comes from the file names and decides which of two templates with the same name
// is found.
TEST(MailTemplateFiles, TheFolderListsItsTextFilesAndANameFindsTheFirst)
{
    testsupport::TempDir folder;
    testsupport::writeFile(folder.path() / "b.txt", "TEMPLATE:Same\nTEXT:from b\n");
    testsupport::writeFile(folder.path() / "a.txt", "TEMPLATE:Same\nTEXT:from a\n");
    testsupport::writeFile(folder.path() / "c.txt", "");
    testsupport::writeFile(folder.path() / "d.htm", "TEMPLATE:Not a template\n");
    std::filesystem::create_directories(folder.path() / "sub");
    testsupport::writeFile(folder.path() / "sub" / "e.txt", "TEMPLATE:Nested\n");
    const std::vector<MailTemplate> templates = ReadMailTemplates(folder.path().string());
    // This has to be an ASSERT, because the next check indexes the vector and would read past its
    // end if the list were empty.
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_EQ(templates[0].path, (folder.path() / "a.txt").string());
    const MailTemplate* found = FindMailTemplate(templates, "Same");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, "from a");
    // Names are compared with regard to case. A name that is not found gives a null pointer, which
    // callers must check before use.
    EXPECT_EQ(FindMailTemplate(templates, "same"), nullptr);
    // A missing folder counts as a folder without templates; it gives an empty list and no
    // exception.
    EXPECT_TRUE(ReadMailTemplates((folder.path() / "missing").string()).empty());
}

// MailPlaceholderText makes the replacement and FillMailPlaceholder puts it in. Selected addresses
// each get a line feed after them, the last one too, while the current address, used only when
// nothing is selected, gets none. If both are empty, "%urls%" stays in the text. Other percent
// signs, as in "%x%" or "100%", are left alone.
TEST(MailTemplateFiles, ThePlaceholderTakesTheSelectedAddresses)
{
    const std::vector<std::string> three = {"http://a/1", "http://a/2", "http://a/3"};
    const struct {
        std::string text;
        std::vector<std::string> selected;
        std::string current;
        std::string expected;
    } cases[] = {
        {"See %urls% now %x%", three, "http://a/", "See http://a/1\nhttp://a/2\nhttp://a/3\n now %x%"},
        {"See %urls%", {}, "http://a/", "See http://a/"},
        {"See %urls%", {}, "", "See %urls%"},
        {"No placeholder", three, "", "No placeholder"},
        {"Only 100% sure", three, "", "Only 100% sure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FillMailPlaceholder(c.text, MailPlaceholderText(c.selected, c.current)), c.expected);
    }
    // Control characters are dropped, not replaced by blanks: CR, LF, tab and 0x7F disappear, so
    // "Hi" and "Bcc:" run together. The ordinary blank after "Bcc:" stays.
    EXPECT_EQ(OneLineSubject("Hi\r\nBcc: x@example.org\t\x7f!"), "HiBcc: x@example.org!");
}

// The rows fix the order of choice. SMTP needs the server, both addresses and the switch that
// chooses it. If one is missing, the leading flag picks the compose window, even when a mail
// program is set as in the third row. With that flag off the mail program is used, and with no
// program either there is no route.
TEST(MailRoutes, TheChosenServerWithSenderAndRecipientGoesFirstElseTheUsersSetting)
{
    const struct {
        MailRouteSettings settings;
        MailRoute route;
    } cases[] = {
        {{true, "", "127.0.0.1:25", "a@b", "c@d", true, "", ""}, MailRoute::kSmtp},
        {{false, "/bin/mail", "127.0.0.1:25", "a@b", "c@d", true, "", ""}, MailRoute::kSmtp},
        {{true, "/bin/mail", "127.0.0.1:25", "", "c@d", true, "", ""}, MailRoute::kComposeWindow},
        {{false, "/bin/mail", "", "a@b", "c@d", true, "", ""}, MailRoute::kMailProgram},
        // The server not chosen on the External programs page.
        {{true, "", "127.0.0.1:25", "a@b", "c@d", false, "", ""}, MailRoute::kComposeWindow},
        {{false, "/bin/mail", "127.0.0.1:25", "a@b", "c@d", false, "", ""}, MailRoute::kMailProgram},
        {{false, "", "", "", "", false, "", ""}, MailRoute::kNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMailRoute(c.settings), c.route);
}

// ---- the ways out, through the document ----

std::string DecodedQuotedPrintable(const std::string& text)
{
    // Undoes quoted-printable so that a received body can be compared byte for byte. "=C3" becomes
    // the single byte 0xC3, and "=" at a line end is a soft break that joins two lines. Anything
    // else after "=" that does not start with a hex digit makes std::stoi throw, which fails the
    // test.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            // Split has already turned CR LF into LF, so soft breaks in a body taken from it
            // arrive in this shorter form.
            i += 1;
        } else {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Collects six bits per character and puts out a byte whenever eight are there; count is the
// number of bits not yet used. For "TWE=": T and W give 12 bits, "M" goes out and 4 remain; E
// makes 10, "a" goes out and 2 remain, which are padding and are dropped.
std::string DecodedBase64(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        // Skips the "=" padding and line breaks, which are not in the alphabet and carry no bits.
        if (value == std::string::npos)
            continue;
        // Old bits may run out of the top of the 32-bit value. That loses nothing, because the
        // shift is unsigned and only the lowest count bits are still needed.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if ((count += 6) >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

// The header lines (unfolded) and the body of a received message, LF line ends.
struct ReceivedParts {
    std::vector<std::string> headers;
    std::string body;
};

// Drops each CR that stands before an LF, then cuts at the first empty line. Without an empty line
// everything counts as headers and the body is empty. The compose window test also uses it merely
// to normalise line ends, by putting "\n\n" in front of the text so that the header part is empty.
ReceivedParts Split(std::string content)
{
    std::string normal;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (!(content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n'))
            normal += content[i];
    }
    ReceivedParts parts;
    const std::size_t end = normal.find("\n\n");
    std::istringstream lines(normal.substr(0, end));
    for (std::string line; std::getline(lines, line);) {
        // A line starting with a blank or tab continues the header before it. The leading blank is
        // kept, so a subject folded between two encoded words has a blank between them, which
        // DecodedSubject passes over.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !parts.headers.empty())
            parts.headers.back() += line;
        else
            parts.headers.push_back(line);
    }
    parts.body = end == std::string::npos ? "" : normal.substr(end + 2);
    return parts;
}

// Gives the first header with exactly this spelling. An absent header and one with an empty value
// both give an empty string.
std::string HeaderValue(const ReceivedParts& parts, const std::string& name)
{
    for (const std::string& line : parts.headers) {
        if (line.starts_with(name + ": "))
            return line.substr(name.size() + 2);
    }
    return {};
}

// The subject's encoded words decoded (base64 words of UTF-8 joined).
std::string DecodedSubject(const std::string& value)
{
    // The 10 is the length of "=?UTF-8?B?". Bytes of successive words are simply joined, so a
    // character divided between two words comes out whole. Text outside encoded words is ignored,
    // which means a plain ASCII subject gives an empty result and has to be compared through
    // HeaderValue.
    std::string out;
    std::size_t at = 0;
    while ((at = value.find("=?UTF-8?B?", at)) != std::string::npos) {
        const std::size_t end = value.find("?=", at + 10);
        out += DecodedBase64(value.substr(at + 10, end - at - 10));
        at = end + 2;
    }
    return out;
}

// Records what the document asks of the user interface, so that the tests can check it after a
// send. The lists only grow during a test; a count therefore covers all sends so far.
class MailUi : public ScanUi {
public:
    bool SetClipboardText(const std::string& text) override
    {
        // The text is recorded even when the call is set to report failure, so an entry here does
        // not mean that the document saw success.
        clipboard.push_back(text);
        return clipboardWorks;
    }
    void ShowPreferencesPage(int page) override { preferencePages.push_back(page); }
    std::vector<std::string> clipboard;
    bool clipboardWorks = true;
    std::vector<int> preferencePages;
};

// Fixture for sending through the real document. Settings go into the program's "Settings" section
// and are picked up by the next send, so a test can change server or route between two calls on
// the same document.
class DesktopMail : public DocumentOnPrivateBus<MailUi> {
protected:
    static void SetProgramSetting(const char* name, const std::string& value)
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test runs on, though
        // it is marked as failed.
        ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteString(name, value));
    }
    static void SetSwitch(const char* name, int value)
    {
        ASSERT_TRUE(ProfileSection::ForWriting("Settings").WriteInt(name, value));
    }
    // A script in the test's folder, runnable.
    std::filesystem::path Script(const std::string& name, const std::string& body)
    {
        // Calling this again with the same name puts a new body at the same path. The compose
        // window test relies on that to make its registered handler fail.
        const std::filesystem::path path = environment.root() / name;
        testsupport::writeFile(path, "#!/bin/sh\n" + body);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // The body with the selected addresses: "&", "%", "#", a line of one ".".
    const std::vector<std::string> selected = {"http://127.0.0.1/a?x=1&y=%41#top", "http://127.0.0.1/b c.html"};
    // The subject literal is split before "e" because a hex escape takes every hex digit that
    // follows, and "\x9Fe" would be read as one character. In the text, "%urls%." puts the "." on
    // a line of its own, since the last address ends in a line feed. In SMTP such a line ends the
    // message unless it is escaped, so "end of list" shows whether the rest got through.
    const MailTemplate mail = {"", "Report", "", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 100% broken links",
                               "Dear author,\n\nthese pages:\n%urls%.\nend of list\n\n-- \nV\xC3\xA9rifi\xC3\xA9"};
    const std::string expectedText = "Dear author,\n\nthese pages:\nhttp://127.0.0.1/a?x=1&y=%41#top\n"
                                     "http://127.0.0.1/b c.html\n.\nend of list\n\n-- \nV\xC3\xA9rifi\xC3\xA9";
};

TEST_F(DesktopMail, ATemplateMailReachesTheSmtpServerByteForByte)
{
    testsupport::SmtpSink sink;
    SetProgramSetting("SmtpServer", sink.server());
    SetProgramSetting("MailSender", "desktop@example.org");
    SetProgramSetting("MailRecipient", "author@example.org");
    ASSERT_TRUE(doc.SendTemplateMail(mail, selected)) << (ui.messages.empty() ? "" : ui.messages.back());

    // A subject with a line break adds no header.
    ASSERT_TRUE(doc.SendEmail("Hi\r\nBcc: spy@example.org", "text"));
    const std::vector<testsupport::ReceivedMail> received = sink.waitForMessages(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].mailFrom, "desktop@example.org");
    EXPECT_EQ(received[0].rcptTo, std::vector<std::string>{"author@example.org"});
    const ReceivedParts first = Split(received[0].content);
    EXPECT_EQ(HeaderValue(first, "From"), "<desktop@example.org>");
    EXPECT_EQ(HeaderValue(first, "To"), "<author@example.org>");
    // The subject has non-ASCII characters and travels as encoded words, so it is decoded before
    // the comparison.
    EXPECT_EQ(DecodedSubject(HeaderValue(first, "Subject")), mail.subject);
    EXPECT_EQ(HeaderValue(first, "Content-Type"), "text/plain; charset=UTF-8");
    std::string body = DecodedQuotedPrintable(first.body);
    // The delivered body ends with a line break that the template text does not have. Exactly one
    // is taken off, so a further one would still show as a difference.
    ASSERT_TRUE(body.ends_with("\n"));
    body.pop_back();
    EXPECT_EQ(body, expectedText);

    const ReceivedParts second = Split(received[1].content);
    EXPECT_EQ(HeaderValue(second, "Subject"), "HiBcc: spy@example.org");
    // Checks the header side of the attempt; the recipients compared next are the envelope side,
    // which decides where the mail really goes.
    EXPECT_EQ(HeaderValue(second, "Bcc"), "");
    EXPECT_EQ(received[1].rcptTo, std::vector<std::string>{"author@example.org"});
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DesktopMail, ARefusedOrUnreachableServerIsToldToTheUser)
{
    SetProgramSetting("MailSender", "desktop@example.org");
    SetProgramSetting("MailRecipient", "author@example.org");
    {
        testsupport::SmtpSink refusing(testsupport::SmtpSink::Mode::RefuseRecipients);
        SetProgramSetting("SmtpServer", refusing.server());
        EXPECT_FALSE(doc.SendTemplateMail(mail, selected));
        // ui.messages is never cleared, so the counts 1, 2 and 3 in this test stand for one new
        // message per failed send.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find("was not sent"), std::string::npos) << ui.messages[0];
    }
    // Port 9 of loopback: nothing listens there.
    SetProgramSetting("SmtpServer", "127.0.0.1:9");
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_NE(ui.messages[1].find("127.0.0.1:9"), std::string::npos) << ui.messages[1];
    // An address that could add a header is never sent.
    SetProgramSetting("MailRecipient", "a@b>\r\nBcc: <c@d");
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    EXPECT_EQ(ui.messages.size(), 3u);
}

// Follows a password from the preferences to the store and back, then sends with a login, without
// one, and with every route switched off. The same chosen object is changed and written again
// before each new situation.
TEST_F(DesktopMail, TheServersLoginIsStoredScrambledAndNeverSentWithoutEncryption)
{
    testsupport::SmtpSink sink;
    ProgramPreferences chosen;
    chosen.useSmtp = true;
    chosen.smtpServer = sink.server();
    chosen.mailSender = "desktop@example.org";
    chosen.mailRecipient = "author@example.org";
    chosen.smtpUser = "desk";
    chosen.smtpPassword = "s3cret p\xC3\xA4ss";
    chosen.Write();
    std::vector<std::uint8_t> stored;
    const ProfileSection settings = ProfileSection::ForReading("Settings");
    // Reads the raw bytes from the store, past ProgramPreferences, to see what is really kept. The
    // scrambled form has the length of the password, here 12 bytes because the "ä" takes two.
    ASSERT_EQ(settings.key()->readBinary("SmtpPassword", stored), platform::registry::Status::Ok);
    const std::string storedText(stored.begin(), stored.end());
    EXPECT_EQ(stored.size(), chosen.smtpPassword.size());
    EXPECT_EQ(storedText.find("s3cret"), std::string::npos);
    // A fresh object is used so that the values can only come from the store and not from what
    // chosen still holds.
    ProgramPreferences read;
    read.Read();
    EXPECT_TRUE(read.useSmtp);
    EXPECT_EQ(read.smtpUser, "desk");
    EXPECT_EQ(read.smtpPassword, chosen.smtpPassword);

    // The sink offers no STARTTLS: the login is not tried, nothing is sent, the user is told.
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("was not sent"), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(sink.messages().empty());

    // Without a login the chosen server takes the mail; not chosen, it is not used.
    chosen.smtpUser.clear();
    chosen.Write();
    EXPECT_TRUE(doc.SendEmail("s", "t"));
    EXPECT_EQ(sink.waitForMessages(1).size(), 1u);
    chosen.useSmtp = false;
    chosen.useMapi = false;
    chosen.mailReader.clear();
    chosen.Write();
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("No mail program is set"), std::string::npos) << ui.questions[0];
    // Still the one mail from before: with the server switched off nothing more has reached the
    // sink.
    EXPECT_EQ(sink.messages().size(), 1u);
}

TEST(MailPreferences, TheChosenServerNeedsServerSenderAndRecipientThatChangeNoCommand)
{
    using P = ProgramPreferences;
    const struct {
        const char* name;
        bool chosen;
        std::string server;
        std::string sender;
        std::string recipient;
        std::string user;
        P::Field fault;
    } rows[] = {
        {"all given", true, "127.0.0.1:2525", "a@example.org", "b@example.org", "", P::kNoField},
        {"a login", true, "mail.example.org", "a@example.org", "b@example.org", "desk", P::kNoField},
        {"not chosen, nothing checked", false, "", "a", "b\r\nBcc: c", "x\ny", P::kNoField},
        {"no server", true, "", "a@example.org", "b@example.org", "", P::kSmtpServer},
        {"a server with a blank", true, "mail example.org", "a@example.org", "b@example.org", "", P::kSmtpServer},
        {"a server with a line break", true, "mail\r\nRCPT", "a@example.org", "b@example.org", "", P::kSmtpServer},
        {"no sender", true, "127.0.0.1", "", "b@example.org", "", P::kMailSender},
        {"a sender with a name", true, "127.0.0.1", "Me <a@example.org>", "b@example.org", "", P::kMailSender},
        {"a recipient adding a header", true, "127.0.0.1", "a@example.org", "b@x>\r\nBcc: <c@x", "",
         P::kMailRecipient},
        {"a user with a line break", true, "127.0.0.1", "a@example.org", "b@example.org", "desk\r\nQUIT",
         P::kSmtpUser},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        P values;
        values.useSmtp = row.chosen;
        values.smtpServer = row.server;
        values.mailSender = row.sender;
        values.mailRecipient = row.recipient;
        values.smtpUser = row.user;
        std::string message;
        EXPECT_EQ(values.Check(message), row.fault);
        // The message and the returned field must agree: there is a text exactly when a field is
        // at fault.
        EXPECT_EQ(message.empty(), row.fault == P::kNoField) << message;
    }
}

// The query of a mailto: address decoded into its fields.
std::map<std::string, std::string> MailtoFields(const std::string& address)
{
    // Splits at "&" first and decodes afterwards, so an encoded "%26" stays inside its value.
    // Decoding is done once: "%2541" becomes "%41", as in the first selected address. The
    // recipient before "?" is ignored, field names keep their case, and a repeated name keeps its
    // last value.
    std::map<std::string, std::string> fields;
    const std::size_t query = address.find('?');
    if (query == std::string::npos)
        return fields;
    std::istringstream parts(address.substr(query + 1));
    for (std::string part; std::getline(parts, part, '&');) {
        const std::size_t equals = part.find('=');
        std::string value;
        for (std::size_t i = equals + 1; i < part.size(); ++i) {
            // Both digits must still lie within the part; a "%" too near the end is taken as it
            // stands.
            if (part[i] == '%' && i + 2 < part.size()) {
                value += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                value += part[i];
            }
        }
        fields[part.substr(0, equals)] = value;
    }
    return fields;
}

TEST_F(DesktopMail, TheComposeWindowGetsTheSameSubjectAndText)
{
    // The stand-in mail client: the desktop's mailto: handler, recording its argument.
    const std::filesystem::path record = environment.root() / "mailto.txt";
    // The script overwrites its record on each run and adds no line break, so the file holds
    // exactly the address of the latest call.
    const std::filesystem::path client = Script("mail-client", "printf '%s' \"$1\" > '" + record.string() + "'\n");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Building a path from a null pointer is undefined, so the test must stop here if either
    // folder is not set.
    ASSERT_TRUE(data && config);
    std::filesystem::create_directories(std::filesystem::path(data) / "applications");
    // The desktop entry makes the script known as an application for mailto: addresses, and
    // mimeapps.list below makes it the default one. "%u" hands it the whole address as one
    // argument.
    testsupport::writeFile(std::filesystem::path(data) / "applications" / "test-mail-client.desktop",
                           "[Desktop Entry]\nType=Application\nName=Test mail client\nExec=" + client.string() +
                               " %u\nMimeType=x-scheme-handler/mailto;\n");
    std::filesystem::create_directories(config);
    testsupport::writeFile(std::filesystem::path(config) / "mimeapps.list",
                           "[Default Applications]\nx-scheme-handler/mailto=test-mail-client.desktop\n");
    // xdg-email's generic way: the desktop's default mailto: handler, on a display.
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.available()) << display.whyNot();
    // These variables could lead xdg-email to another mail command than the handler registered
    // above.
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "MAILER"})
        ::unsetenv(variable);
    SetSwitch("UseMapi", 1);

    ASSERT_TRUE(doc.SendTemplateMail(mail, selected)) << (ui.messages.empty() ? "" : ui.messages.back());
    // The record is read without waiting, so this relies on the send returning only after the
    // handler has finished. The failing handler further down relies on the same, as its exit
    // status must reach the document.
    std::map<std::string, std::string> fields = MailtoFields(testsupport::readFile(record));
    EXPECT_EQ(fields["subject"], mail.subject);
    // A mailto: body has CR LF line ends.
    EXPECT_EQ(Split("\n\n" + fields["body"]).body, expectedText);

    ASSERT_TRUE(doc.SendEmail("Hi\r\nBcc: spy@example.org", "t"));
    fields = MailtoFields(testsupport::readFile(record));
    EXPECT_EQ(fields["subject"], "HiBcc: spy@example.org");
    EXPECT_EQ(fields.count("bcc"), 0u);

    // A handler that fails is a failure the user is told.
    Script("mail-client", "exit 4\n");
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("xdg-email"), std::string::npos) << ui.messages[0];
}

TEST_F(DesktopMail, TheMailProgramStartsInItsFolderWithTheTextOnTheClipboard)
{
    // The program notes the folder it started in once it is done.
    const std::filesystem::path started = environment.root() / "started";
    SetSwitch("UseMapi", 0);
    // The script writes to a ".part" file and then renames it. The rename happens in one step, so
    // once "started" exists its content is complete and the loop below cannot read half a path.
    SetProgramSetting("MailReader",
                      Script("mail-program", "pwd -P > '" + started.string() + ".part' && mv '" + started.string() +
                                                 ".part' '" + started.string() + "'\n")
                          .string());
    ASSERT_TRUE(doc.SendTemplateMail(mail, selected));
    EXPECT_EQ(ui.clipboard, std::vector<std::string>{expectedText});
    // The send does not wait for the mail program to end, so the test polls for its file. The long
    // limit matters only on failure; normally the loop ends within 20 ms of the file appearing.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(std::filesystem::exists(started));
    std::string folder = testsupport::readFile(started);
    if (folder.ends_with('\n'))
        folder.pop_back();
    // Both sides are free of symbolic links, "pwd -P" in the script and canonical here; otherwise
    // a linked temporary folder would make equal folders look different.
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::canonical(environment.root()));

    // A program that cannot start and a clipboard that cannot be set are each a message and a
    // failure; with no program at all the user may choose one on the External programs page.
    SetProgramSetting("MailReader", (environment.root() / "missing-program").string());
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    ui.clipboardWorks = false;
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    // One message for each of the two failed sends. The mail program is still the missing one in
    // the second, yet the clipboard failure adds only a single message.
    EXPECT_EQ(ui.messages.size(), 2u);
    SetProgramSetting("MailReader", "");
    EXPECT_FALSE(doc.SendEmail("s", "t"));
    // With no program set the user gets a question in place of a message, so this count stays at
    // 2.
    EXPECT_EQ(ui.messages.size(), 2u);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("No mail program is set"), std::string::npos) << ui.questions[0];
    EXPECT_EQ(ui.preferencePages, std::vector<int>{2});
}

}  // namespace
