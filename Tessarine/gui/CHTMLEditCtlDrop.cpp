// CHTMLEditCtl: a file of the File View dropped on the text. On a link the user chooses
// where links to the link's target point at the file from now on: this link only (the
// editor's text, saved), every such link of this page (the page file rewritten, the engine
// told), or every link across the site (the document's link fixing). Elsewhere the element
// that refers to the file is inserted. Links are written relative to the page.

#include "CHTMLEditCtl.h"

#include "CDlgDropFiles.h"
#include "CMainFrame.h"
#include "CSourceView.h"
#include "DropSnippet.h"
#include "HtmlLinkRewriter.h"
#include "SourceBytes.h"
#include "TSLDoc.h"
#include "Uri.h"
#include "UriUtils.h"

#include "VarloRunTime.h"

namespace {

// The views are told to follow a change made here; a modified text is offered for saving.
constexpr int kHintChanged = 9;

}  // namespace

void CHTMLEditCtl::OnDropFiles(const wxPoint& point, const std::vector<std::string>& urls)
{
    CTSLDoc* doc = Doc();
    if (!doc || urls.empty() || GetReadOnly())
        return;
    // The dropped file is the File View's last selected item; its link leads there from the
    // page's folder, in the file's own letter case (a lower-cased name may name another file).
    const std::string& target = urls.back();
    const std::string page = doc->GetCurrentNodeUrl();
    std::string relative;
    makeRelativePath(target, page, doc->GetSiteRootUriText(1), relative);
    if (TagInfo* tag = TagInfoAt(point)) {
        if (IsModified()) {
            // The links were found in the text as loaded: save or drop the edits first.
            m_frame.UpdateAllViews(kHintChanged);
            return;
        }
        DropOnLink(*doc, *tag, target, LinkForAttribute(relative));
    } else {
        // The inserted element is an edit like a typed one: it can be undone, and the text
        // is offered for saving.
        InsertDropSnippet(*doc, point, relative, target);
    }
}

void CHTMLEditCtl::DropOnLink(CTSLDoc& doc, TagInfo& tag, const std::string& target, const std::string& link)
{
    const std::string page = doc.GetCurrentNodeUrl();
    const std::unique_ptr<CUri> old = doc.AssembleUriFromRawLink(tag.m_strLink, page);
    if (!old) {
        RuntimeTraceGeneral("CHTMLEditCtl::OnDropFiles: unable to assemble uri form link:%s\n", tag.m_strLink.c_str());
        return;
    }
    // How many pages and links across the site lead to the link's target (the engine counts
    // through a change it then drops), and how many links of this page.
    CDropFilesChoice choice;
    choice.first = link;
    choice.second = tag.m_strLink;
    const PageProperties properties = doc.GetPropertiesForPath(old->fullOriginal());
    choice.thirdDisabled = properties.m_lInboundLinks <= 0;
    if (!choice.thirdDisabled) {
        doc.CountLinksToFile(old->fullOriginal(), page, choice.pages, choice.siteLinks);
        if (choice.siteLinks == 0)
            choice.siteLinks = properties.m_lInboundLinks;
    }
    const std::string siteRoot = doc.GetSiteRootUriText(1);
    const std::string folder = doc.LocalSiteRoot();
    const bool caseSensitive = doc.GetScanParameters().case_sensitive;
    CHtmlLinkRewriter rewriter(folder, caseSensitive);
    choice.pageLinks = rewriter.LoadFile(m_view.Page().path) ? rewriter.CountLinks(old->fullOriginal(), siteRoot) : 0;

    CDlgDropFiles dialog(this, choice);
    const int result = dialog.ShowModal();
    if (result <= 0)
        return;
    if (result & CDropFilesChoice::kFirst) {
        // This link only: its characters, if the text still holds them there.
        const auto [start, end] = CurrentRange(tag);
        const wxCharBuffer now = GetTextRangeRaw(start, end);
        const std::string written = m_view.IsLatin1() ? Latin1ToUtf8(tag.m_strLink) : tag.m_strLink;
        if (std::string(now.data(), now.length()) != written) {
            doc.Ui().MessageBox("The link \"" + tag.m_strLink + "\" is no longer where it was; nothing was changed.");
            return;
        }
        const std::string value = CHtmlLinkRewriter::ReplacementOf(tag.m_strLink, link);
        SetTargetRange(start, end);
        ReplaceTargetRaw(value.data(), static_cast<int>(value.size()));
        if (!page.empty() && SaveFile(m_view.Page().path))
            SetSavePoint();
        if (const CUri* current = doc.GetCurrentNode())
            doc.RefreshState({current->fullOriginal()});
    } else if (result & CDropFilesChoice::kSecond) {
        // Every such link of the page: the file is rewritten, then the engine learns of it.
        if (CHtmlLinkRewriter_RewriteFile(m_view.Page().path, old->fullOriginal(), link, siteRoot, folder,
                                          caseSensitive)) {
            const std::unique_ptr<CUri> fixed = doc.MakeSiteUri(target);
            doc.ChangeLink(m_view.Page().key, old->normalized(), fixed ? fixed->normalized() : target);
        }
    } else if (result & CDropFilesChoice::kThird) {
        doc.FixLink(tag.m_strLink, target);
    }
    // The views follow; the source view reads the page again (its text is not modified).
    m_frame.UpdateAllViews(kHintChanged);
}

void CHTMLEditCtl::InsertDropSnippet(CTSLDoc& doc, const wxPoint& point, const std::string& relativeLink,
                                     const std::string& target)
{
    const int position = PositionFromPoint(point);
    const std::string bytes = m_view.GetTextBytes();
    const std::size_t offset = m_view.ByteOffsetOf(position);
    const PageProperties properties = doc.GetPropertiesForPath(target);
    const std::optional<DropSnippet> snippet =
        MakeDropSnippet(properties.read ? properties.m_nFileType : 0, relativeLink, bytes, offset);
    SetEmptySelection(position);
    if (!snippet)
        return;
    const int at = m_view.PositionOfByte(snippet->offset);
    SetEmptySelection(at);
    ReplaceSelectionRaw(snippet->text.c_str());
}
