// The archive readers of every stored record on any bytes. The first byte chooses the
// record, the second the site-map file version it is read under; the rest is its data. A
// record that loads is stored in the current layout, and what was stored loads back and
// stores again to the same bytes. A load that fails raises the framework's exceptions and
// nothing else.

#include "AliasArray.h"
#include "ArchiveRecordKind.h"
#include "AnchorTargetCollection.h"
#include "AnchoredLink.h"
#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "CompoundExpressionArray.h"
#include "Element.h"
#include "Error.h"
#include "ExpressionOperator.h"
#include "Filter.h"
#include "FtpInfo.h"
#include "FuzzSupport.h"
#include "GraphNode.h"
#include "HTTPRequestData.h"
#include "HelperSwitches.h"
#include "ImageData.h"
#include "ImgAttrList.h"
#include "MetaData.h"
#include "ActiveMap.h"
#include "ActivePageNode.h"
#include "RealmArray.h"
#include "RemoteDirectory.h"
#include "RemoteDirectoryNode.h"
#include "SiteManagerDouble.h"
#include "StartupParms.h"
#include "StringSet.h"
#include "VarloRunTime.h"
#include "WebServiceAssertion.h"
#include "framework/Archive.h"
#include "framework/Exception.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

SiteManagerDouble& site()
{
    static SiteManagerDouble double_("http://127.0.0.1:8080/site/");
    return double_;
}

// Loads bytes into a record; false when the reader refused them.
template <class Record>
bool load(const Bytes& bytes, Record& record)
{
    try {
        CMemFile file(bytes);
        CArchive ar(&file, CArchive::load);
        record.Serialize(ar);
        return true;
    } catch (const CException&) {
        return false;
    } catch (const CVarloRunTime::CRuntimeException&) {
        return false;  // a record whose signature block is not its own
    }
}

template <class Record>
Bytes store(Record& record)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    record.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// How a record comes back from its stored bytes: unchanged, or (a list that reading puts
// in front) in reverse order, so that two load and store cycles give the bytes back.
enum class Reload { Same, Reversed, NotStored };

std::string_view textOf(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Loads the data under the given version; then store and load cycles in the current
// layout must come back to the same bytes.
template <class Record>
void roundTrip(const std::function<std::unique_ptr<Record>()>& make, const Bytes& data, int version, Reload reload)
{
    SetSiteMapFileVersion(version);
    auto first = make();
    if (!load(data, *first) || reload == Reload::NotStored)
        return;
    SetSiteMapFileVersion(kCurrentSiteMapFileVersion);
    const Bytes stored = store(*first);
    Bytes again = stored;
    for (int cycle = reload == Reload::Reversed ? 2 : 1; cycle > 0; --cycle) {
        auto next = make();
        fuzz::check(load(again, *next), "a stored record loads back", textOf(again));
        again = store(*next);
    }
    fuzz::check(again == stored, "a stored record loads back equal", textOf(stored), textOf(again));
}

// The ALT texts with the image identities a load leaves beside them.
struct ImgAttrRecord {
    CImgAttrList list;
    std::vector<std::uint32_t> images;
    void Serialize(CArchive& ar) { list.Serialize(ar, images); }
};

template <class Record>
std::unique_ptr<Record> makeRecord()
{
    if constexpr (std::is_constructible_v<Record, ISiteManagerServices*>)
        return std::make_unique<Record>(&site());
    else
        return std::make_unique<Record>();
}

template <class Record>
void roundTrip(const Bytes& data, int version, Reload reload = Reload::Same)
{
    roundTrip<Record>(makeRecord<Record>, data, version, reload);
}

void readRecord(ArchiveRecordKind kind, const Bytes& data, int version)
{
    switch (kind) {
    case ArchiveRecordKind::Element: return roundTrip<CElement>(data, version);
    // A node holds anchor names, which reading puts in front as well.
    case ArchiveRecordKind::GraphNode: return roundTrip<CGraphNode>(data, version, Reload::Reversed);
    case ArchiveRecordKind::ImageData: return roundTrip<CImageData>(data, version);
    case ArchiveRecordKind::Filter: return roundTrip<CFilter>(data, version);
    case ArchiveRecordKind::AnchorTargetCollection:
        return roundTrip<CAnchorTargetCollection>(data, version, Reload::Reversed);
    case ArchiveRecordKind::AnchoredLink: return roundTrip<CAnchoredLink>(data, version);
    case ArchiveRecordKind::MetaData: return roundTrip<CMetaData>(data, version);
    case ArchiveRecordKind::MetaDataList: return roundTrip<CMetaDataList>(data, version);
    case ArchiveRecordKind::ImgAttrList: return roundTrip<ImgAttrRecord>(data, version);
    case ArchiveRecordKind::HTTPRequestData: return roundTrip<CHTTPRequestData>(data, version);
    case ArchiveRecordKind::StartupParms: return roundTrip<CStartupParms>(data, version);
    case ArchiveRecordKind::Alias: return roundTrip<CAlias>(data, version);
    case ArchiveRecordKind::AliasArray: return roundTrip<CAliasArray>(data, version);
    case ArchiveRecordKind::Realm: return roundTrip<CRealm>(data, version);
    case ArchiveRecordKind::RealmArray: return roundTrip<CRealmArray>(data, version);
    case ArchiveRecordKind::StringSet: return roundTrip<TStringSet>(data, version);
    case ArchiveRecordKind::ActivePageNode: return roundTrip<CActivePageNode>(data, version);
    case ArchiveRecordKind::ActiveMap: return roundTrip<CActiveMap>(data, version);
    case ArchiveRecordKind::Error: return roundTrip<CError>(data, version);
    case ArchiveRecordKind::FtpInfo: return roundTrip<CFtpInfo>(data, version);
    case ArchiveRecordKind::AssertionNode: return roundTrip<CAssertionNode>(data, version);
    case ArchiveRecordKind::ExpressionOperator: return roundTrip<CExpressionOperator>(data, version);
    case ArchiveRecordKind::AssertionNodeList:
        return roundTrip<CAssertionNodeList>([] { return std::make_unique<CAssertionNodeList>(true); }, data,
                                             version, Reload::Same);
    case ArchiveRecordKind::CompoundExpressionArray: return roundTrip<CCompoundExpressionArray>(data, version);
    // The old remote directory is only ever read.
    case ArchiveRecordKind::RemoteDirectoryNode:
        return roundTrip<CRemoteDirectoryNode>(data, version, Reload::NotStored);
    case ArchiveRecordKind::RemoteDirectory: return roundTrip<CRemoteDirectory>(data, version, Reload::NotStored);
    case ArchiveRecordKind::WebServiceAssertion: return roundTrip<CWebServiceAssertion>(data, version);
    case ArchiveRecordKind::Count: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    if (size < 2)
        return 0;
    const auto kind = static_cast<ArchiveRecordKind>(data[0] % static_cast<int>(ArchiveRecordKind::Count));
    readRecord(kind, Bytes(data + 2, data + size), data[1] % (kCurrentSiteMapFileVersion + 1));
    return 0;
}
