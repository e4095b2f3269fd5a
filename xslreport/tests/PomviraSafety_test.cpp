// Style sheets run with no network, no external entities and no file writes, and read
// files of their own folder only: a sheet that tries anything else is refused whole.

#include "PomviraFixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace pomvira_test;

// A loopback port that listens and counts the connections made to it.
class ListeningPort {
public:
    // Binding with port 0 lets the system pick a free port, which getsockname then reads back. If
    // any of the three calls fails, m_port stays 0, and the test asserts on that before using the
    // port.
    ListeningPort()
    {
        // Non-blocking, so that accept returns an error at the end of the queue instead of waiting
        // for a peer.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(m_socket, 8) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~ListeningPort() { ::close(m_socket); }
    int Port() const { return m_port; }
    // Takes each waiting connection off the queue, closes it and counts it. The system completes
    // connections to a listening socket without accept, so a connection made earlier in the test
    // still shows here. A second call would count only newer ones.
    int Accepted()
    {
        int count = 0;
        for (int peer; (peer = ::accept(m_socket, nullptr, nullptr)) >= 0; ++count)
            ::close(peer);
        return count;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Lays out files on both sides of the boundary: the secrets beside the templates folder,
// lookup.xml inside it next to the sheets that Run writes.
class PomviraSafety : public PomviraTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it creates the templates folder that lookup.xml goes into
        // and starts the runtime.
        PomviraTest::SetUp();
        testsupport::writeFile(env.root() / "secret.xml", "<s>SECRET</s>");
        testsupport::writeFile(env.root() / "secret.txt", "SECRET");
        testsupport::writeFile(Templates() / "lookup.xml", "<t>NEIGHBOUR</t>");
        ASSERT_EQ(pomvira->LoadXMLData("<r/>"), S_OK);
    }
    std::string Secret(const char* leaf = "secret.xml") const { return (env.root() / leaf).string(); }
    // Loads the sheet from its file and transforms: S_OK and the output, or the failure.
    HRESULT Run(const std::string& sheet, std::string& output)
    {
        // Cleared first, so a sheet that fails to load leaves an empty text and not the output of
        // the previous run.
        output.clear();
        // Each sheet is written to the same probe.xsl in the templates folder, which makes that
        // folder the one it may read. A refusal can come here, for imports, or in the transform,
        // for document() calls; the caller gets the code either way.
        if (const HRESULT loaded = pomvira->LoadXSLFile(VARIANT(Sheet("probe.xsl", sheet))); FAILED(loaded))
            return loaded;
        VARIANT buffer;
        const HRESULT transformed = pomvira->TransformToBuffer(&buffer);
        output = VariantText(buffer);
        return transformed;
    }
    ComPtr<IPomvira> pomvira = ComPtr<IPomvira>::Adopt(new CPomvira());
};

TEST_F(PomviraSafety, ReadsOutsideTheSheetsFolderAndUrlsAreRefused)
{
    ListeningPort port;
    ASSERT_NE(port.Port(), 0);
    // The port really listens, so an attempted HTTP read would be seen as a connection and not
    // merely fail.
    const std::string url = "http://127.0.0.1:" + std::to_string(port.Port()) + "/x.xml";
    // The link's own path lies inside the folder and only its target lies outside, so this row is
    // refused only if the link is resolved before the folder is checked.
    std::filesystem::create_symlink(Secret(), Templates() / "link.xml");
    const struct {
        const char* what;
        std::string select;
    } reads[] = {
        {"absolute path", "document('" + Secret() + "')"},
        {"file URL", "document('file://" + Secret() + "')"},
        {"short file URL", "document('file:" + Secret() + "')"},
        {"relative path leaving the folder", "document('../secret.xml')"},
        {"symbolic link leading out", "document('link.xml')"},
        {"HTTP URL", "document('" + url + "')"},
        {"FTP URL", "document('ftp://127.0.0.1:" + std::to_string(port.Port()) + "/x.xml')"},
    };
    for (const auto& read : reads) {
        std::string output;
        EXPECT_EQ(Run(XslSheet("<xsl:template match=\"/\">[<xsl:value-of select=\"" + read.select +
                               "\"/>]</xsl:template>"),
                      output),
                  E_FAIL)
            << read.what;
        // Checked apart from the result code: a failing call must not hand out partial output that
        // holds the file's text.
        EXPECT_EQ(output.find("SECRET"), std::string::npos) << read.what;
    }
    // Read after all the rows, so it covers the HTTP and the FTP one: both were refused before a
    // connection was opened.
    EXPECT_EQ(port.Accepted(), 0);
    EXPECT_NE(Log().find("refused to read"), std::string::npos) << Log();

    // The sheet's own folder is open to it: lookup tables and document('') work.
    std::string output;
    // document('') is the sheet itself, and it has one xsl:template, so the second bracket holds
    // 1.
    ASSERT_EQ(Run(XslSheet("<xsl:template match=\"/\">[<xsl:value-of select=\"document('lookup.xml')\"/>]"
                           "[<xsl:value-of select=\"count(document('')/*/xsl:template)\"/>]</xsl:template>"),
                  output),
              S_OK)
        << Log();
    EXPECT_EQ(output, "[NEIGHBOUR][1]");
}

// A sheet loaded from text has no folder of its own. The path names lookup.xml, which a sheet
// loaded from that folder can read, so the refusal here comes from how the sheet was loaded.
// Loading succeeds, since document() is evaluated only during the transform.
TEST_F(PomviraSafety, ASheetLoadedFromTextReadsNoFileAtAll)
{
    ASSERT_EQ(pomvira->LoadXSLData(XslSheet("<xsl:template match=\"/\"><xsl:value-of select=\"document('" +
                                            (Templates() / "lookup.xml").string() + "')\"/></xsl:template>")),
              S_OK);
    VARIANT buffer;
    EXPECT_EQ(pomvira->TransformToBuffer(&buffer), E_FAIL);
    EXPECT_EQ(VariantText(buffer).find("NEIGHBOUR"), std::string::npos);
}

TEST_F(PomviraSafety, WritesFromASheetAreRefused)
{
    const std::string target = Out("written.txt");
    // Three targets: a file in an existing folder, a file in a folder that would have to be made
    // first, and a URL. xsl:document belongs to XSLT 1.1, hence the version argument.
    const std::string sheets[] = {
        XslSheet("<xsl:template match=\"/\"><xsl:document href=\"" + target +
                     "\" method=\"text\">pwned</xsl:document>done</xsl:template>",
                 "<xsl:output method=\"text\"/>", "1.1"),
        XslSheet("<xsl:template match=\"/\"><xsl:document href=\"" + Out("new-folder/written.txt") +
                     "\" method=\"text\">pwned</xsl:document>done</xsl:template>",
                 "<xsl:output method=\"text\"/>", "1.1"),
        XslSheet("<xsl:template match=\"/\"><xsl:document href=\"http://127.0.0.1:9/up\" "
                 "method=\"text\">pwned</xsl:document>done</xsl:template>",
                 "<xsl:output method=\"text\"/>", "1.1"),
    };
    for (const std::string& sheet : sheets) {
        std::string output;
        EXPECT_EQ(Run(sheet, output), E_FAIL) << sheet;
        // Each sheet also produces "done" after its xsl:document, yet nothing of it may come out:
        // one refused write fails the whole transform.
        EXPECT_EQ(output, "");
    }
    EXPECT_FALSE(std::filesystem::exists(target));
    // The refusal must come before any parent folder is made for the target.
    EXPECT_FALSE(std::filesystem::exists(Out("new-folder")));
    EXPECT_NE(Log().find("refused to write the file"), std::string::npos) << Log();
}

TEST_F(PomviraSafety, ImportsAndEntitiesFromOutsideAreRefused)
{
    // A valid sheet, so that only its place outside the folder can be the reason for the failures
    // below.
    testsupport::writeFile(env.root() / "outside.xsl",
                           XslSheet("<xsl:template match=\"/\">OUTSIDE</xsl:template>"));
    testsupport::writeFile(Templates() / "inside.xsl", XslSheet("<xsl:template match=\"/\">INSIDE</xsl:template>"));
    std::string output;
    // (An import comes before every other top-level element, xsl:output too.)
    EXPECT_EQ(Run(XslSheet("<xsl:import href=\"../outside.xsl\"/>", ""), output), E_FAIL);
    // The href was relative; the log names the file it resolves to, which is the path in the
    // parent of the templates folder.
    EXPECT_NE(Log().find("refused to read the file '" + (env.root() / "outside.xsl").string() + "'"), std::string::npos)
        << Log();
    EXPECT_EQ(Run(XslSheet("<xsl:include href=\"" + (env.root() / "outside.xsl").string() + "\"/>", ""), output),
              E_FAIL);
    ASSERT_EQ(Run(XslSheet("<xsl:import href=\"inside.xsl\"/>", ""), output), S_OK) << Log();
    // The bare text, with no XML declaration, because the text output method declared in
    // inside.xsl comes in with the import.
    EXPECT_EQ(output, "INSIDE");

    // An external entity or DTD from outside the folder is not read.
    const std::string withEntity = "<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"file://" + Secret("secret.txt") +
                                   "\">]>" + XslSheet("<xsl:template match=\"/\">[&s;]</xsl:template>");
    // The entity sits in the sheet itself, so its refusal fails the run as a whole.
    const HRESULT result = Run(withEntity, output);
    EXPECT_EQ(output.find("SECRET"), std::string::npos);
    EXPECT_EQ(result, E_FAIL);
    BSTR data = "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + Secret("secret.txt") + "\">]><r>&s;</r>";
    // In the data document the outcome differs: loading succeeds and the entity contributes
    // nothing, so r is empty and the sheet prints "[]".
    ASSERT_EQ(pomvira->LoadXMLData(data), S_OK);
    ASSERT_EQ(Run(XslSheet("<xsl:template match=\"/\">[<xsl:value-of select=\"r\"/>]</xsl:template>"), output), S_OK);
    EXPECT_EQ(output, "[]");
}

}  // namespace
