// The properties sheet's texts from the engine's record: download times, sizes, the result
// code's reasons, dates, the location of pages, folders and external links, and the
// attribute boxes by kind of site.

#include "FilePropertiesTexts.h"

#include "NodeTypeTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

TEST(FilePropertiesTexts, DownloadTimesInSecondsAndMinutes)
{
    const std::pair<double, std::string> cases[] = {
        {0, "Not available"},
        {59.9, "59.9 seconds"},
        {60, "1 minute 0 seconds"},
        {61.5, "1 minute 1 second"},  // the plural's "s" goes for one second
        {125, "2 minutes 5 seconds"},
        {3601, "60 minutes 1 second"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DownloadTimeText(seconds), text) << seconds;
}

TEST(FilePropertiesTexts, ResultCodeSizesAndDates)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    tagFileProperties record;
    record.m_nFileType = 1;
    record.m_nStatus = 1;
    record.m_lLength = 2048;
    record.m_lTotalSize = 0;
    record.m_lReturnCode = 200;
    record.m_lDateCreated = 86400;
    record.m_lDateModified = 0;
    FilePropertiesTexts texts = MakeFilePropertiesTexts(record, "/site/a.html", 2);
    EXPECT_EQ(texts.size, "2.00 KB (2,048 bytes)");
    EXPECT_EQ(texts.contents, "Not available");
    EXPECT_EQ(texts.returnCode, "200");
    EXPECT_EQ(texts.created, "Friday, January 02, 1970 00:00:00");
    EXPECT_EQ(texts.modified, "Not available");
    record.m_lDateModified = -5;  // before 1970: no date of the site
    EXPECT_EQ(MakeFilePropertiesTexts(record, "/site/a.html", 2).modified, "Not available");

    // A result code of 0 says why the server gave none.
    record.m_lReturnCode = 0;
    const std::pair<std::uint32_t, std::string> reasons[] = {
        {1, "Could not connect to the server"},
        {2, "The server name could not be resolved"},
        {3, "The server did not answer in time"},
        {0, "Not available"},
        {9, "Not available"},
    };
    for (const auto& [reason, text] : reasons) {
        record.m_lReasonUnableToConnect = reason;
        EXPECT_EQ(MakeFilePropertiesTexts(record, "/site/a.html", 2).returnCode, text) << reason;
    }
}

TEST(FilePropertiesTexts, WhereAndWhatTheItemIs)
{
    tagFileProperties page;
    page.m_nFileType = 1;
    page.m_nStatus = 1;
    page.m_strHomeDirectory = "/srv/site/";
    FilePropertiesTexts texts = MakeFilePropertiesTexts(page, "/srv/site/news/a.html?x=/y", 2);
    EXPECT_EQ(texts.location, "/srv/site/news/");
    EXPECT_EQ(texts.name, "a.html?x=/y");
    EXPECT_EQ(texts.kind, GetNodeTypeDescription(1));
    EXPECT_EQ(texts.image, GetNodeTypeImage(1));
    EXPECT_FALSE(texts.folderLayout);
    EXPECT_TRUE(texts.hasHtmlPage);
    EXPECT_EQ(texts.author, "Not available");

    // A site root of scheme and host only: the whole address is the location.
    texts = MakeFilePropertiesTexts(page, "http://example.test", 1);
    EXPECT_EQ(texts.location, "http://example.test/");
    EXPECT_EQ(texts.name, "(default document)");
    // A local folder's default document is located in the site's home folder.
    texts = MakeFilePropertiesTexts(page, "/srv/site/", 2);
    EXPECT_EQ(texts.location, "/srv/site/");

    // A folder: its own name, its size and contents, the folder rows.
    tagFileProperties folder;
    folder.m_bIsDirectory = 1;
    folder.m_nStatus = 1;
    folder.m_lDirSize = 3 * 1024 * 1024;
    folder.m_sNumFilesInFolder = 1234;
    folder.m_sNumSubFolders = 2;
    texts = MakeFilePropertiesTexts(folder, "file:///srv/site/products", 2);
    EXPECT_EQ(texts.location, "file:///srv/site/");
    EXPECT_EQ(texts.name, "products");
    EXPECT_EQ(texts.size, "3.00 MB (3,145,728 bytes)");
    EXPECT_EQ(texts.contents, "1,234 files, 2 folders");
    EXPECT_EQ(texts.contentsLabel, "Contains:");
    EXPECT_TRUE(texts.folderLayout);

    // A broken external link: its link-state picture, no HTML page for kind 20.
    tagFileProperties external;
    external.m_bIsExternal = 1;
    external.m_nStatus = 0;
    external.m_nFileType = 20;
    external.m_sRedirectionData = "http://moved.test/";
    texts = MakeFilePropertiesTexts(external, "http://other.test/gone.html", 2);
    EXPECT_EQ(texts.image, GetLinkStateImage(20, 0));
    EXPECT_EQ(texts.name, "gone.html");
    EXPECT_FALSE(texts.hasHtmlPage);
    EXPECT_EQ(texts.redirection, "http://moved.test/");
    EXPECT_FALSE(texts.attributesEnabled);
    EXPECT_EQ(MakeFilePropertiesTexts(external, "http://other.test/dir/", 2).name, "(external site)");
    // A broken internal item shows the broken picture.
    page.m_nStatus = 0;
    EXPECT_EQ(MakeFilePropertiesTexts(page, "/srv/site/gone.html", 2).image, 1);
}

TEST(FilePropertiesTexts, AttributeBoxesOnlyForReachableItemsOfALocalFolder)
{
    tagFileProperties record;
    record.m_nFileType = 1;
    record.m_nStatus = 1;
    record.m_nAttributes = 2 | 8;
    FilePropertiesTexts texts = MakeFilePropertiesTexts(record, "/s/a.html", 2);
    EXPECT_TRUE(texts.attributesEnabled);
    EXPECT_EQ(texts.attributes, (std::array<bool, 4> {true, false, true, false}));
    EXPECT_FALSE(MakeFilePropertiesTexts(record, "http://h/a.html", 1).attributesEnabled);
    record.m_nStatus = 0;
    EXPECT_FALSE(MakeFilePropertiesTexts(record, "/s/a.html", 2).attributesEnabled);
    record.m_nStatus = 1;
    record.m_bIsExternal = 1;
    EXPECT_FALSE(MakeFilePropertiesTexts(record, "/s/a.html", 2).attributesEnabled);
}

}  // namespace
