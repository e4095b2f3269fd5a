// The site-map file of a real crawl: a site served by nginx, scanned, stored and loaded
// again; damaged files; a store that fails; the XML export; crash recovery of a scan that
// is killed; and the program's --save-map and --load-map.

#include "ProgramRun.h"
#include "ScanTestSupport.h"
#include "SiteMapDescription.h"

#include "E2eSite.h"
#include "FixtureSite.h"
#include "GraphNode.h"
#include "LinkGraph.h"
#include "NginxPeer.h"
#include "SiteMapFile.h"
#include "Uri.h"
#include "XTag.h"
#include "framework/Archive.h"
#include "framework/File.h"
#include "framework/SchemaKeyBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace scantest;

std::vector<std::uint8_t> store(CSiteManager& manager)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(StoreSiteMapBytes(manager, bytes, error), S_OK) << error;
    return bytes;
}

class SiteMapFile : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(SiteMapFile, ACrawledSiteComesBackWholeAndStoresTheSameBytesAgain)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    FinishedScan scan = runScan(planFor(peer.url(facts.startPage), 4));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& scanned = scan.session->manager();

    const std::vector<std::uint8_t> first = store(scanned);
    ASSERT_GT(first.size(), kSiteMapSignatureWidth);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), kSiteMapSignature.size()), kSiteMapSignature);

    SiteMapContents loaded;
    std::string error;
    ASSERT_EQ(LoadSiteMapBytes(first, nullptr, loaded, error), S_OK) << error;
    EXPECT_EQ(loaded.version, 8);
    EXPECT_EQ(loaded.manager->state(), CSiteManager::kMapLoaded);
    EXPECT_EQ(describe(*loaded.manager), describe(scanned));
    // The loaded map answers the report's questions as the scanned one did.
    const ScanFindings findings = CollectScanFindings(*loaded.manager);
    EXPECT_EQ(findings.pages, scan.findings.pages);
    EXPECT_EQ(findings.brokenLinks.size(), scan.findings.brokenLinks.size());
    EXPECT_EQ(findings.brokenAnchors.size(), scan.findings.brokenAnchors.size());

    // A load puts every list entry at the front, so a stored, loaded and stored again map
    // holds each link list reversed; a second round restores the first file byte for byte.
    const std::vector<std::uint8_t> second = store(*loaded.manager);
    EXPECT_EQ(second.size(), first.size());
    SiteMapContents again;
    ASSERT_EQ(LoadSiteMapBytes(second, nullptr, again, error), S_OK) << error;
    EXPECT_EQ(describe(*again.manager), describe(scanned));
    EXPECT_TRUE(store(*again.manager) == first) << "the third store differs from the first";
}

TEST_F(SiteMapFile, DamagedMapsAreRefusedWithAReason)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    const testsupport::FixtureFacts facts = testsupport::e2eSite::facts();
    FinishedScan scan = runScan(planFor(peer.url(facts.startPage), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    const std::vector<std::uint8_t> bytes = store(scan.session->manager());

    for (std::size_t cut = 0; cut < bytes.size(); cut += 97) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        SiteMapContents contents;
        std::string error;
        EXPECT_EQ(LoadSiteMapBytes(std::span(bytes).first(cut), nullptr, contents, error), E_FAIL);
        EXPECT_NE(error.find("Corrupt site map"), std::string::npos) << error;
        EXPECT_FALSE(contents.manager);
    }
    // Flipped bits may leave a readable map (a letter of a text) or not; none may crash,
    // and each refusal names its cause.
    std::size_t refused = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 97) {
        std::vector<std::uint8_t> flipped = bytes;
        flipped[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
        SiteMapContents contents;
        std::string error;
        if (FAILED(LoadSiteMapBytes(flipped, nullptr, contents, error))) {
            ++refused;
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_GT(refused, 0u);

    // A file of zero bytes holds no map at all, though it reads like an empty one.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "zeros.vts", std::string(1024 * 1024, '\0'));
    SiteMapContents contents;
    std::string error;
    EXPECT_EQ(LoadSiteMapFile((dir / "zeros.vts").string(), nullptr, contents, error), E_FAIL);
    EXPECT_EQ(error.rfind("Not a site map", 0), 0u) << error;
    EXPECT_FALSE(contents.manager);
}

TEST_F(SiteMapFile, AFailedStoreLeavesTheOldFileAndNoLeftovers)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    FinishedScan scan = runScan(planFor(peer.url(testsupport::e2eSite::facts().startPage), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    testsupport::TempDir dir;
    const std::string target = (dir / "site.vts").string();
    std::string error;
    ASSERT_EQ(StoreSiteMapFile(target, scan.session->manager(), error), S_OK) << error;
    const std::string before = testsupport::readFile(target);

    // A store interrupted half-way (a full disk, an ended process) leaves the old file.
    EXPECT_EQ(StoreFileSafely(target,
                              [&](CArchive& ar) {
                                  WriteSiteMapBody(ar, scan.session->manager());
                                  ar.Flush();
                                  throw CFileException(CFileException::diskFull, ENOSPC, target);
                              },
                              error),
              E_FAIL);
    EXPECT_EQ(error, "The disk is full: the site map was not saved; the old file is kept");
    EXPECT_EQ(testsupport::readFile(target), before);
    // A target that cannot be replaced (its folder is a file) fails too.
    EXPECT_EQ(StoreSiteMapFile((dir / "site.vts" / "inner.vts").string(), scan.session->manager(), error), E_FAIL);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> {"site.vts"});

    SiteMapContents loaded;
    EXPECT_EQ(LoadSiteMapFile(target, nullptr, loaded, error), S_OK) << error;
    EXPECT_EQ(LoadSiteMapFile((dir / "missing.vts").string(), nullptr, loaded, error), E_FAIL);
    EXPECT_NE(error.find("File Exception"), std::string::npos) << error;
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST_F(SiteMapFile, ANewFileIsTheOwnersAloneUnlessTheUserChoseWhereItGoes)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    FinishedScan scan = runScan(planFor(peer.url(testsupport::e2eSite::facts().startPage), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();
    testsupport::TempDir dir;
    const auto ours = [&](const std::string& path) {
        std::string error;
        EXPECT_EQ(StoreFileSafely(path, [&](CArchive& ar) { WriteSiteMapBody(ar, manager); }, error), S_OK) << error;
    };
    const auto chosen = [&](const std::string& path) {
        std::string error;
        EXPECT_EQ(StoreSiteMapFile(path, manager, error), S_OK) << error;
    };
    const mode_t saved = ::umask(022);
    ours((dir / "recovery.vts").string());
    chosen((dir / "chosen.vts").string());
    const mode_t chosenMode = modeOf((dir / "chosen.vts").string());
    ::umask(027);
    chosen((dir / "strict.vts").string());
    // A file that is replaced keeps the mode its owner gave it.
    ::chmod((dir / "chosen.vts").c_str(), 0604);
    ours((dir / "chosen.vts").string());
    ::umask(saved);

    EXPECT_EQ(modeOf((dir / "recovery.vts").string()), 0600u);
    EXPECT_EQ(chosenMode, 0644u);
    EXPECT_EQ(modeOf((dir / "strict.vts").string()), 0640u);
    EXPECT_EQ(modeOf((dir / "chosen.vts").string()), 0604u);
}

TEST_F(SiteMapFile, TheXmlExportIsWellFormedAndListsEveryNode)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    FinishedScan scan = runScan(planFor(peer.url(testsupport::e2eSite::facts().startPage), 2));
    ASSERT_EQ(scan.outcome, CScanSession::Outcome::Completed);
    CSiteManager& manager = scan.session->manager();
    testsupport::TempDir dir;
    const std::string path = (dir / "site.xml").string();
    ASSERT_TRUE(manager.SerializeToXml(path, false));
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);

    const std::string text = testsupport::readFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", 0), 0u);
    CXTag document;
    ASSERT_TRUE(document.parse(text));
    std::vector<std::string> exported;
    for (CXTagNode* node = document.findFirstTag("GraphNodeElement"); node; node = document.findNextTag()) {
        const XTagAttributes& attributes = node->getAttributes();
        ASSERT_EQ(attributes.size(), 3u);
        EXPECT_EQ(attributes[0].first, "key");
        EXPECT_EQ(attributes[1].first, "md5key");
        EXPECT_EQ(attributes[2].first, "size");
        exported.push_back(attributes[0].second);
    }
    std::vector<std::string> keys;
    for (const auto& [key, node] : manager.link_graph().m_SymbolTable)
        keys.emplace_back(key);
    EXPECT_EQ(exported, keys);
    ASSERT_NE(document.findFirstTag("startup_parameters"), nullptr);
    ASSERT_NE(document.findFirstTag("failed_vettics"), nullptr);
    // A load flag writes nothing.
    EXPECT_FALSE(manager.SerializeToXml((dir / "none.xml").string(), true));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.xml"));
}

TEST_F(SiteMapFile, ProgramStoresAMapAndPrintsItsReportAgain)
{
    loopback::NginxPeer peer(testsupport::e2eSite::peerOptions());
    testsupport::TempDir dir;
    const std::string startPage = testsupport::e2eSite::facts().startPage;
    // Over HTTP and as a folder: the stored map's report gives every broken link the
    // reason the scan gave it.
    const std::string folderStart = (testsupport::e2eSite::folder() / startPage.substr(startPage.find_first_not_of('/'))).string();
    for (const std::string& target : {peer.url(startPage), folderStart}) {
        SCOPED_TRACE(target);
        const std::string map = (dir / "maps" / "site.vts").string();
        std::string scanReport;
        {
            testsupport::TempDir runDir;
            ProgramRun run(runDir, {target, "--quiet", "--save-map", map});
            ASSERT_TRUE(run.started());
            ASSERT_EQ(run.exitCode(), 0) << run.err();
            scanReport = run.out();
        }
        ASSERT_TRUE(std::filesystem::exists(map));
        testsupport::TempDir runDir;
        ProgramRun load(runDir, {"--load-map", map});
        ASSERT_EQ(load.exitCode(), 0) << load.err();
        const std::string loadReport = load.out();
        // A file that was only checked failed to open in the scan; the map keeps that it is
        // missing, not how the check failed.
        for (std::size_t at; (at = scanReport.find("  the file cannot be opened\n")) != std::string::npos;)
            scanReport.replace(at, 28, "  file not found\n");
        // Everything after the first line (which names the scan or the file) is the same.
        EXPECT_EQ(loadReport.substr(loadReport.find('\n')), scanReport.substr(scanReport.find('\n')));
        EXPECT_NE(loadReport.find("site map " + map), std::string::npos) << loadReport;
    }

    testsupport::TempDir runDir;
    testsupport::writeFile(dir / "broken.vts", std::string("VARLO SiteMap version 8.0.01\0XXX", 32));
    ProgramRun broken(runDir, {"--load-map", (dir / "broken.vts").string()});
    EXPECT_EQ(broken.exitCode(), 1);
    EXPECT_NE(broken.err().find("Corrupt site map"), std::string::npos) << broken.err();
}

TEST_F(SiteMapFile, AScanKilledMidwayLeavesARecoveryFileOfItsLastSave)
{
    ServedSite served(3000);
    loopback::NginxPeer& peer = served.peer;

    testsupport::TempDir dir;
    const std::string recovery = (dir / "recovery" / "crash.vts").string();
    ScanPlan plan = planFor(peer.url("/index.html"), 4);
    plan.params.num_links_save_map = 500;
    plan.params.crash_file = recovery;
    const std::string spln = (dir / "scan.spln").string();
    ASSERT_TRUE(plan.params.WriteFile(spln));

    ProgramRun run(dir, {spln, "--quiet"});
    ASSERT_TRUE(run.started());
    const auto deadline = std::chrono::steady_clock::now() + kScanPatience;
    while (!std::filesystem::exists(recovery) && run.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(recovery)) << run.err();
    ASSERT_TRUE(run.running()) << "the scan ended before it could be killed";
    run.kill();
    EXPECT_EQ(run.exitCode(), 128 + SIGKILL);

    // The recovery save holds the site's data in a place of the program's own.
    EXPECT_EQ(modeOf(recovery), 0600u);
    SiteMapContents contents;
    std::string error;
    ASSERT_EQ(LoadSiteMapFile(recovery, nullptr, contents, error), S_OK) << error;
    CSiteManager& manager = *contents.manager;
    // The save was asked for at 500 files; the workers busy then finish their links before
    // the crawl stands still, so a few more may be done.
    const int filesDone = manager.files_done_of();
    EXPECT_GE(filesDone, 500);
    std::size_t verified = 0;
    for (const auto& [key, node] : manager.link_graph().m_SymbolTable) {
        if (node->element.m_nLinkState != kLinkNotVerified)
            ++verified;
    }
    EXPECT_GE(verified, 500u);
    EXPECT_LT(verified, served.site.facts().pageCount());
    EXPECT_GT(manager.links_left_of(), 0);
}

// A folder of pages whose site map takes a while to write.
void writeFolderSite(const std::filesystem::path& root, int pages)
{
    std::filesystem::create_directories(root / "p");
    std::string index = "<html><body>";
    for (int i = 0; i < pages; ++i) {
        index += "<a href=\"p/" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a>\n";
        testsupport::writeFile(root / "p" / (std::to_string(i) + ".html"),
                               "<html><head><title>page " + std::to_string(i) +
                                   "</title></head><body><a href=\"../index.html\">home</a></body></html>");
    }
    testsupport::writeFile(root / "index.html", index + "</body></html>");
}

// The names beside a map that a store of it uses for its temporary file.
std::vector<std::string> temporariesBeside(const std::filesystem::path& map)
{
    std::vector<std::string> names;
    const std::string prefix = "." + map.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(map.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::uintmax_t sizeOrZero(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// A store killed at three moments (its temporary file just made, half written, written to
// the size of the old map): the map is the old one byte for byte or a whole new one, and
// the next load removes the temporary file the kill left.
TEST_F(SiteMapFile, AStoreKilledMidwayLeavesTheOldMapAndTheNextLoadRemovesItsLeftover)
{
    testsupport::TempDir dir;
    const std::filesystem::path site = dir / "site";
    writeFolderSite(site, 40000);
    const std::filesystem::path map = dir / "maps" / "site.vts";
    {
        testsupport::TempDir runDir;
        ProgramRun run(runDir, {(site / "index.html").string(), "--quiet", "--save-map", map.string()});
        ASSERT_EQ(run.exitCode(), 0) << run.err();
    }
    const std::string before = testsupport::readFile(map);
    ASSERT_GT(before.size(), 1000000u);

    for (const std::uintmax_t moment : {std::uintmax_t {0}, before.size() / 2, before.size()}) {
        SCOPED_TRACE("killed when the temporary file had " + std::to_string(moment) + " bytes");
        testsupport::TempDir runDir;
        ProgramRun run(runDir, {(site / "index.html").string(), "--quiet", "--save-map", map.string()});
        ASSERT_TRUE(run.started());
        const auto deadline = std::chrono::steady_clock::now() + kProgramPatience;
        bool reached = false;
        while (!reached && run.running() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : temporariesBeside(map))
                reached = reached || sizeOrZero(map.parent_path() / name) >= std::max<std::uintmax_t>(moment, 1) ||
                          (moment == 0);
            if (!reached)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        run.kill();
        run.exitCode();
        const std::string now = testsupport::readFile(map);
        if (now != before) {
            SiteMapContents contents;
            std::string error;
            EXPECT_EQ(LoadSiteMapFile(map.string(), nullptr, contents, error), S_OK) << "a half map: " << error;
        }
        ProgramRun load(runDir, {"--load-map", map.string()});
        EXPECT_EQ(load.exitCode(), 0) << load.err();
        EXPECT_EQ(temporariesBeside(map), std::vector<std::string> {});
    }
}

// Files that hold no site map are refused by name, and a store that cannot write its file
// says so (and why) instead of calling the map corrupt.
TEST_F(SiteMapFile, ProgramRefusesMapsWithoutContentAndSaysWhyItCouldNotStore)
{
    testsupport::TempDir dir;
    // The signature of a current map, then zeros.
    {
        CFile file;
        ASSERT_TRUE(file.Open((dir / "zeros.vts").string(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        WriteSchemaKeyBlock(ar, kSiteMapSignature, kSiteMapSignatureWidth);
        const std::string zeros(1 << 20, '\0');
        ar.Write(zeros.data(), zeros.size());
        ar.Close();
    }
    testsupport::writeFile(dir / "empty.vts", "");
    for (const char* name : {"zeros.vts", "empty.vts"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir runDir;
        ProgramRun load(runDir, {"--load-map", (dir / name).string()});
        EXPECT_EQ(load.exitCode(), 1);
        EXPECT_NE(load.err().find("Not a site map"), std::string::npos) << load.err();
        std::string xml = "untouched";
        std::string error;
        EXPECT_EQ(LoadSiteMapParameters((dir / name).string(), xml, error), E_FAIL);
        EXPECT_EQ(error.rfind("Not a site map", 0), 0u) << error;
        EXPECT_EQ(xml, "untouched");
    }

    // A store onto a file system mounted read-only (in a mount namespace of the program's
    // own): the old map stays, and the message says it could not be written and why.
    if (::geteuid() != 0 || std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace to make a read-only file system in";
    const std::filesystem::path site = dir / "site";
    writeFolderSite(site, 3);
    const std::filesystem::path maps = dir / "maps";
    const std::filesystem::path map = maps / "site.vts";
    {
        testsupport::TempDir runDir;
        ProgramRun run(runDir, {(site / "index.html").string(), "--quiet", "--save-map", map.string()});
        ASSERT_EQ(run.exitCode(), 0) << run.err();
    }
    const std::string before = testsupport::readFile(map);
    testsupport::TempDir runDir;
    const std::string command = "mount --bind '" + maps.string() + "' '" + maps.string() + "' && mount -o remount,ro,bind '" +
                                maps.string() + "' && exec '" + VARLO_SCAN_PROGRAM + "' '" +
                                (site / "index.html").string() + "' --quiet --save-map '" + map.string() + "'";
    ProgramRun readOnly("/usr/bin/unshare", runDir, {"-m", "sh", "-c", command});
    EXPECT_EQ(readOnly.exitCode(), 1);
    EXPECT_NE(readOnly.err().find("could not be written"), std::string::npos) << readOnly.err();
    EXPECT_NE(readOnly.err().find("Read-only file system"), std::string::npos) << readOnly.err();
    EXPECT_NE(readOnly.err().find("the old file is kept"), std::string::npos) << readOnly.err();
    EXPECT_EQ(readOnly.err().find("Corrupt"), std::string::npos) << readOnly.err();
    EXPECT_EQ(testsupport::readFile(map), before);
}

}  // namespace
