/*
 * Builds small Word files in a temporary folder and checks which link addresses the reader takes
 * from them and how it classes files that it cannot use. Each test writes its inputs with the test
 * helpers, calls read() and then looks at the returned Format, at addresses() and at problem().
 * The cases cover the order of links, files that give none, and the size and entry limits passed
 * to the constructor.
 */
#include <gtest/gtest.h>

#include "DocxTestWriter.h"
#include "TestEnvironment.h"
#include "WordHyperlinkReader.h"

#include <string>
#include <vector>

namespace {

using Format = CWordHyperlinkReader::Format;

TEST(WordHyperlinkReader, ReadsExternalHyperlinksAndHyperlinkFieldsInDocumentOrder)
{
    testsupport::TempDir dir;
    // Eight paragraphs, of which four give an address. The anchor-only link, the rId6 link that
    // leads to an image, the field with nothing but \l and the PAGEREF field must all be passed
    // over. The fifth paragraph splits one HYPERLINK instruction over two instrText runs, so the
    // reader has to join the runs before it looks for the quoted address.
    const std::string body =
        R"(<w:p><w:hyperlink r:id="rId5"><w:r><w:t>Guide</w:t></w:r></w:hyperlink></w:p>)"
        R"(<w:p><w:hyperlink w:anchor="_Toc1"><w:r><w:t>Inside</w:t></w:r></w:hyperlink></w:p>)"
        R"(<w:p><w:hyperlink r:id="rId6"><w:r><w:t>Image part</w:t></w:r></w:hyperlink></w:p>)"
        R"(<w:p><w:fldSimple w:instr=" HYPERLINK &quot;popup.htm&quot; \o &quot;tip&quot; "><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>)"
        R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> HYPERLINK </w:instrText></w:r>)"
        R"(<w:r><w:instrText>"http://split.example/a?x=1&amp;y=2"</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
        R"(<w:r><w:t>Split</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
        R"(<w:p><w:fldSimple w:instr=" HYPERLINK \l &quot;bookmark&quot; "/></w:p>)"
        R"(<w:p><w:fldSimple w:instr=" PAGEREF _Toc1 "/></w:p>)"
        R"(<w:p><w:hyperlink r:id="rId7"/></w:p>)";
    // The relationships escape & as &amp;, while the expected addresses hold a plain &, so this
    // also checks that entities are decoded.
    const std::string rels =
        docx_test::ExternalRelationship("rId5", "https://docs.example.org/guide?a=1&amp;b=2") +
        R"(<Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)" +
        docx_test::ExternalRelationship("rId7", "mailto:team@example.org");
    docx_test::WriteDocx(dir / "links.docx", body, rels);

    CWordHyperlinkReader reader;
    ASSERT_EQ(reader.read((dir / "links.docx").string()), Format::ZippedXml) << reader.problem();
    // Comparing the whole vector makes a missing, extra or reordered address fail.
    EXPECT_EQ(reader.addresses(), (std::vector<std::string> {"https://docs.example.org/guide?a=1&b=2", "popup.htm",
                                                             "http://split.example/a?x=1&y=2",
                                                             "mailto:team@example.org"}));
}

TEST(WordHyperlinkReader, ClassifiesFilesThatGiveNoLinks)
{
    testsupport::TempDir dir;
    std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Brings the file to 512 bytes: 8 leading bytes and 504 zeros.
    compound.append(504, '\0');
    testsupport::writeFile(dir / "old.doc", compound);
    testsupport::writeFile(dir / "text.doc", "plain text, not a document");
    testsupport::writeFile(dir / "broken.docx", std::string("PK\x03\x04", 4) + "truncated");
    // A well-formed archive without word/document.xml: opening the zip is not enough to count as a
    // document.
    docx_test::WriteZip(dir / "nobody.docx", {{"word/styles.xml", "<w:styles/>"}});

    struct Case {
        const char* file;
        Format format;
    };
    // No step above writes absent.docx, which is what yields Missing.
    for (const Case& c : {Case {"old.doc", Format::Binary}, Case {"text.doc", Format::Unreadable},
                          Case {"broken.docx", Format::Unreadable}, Case {"nobody.docx", Format::Unreadable},
                          Case {"absent.docx", Format::Missing}}) {
        CWordHyperlinkReader reader;
        EXPECT_EQ(reader.read((dir / c.file).string()), c.format) << c.file;
        EXPECT_TRUE(reader.addresses().empty()) << c.file;
        // Compares two booleans: a problem text must be there for Unreadable and must be empty for
        // Binary and Missing.
        EXPECT_EQ(reader.problem().empty(), c.format != Format::Unreadable) << c.file << ": " << reader.problem();
    }
}

TEST(WordHyperlinkReader, RefusesArchivesBeyondItsLimits)
{
    testsupport::TempDir dir;
    // A part that claims little in the archive but inflates past the limit: the reader
    // stops at the limit instead of trusting the recorded size.
    const std::string huge(4u << 20, 'A');
    docx_test::WriteDocx(dir / "bomb.docx", "<w:p><w:r><w:t>" + huge + "</w:t></w:r></w:p>", "");
    // 41 names in all, 40 parts and the document, against the limit of 16 set below.
    std::map<std::string, std::string> many;
    for (int i = 0; i < 40; ++i)
        many["word/part" + std::to_string(i) + ".xml"] = "<x/>";
    many["word/document.xml"] = "<w:document/>";
    docx_test::WriteZip(dir / "many.docx", many);

    // The first limit is 1,048,576 bytes, a quarter of the 4,194,304 letters in bomb.docx. One
    // reader serves both files, so the second read has to report its own problem and not the first
    // one.
    CWordHyperlinkReader limited(CWordHyperlinkReader::Limits {1u << 20, 16});
    EXPECT_EQ(limited.read((dir / "bomb.docx").string()), Format::Unreadable);
    EXPECT_NE(limited.problem().find("larger than"), std::string::npos) << limited.problem();
    EXPECT_EQ(limited.read((dir / "many.docx").string()), Format::Unreadable);
    EXPECT_NE(limited.problem().find("too many entries"), std::string::npos) << limited.problem();

    // The same archives within default limits are read.
    CWordHyperlinkReader reader;
    EXPECT_EQ(reader.read((dir / "bomb.docx").string()), Format::ZippedXml) << reader.problem();
    EXPECT_EQ(reader.read((dir / "many.docx").string()), Format::ZippedXml) << reader.problem();
}

}  // namespace
