// Writes the seed inputs that the system's own writers make: stored records in their
// archive form, scan parameters in both XML key sets, the cookie record, and the XML texts
// of the light XML tree. Run from the repository: varlo_fuzz_seeds fuzz/corpus

#include "AliasArray.h"
#include "AnchorTargetCollection.h"
#include "ArchiveRecordKind.h"
#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "CookieManager.h"
#include "Element.h"
#include "Error.h"
#include "Filter.h"
#include "FtpInfo.h"
#include "FuzzSupport.h"
#include "GraphNode.h"
#include "HTTPRequestData.h"
#include "HelperSwitches.h"
#include "ImageData.h"
#include "MetaData.h"
#include "RealmArray.h"
#include "SiteInfoFolders.h"
#include "SiteManagerDouble.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "StringSet.h"
#include "UriFactory.h"
#include "WebServiceAssertion.h"
#include "VetticFiles.h"
#include "XTag.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Set once by main before the writers run; writeSeed puts each target's folder below it.
std::filesystem::path g_corpus;

// The target names a subfolder, made when it is not there yet. A seed of the same name is
// replaced, while other files in the folder stay, so a seed that is renamed here leaves its old
// file behind.
void writeSeed(const std::string& target, const std::string& name, std::string_view bytes)
{
    const std::filesystem::path folder = g_corpus / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Catches a failed open as well, since writing to a stream that did not open leaves it failed.
    if (!out)
        throw std::runtime_error("cannot write " + (folder / name).string());
}

// The record's kind and the file version, then its archive form.
template <class Record>
void writeRecord(const std::string& name, ArchiveRecordKind kind, Record& record)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    // The archive is closed before the bytes are detached, so that the seed is taken from a
    // finished archive.
    ar.Close();
    const auto bytes = file.Detach();
    // The braces matter: they make a string of exactly these two bytes. With parentheses the first
    // value would be taken as a length and the second as the character to repeat. Each value must
    // fit in one byte, as the cast keeps no more.
    std::string seed{static_cast<char>(kind), static_cast<char>(kCurrentSiteMapFileVersion)};
    seed.append(bytes.begin(), bytes.end());
    writeSeed("archive_records", name, seed);
}

// The values are picked to exercise the writers as well as to look like a real scan: the realm
// password holds an ampersand and angle brackets and the FTP password a quote, which XML must
// escape. The session text is one joined entry of three fields, "JSESSIONID", ";" and "0", closed
// by the double bar.
TStartupParameters sampleParameters()
{
    TStartupParameters parameters;
    parameters.start_URI = "http://www.example.com/shop/";
    // Called once the start address is set, since a home page type has to be derived from
    // something already in the record.
    parameters.DeriveHomePageType();
    parameters.level_limit = 4;
    parameters.num_scanning_threads = 3;
    parameters.exclude_paths = {"/cgi-bin/", "/private/"};
    parameters.server_names = {"example.com", "shop.example.com"};
    parameters.HTML_extensions = {"htm", "html", "php"};
    parameters.realms = {{"Members", "ann", "s3cret & <more>"}};
    parameters.aliases = {{"http://www.example.com/", "http://example.com/"}};
    parameters.session_id = "JSESSIONID|;|0||";
    parameters.proxy_address = "proxy.example.com:3128";
    parameters.proxy_password = "proxy pass";
    parameters.ftp_server = "ftp.example.com";
    parameters.ftp_password = "ftp\"pass";
    return parameters;
}

void writeParameters()
{
    // Chosen before anything is stored, so that the records are written under the same version
    // that writeRecord puts in their second byte.
    SetSiteMapFileVersion(kCurrentSiteMapFileVersion);
    TStartupParameters parameters = sampleParameters();
    std::string text;
    parameters.WriteXml(text);
    writeSeed("startup_parameters_xml", "parameters.xml", text);
    writeSeed("xtag", "parameters.xml", text);

    CStartupParms engine;
    // The engine takes over the same sample, so both key sets describe one scan and the realm and
    // alias records below come from the engine's own members.
    engine.ImportFromStartupParameters(parameters);
    engine.WriteXmlText(text);
    writeSeed("startup_parameters_xml", "older-keys.xml", text);
    writeRecord("startup-parms", ArchiveRecordKind::StartupParms, engine);
    writeRecord("realms", ArchiveRecordKind::RealmArray, engine.m_realms);
    writeRecord("aliases", ArchiveRecordKind::AliasArray, engine.m_aliases);
}

void writeRecords()
{
    SetSiteMapFileVersion(kCurrentSiteMapFileVersion);
    // Declared before the element and the node, which are given its address: locals are destroyed
    // in reverse order, so the site outlives both.
    SiteManagerDouble site("http://127.0.0.1:8080/site/");
    // A relative link with a query and a fragment, next to an absolute address, so that the stored
    // element has more than a bare path to hold.
    CElement element("products/item.htm?id=7#top", "http://127.0.0.1:8080/site/index.htm", &site, 0);
    writeRecord("element", ArchiveRecordKind::Element, element);
    CGraphNode node(&site);
    writeRecord("graph-node", ArchiveRecordKind::GraphNode, node);
    // Several records here are stored just as their constructors leave them, which gives the
    // fuzzer the shortest valid form of each kind to grow from.
    CImageData image;
    writeRecord("image-data", ArchiveRecordKind::ImageData, image);
    CFilter filter(404, 1);
    writeRecord("filter", ArchiveRecordKind::Filter, filter);
    CAnchorTargetCollection anchors;
    anchors.add("top");
    anchors.add("section 2");
    writeRecord("anchors", ArchiveRecordKind::AnchorTargetCollection, anchors);
    CMetaDataList meta;
    meta.AddTail("description", "A shop");
    meta.AddTail("refresh", "5; url=next.htm");
    writeRecord("meta-data", ArchiveRecordKind::MetaDataList, meta);
    CHTTPRequestData request;
    request.SetStatusCode(301);
    writeRecord("request-data", ArchiveRecordKind::HTTPRequestData, request);
    TStringSet texts;
    texts.Insert("first");
    texts.Insert("second");
    writeRecord("string-set", ArchiveRecordKind::StringSet, texts);
    CError error;
    writeRecord("error", ArchiveRecordKind::Error, error);
    CFtpInfo ftp;
    writeRecord("ftp-info", ArchiveRecordKind::FtpInfo, ftp);
    CAssertionNode rule;
    writeRecord("page-rule", ArchiveRecordKind::AssertionNode, rule);
    CAssertionNodeList rules(true);
    writeRecord("page-rules", ArchiveRecordKind::AssertionNodeList, rules);
    CWebServiceAssertion service;
    service.m_sName = "quote";
    service.m_sService = "svc/stock.asmx";
    service.m_sMethod = "GetQuote";
    service.m_sQuery = "symbol=VRL";
    // Set by hand because no service is called here; the response and the expected text are equal,
    // so the stored outcome agrees with them.
    service.m_nOutcome = CWebServiceAssertion::kPassed;
    service.m_sResponse = "42";
    service.m_sExpected = "42";
    writeRecord("web-service-rule", ArchiveRecordKind::WebServiceAssertion, service);
}

void writeCookies()
{
    TCookieManager manager;
    const auto page = createURIObject(TextOrResource("http://www.example.com/shop/cart/index.htm"));
    // Two cookies in unlike forms: one plain with a path, one with a quoted value holding a space,
    // a domain and an expiry date far enough off that it does not lapse between runs.
    const auto first = manager.takeCookies(
        "HTTP/1.1 200 OK\r\nSet-Cookie: session=abc123; Path=/shop\r\n"
        "Set-Cookie: theme=\"dark blue\"; Domain=.example.com; Expires=Wed, 09 Jun 2100 10:18:14 GMT\r\n\r\n",
        *page, 0);
    // The second response starts from the state the first one returned, not from 0, so the store
    // holds cookies gathered over two steps of one visit. It adds the older Set-Cookie2 header
    // with a lifetime in seconds.
    manager.takeCookies("HTTP/1.1 200 OK\r\nSet-Cookie2: token=1; Version=\"1\"; Max-Age=60; Secure\r\n\r\n", *page,
                        first.newCookieState);
    // One store gives two seeds: its binary stream for the cookie target, and its XML tree for the
    // target that reads XML.
    CMemFile file;
    manager.writeToStream(file);
    const auto bytes = file.Detach();
    writeSeed("cookie_store", "cookies", std::string(bytes.begin(), bytes.end()));
    CXTag tree;
    manager.toXTag(tree, "");
    std::string text;
    tree.toText(text, true);
    writeSeed("xtag", "cookies.xml", text);
}

// Page-rule files as the page-rule folder's writer writes them: a page with rules of several
// kinds (quotes, a comma and UTF-8 text in targets), and the site-wide rules.
void writePageRuleFiles()
{
    std::string folder = (std::filesystem::temp_directory_path() / "varlo-seeds-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and afterwards the string names the folder that was made.
    if (!::mkdtemp(folder.data()))
        throw std::runtime_error("cannot make a folder under " + folder);
    // The base folder comes first, then the site's key, and only then are files looked for, so
    // that the page-rule files land under the temporary folder.
    SetSiteInfoBaseFolder(folder);
    SelectSiteFolderKey("http://www.example.com/shop/");
    LoadGlobalVetticsCaption();
    // Saves the rules through the real writer and then copies the file's bytes into the corpus, so
    // a seed follows the writer's layout without a second description of it here.
    const auto write = [](const std::string& name, const std::string& page,
                          const std::vector<std::pair<std::uint32_t, std::string>>& list) {
        CAssertionNodeList rules(true);
        for (const auto& [flags, target] : list) {
            auto rule = std::make_unique<CAssertionNode>();
            rule->m_nFlags = flags;
            rule->m_sTarget = target;
            // The list takes over the rule, so its fields are filled in before this call and the
            // pointer is empty after it.
            rules.AddTail(std::move(rule));
        }
        std::string file;
        FindFreeVetticFile(page, file);
        // Any answer but 1 counts as a failure and stops the run before a missing or partial file
        // could become a seed.
        if (SaveVetticFile(file, page, rules) != 1)
            throw std::runtime_error("cannot write the page-rule file " + file);
        std::ifstream in(file, std::ios::binary);
        writeSeed("page_rule_file", name, std::string(std::istreambuf_iterator<char>(in), {}));
    };
    // The second target is split into two literals on purpose: a hex escape takes in every hex
    // digit that follows, so the letter "e" right after \x9F would be read as part of the number.
    write("page", "http://www.example.com/shop/index.htm",
          {{0x11, "Welcome"},
           {0x13, "Gr\xC3\xBC\xC3\x9F" "e \"quoted\"?a=\"1\", caf\xC3\xA9"},
           {0x8001, "release [0-9]+\\.[0-9]+"},
           {0x2001, "checker.so"},
           {0x1001, "../about.htm"},
           {0x81, ""}});
    // The site-wide rules are saved under the caption in the place of a page address, which is why
    // the caption is loaded at the start of this function.
    write("site-wide", GetGlobalVetticsCaption(), {{0x4011, "copyright"}, {0x4040, ""}});
    // Comes after both writes, since each reads its file back from this folder.
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: varlo_fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }
    // The corpus path and the isolated settings must both be in place before the first writer
    // runs.
    g_corpus = argv[1];
    fuzz::isolateSettings();
    writeParameters();
    writeRecords();
    writeCookies();
    writePageRuleFiles();
    return 0;
}
