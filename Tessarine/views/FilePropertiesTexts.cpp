/*
 * Turns one properties record into the strings of a properties sheet, without any window code.
 * MakeFilePropertiesTexts is the entry point: it picks an image, splits the address into folder
 * and name, then formats sizes, result, times and link counts. Fixed wording comes from one
 * numbered table read through PropertiesText; rows that take values go through Format, so the
 * arguments must match the placeholders of the row.
 */
#include "FilePropertiesTexts.h"

#include "NodeTypeTables.h"
#include "NumberText.h"
#include "UrlText.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <cstring>
#include <strings.h>

namespace {

const std::map<unsigned, const char*>& PropertiesTextRows()
{
    // Built on the first call and kept from then on. Rows with a % are printf formats: changing a
    // placeholder means changing the Format calls that use its number.
    static const std::map<unsigned, const char*> rows {
        {1, "Properties"},
        {107, "(external site)"},
        {109, "(default document)"},
        {111, "Contains:"},
        {113, "Could not connect to the server"},
        {114, "The server did not answer in time"},
        {116, "The server name could not be resolved"},
        {117, "Not available"},
        {119, "%s (%s bytes)"},
        {121, "%.1f seconds"},
        {123, "1 minute %d seconds"},
        {124, "%d minutes %d seconds"},
        {126, "%s files, %s folders"},
    };
    return rows;
}

std::string Format(unsigned id, auto... arguments)
{
    char text[512];
    // Cuts the text to 511 characters. An unknown id gives an empty format and so an empty text.
    // The arguments go through C varargs, so strings must come as c_str().
    std::snprintf(text, sizeof text, PropertiesText(id).c_str(), arguments...);
    return text;
}

std::string SizeText(std::uint32_t bytes)
{
    return Format(119, FormatByteSizeText(bytes, true).c_str(), FormatWithThousands(bytes).c_str());
}

}  // namespace

std::string PropertiesText(unsigned id)
{
    const auto& rows = PropertiesTextRows();
    const auto row = rows.find(id);
    return row == rows.end() ? std::string() : row->second;
}

std::string DownloadTimeText(double seconds)
{
    // NaN has to leave here: it would fail the comparison below and reach the integer casts, where
    // its conversion is undefined.
    if (seconds == 0 || std::isnan(seconds))
        return PropertiesText(117);
    if (seconds < 60)
        return Format(121, seconds);
    // Beyond any real download time the minutes are capped, so the integer parts are defined.
    const double x = std::min(seconds, 1e12);
    // Both parts are truncated: 125.9 gives t = 2 and u = 5, shown as "2 minutes 5 seconds".
    const long long t = static_cast<long long>(x) / 60;
    const long long u = static_cast<long long>(x - 60.0 * static_cast<double>(t));
    // The cap of 1e12 seconds still allows more minutes than an int holds, hence the second limit
    // for %d.
    std::string text = t == 1 ? Format(123, static_cast<int>(u)) : Format(124, static_cast<int>(std::min(t, 2147483647LL)), static_cast<int>(u));
    // "1 seconds" loses its plural.
    if (u == 1 && !text.empty())
        text.pop_back();
    return text;
}

std::string PropertiesDateText(std::int64_t seconds)
{
    if (seconds <= 0)
        return PropertiesText(117);
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local {};
    // localtime_r fails when the year does not fit its field.
    if (!localtime_r(&when, &local))
        return PropertiesText(117);
    char text[128];
    // On 0 the buffer's contents are unspecified and must not be returned.
    if (std::strftime(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &local) == 0)
        return PropertiesText(117);
    return text;
}

FilePropertiesTexts MakeFilePropertiesTexts(const tagFileProperties& record, const std::string& itemText,
                                            int homePageType)
{
    FilePropertiesTexts texts;
    const bool folder = record.m_bIsDirectory != 0;
    const bool external = record.m_bIsExternal != 0;

    // An external item's image depends on type and status together; a site item with status 0 gets
    // image 1 whatever its type.
    if (external)
        texts.image = GetLinkStateImage(record.m_nFileType, record.m_nStatus);
    else if (record.m_nStatus == 0)
        texts.image = 1;
    else
        texts.image = GetNodeTypeImage(record.m_nFileType);

    std::string head, name;
    SplitUrlFolderAndFile(itemText, head, name);
    if (strcasecmp(head.c_str(), "http://") == 0) {
        head += name + "/";
        name.clear();
    }
    if (name.empty()) {
        if (external) {
            name = PropertiesText(107);
        } else {
            name = PropertiesText(109);
            // An address that does not start with "http" is a path, so the record's home directory
            // stands as its folder.
            if (strncmp(head.c_str(), "http", 4) != 0)
                head = record.m_strHomeDirectory;
        }
    }
    texts.location = head;
    texts.name = name;
    texts.kind = GetNodeTypeDescription(record.m_nFileType);

    if (folder) {
        texts.size = SizeText(record.m_lDirSize);
        texts.contents = Format(126, FormatWithThousands(static_cast<std::int32_t>(record.m_sNumFilesInFolder)).c_str(),
                                FormatWithThousands(static_cast<std::int32_t>(record.m_sNumSubFolders)).c_str());
        texts.contentsLabel = PropertiesText(111);
        texts.folderLayout = true;
    } else {
        // A file of length 0 shows as not available, while a folder's size is shown even when it
        // is 0.
        texts.size = record.m_lLength == 0 ? PropertiesText(117) : SizeText(record.m_lLength);
        const auto total = static_cast<std::uint32_t>(record.m_lTotalSize);
        texts.contents = record.m_lTotalSize == 0 ? PropertiesText(117) : SizeText(total);
    }

    texts.returnCode = std::to_string(record.m_lReturnCode);
    // Code 0 means there was no result, so the reason decides the text: reason 3 gives row 114, an
    // unlisted one row 117.
    if (texts.returnCode == "0") {
        switch (record.m_lReasonUnableToConnect) {
        case 1: texts.returnCode = PropertiesText(113); break;
        case 3: texts.returnCode = PropertiesText(114); break;
        case 2: texts.returnCode = PropertiesText(116); break;
        default: texts.returnCode = PropertiesText(117); break;
        }
    }
    texts.downloadTime = DownloadTimeText(record.m_d288Speed);
    texts.redirection = record.m_sRedirectionData;
    texts.created = PropertiesDateText(record.m_lDateCreated);
    texts.modified = PropertiesDateText(record.m_lDateModified);

    texts.attributesEnabled = homePageType == 2 && record.m_nStatus != 0 && !external;
    // Slots 0 to 3 test the masks 2, 4, 8 and 16, so a value of 4 sets slot 1 alone. When
    // disabled, the slots keep their false defaults.
    if (texts.attributesEnabled)
        for (int bit = 0; bit < 4; ++bit)
            texts.attributes[bit] = (record.m_nAttributes & (2 << bit)) != 0;

    texts.hasHtmlPage = record.m_nFileType != 20;
    texts.inbound = std::to_string(record.m_lInboundLinks);
    texts.outbound = std::to_string(record.m_lOutboundLinks);
    texts.external = std::to_string(record.m_lExternalboundLinks);
    texts.author = record.m_sAuthor.empty() ? PropertiesText(117) : record.m_sAuthor;
    texts.generator = record.m_sGenerator.empty() ? PropertiesText(117) : record.m_sGenerator;
    texts.metaData = record.m_sMetaData;
    return texts;
}
