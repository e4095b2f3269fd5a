// The page rules of a page that is verified rather than parsed (an external page): judged
// against the document the verification fetched and, for content rules that ask for it,
// against the documents of the page's frames.

#include "LinkGraph.h"

#include "CrackUrl.h"
#include "LinkRewrite.h"
#include "Parse.h"
#include "RuntimeScope.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UrlText.h"
#include "VFile.h"
#include "VarloRunTime.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kRuleFailedCode = 9;

// The document the reader's open request answered, loaded whole; false with the reader's
// error when it could not be read.
bool ReadDocument(CVFile& file, std::string& text, CError& error)
{
    // The load hands back no result here, so its outcome is read from the file's last error
    // straight after it. The caller's error is written on failure alone, and text stays as it was
    // then.
    file.load_file_data_into_buffer();
    CError own;
    file.get_last_error(own);
    if (own.is_error()) {
        error = own;
        return false;
    }
    text = file.copy_of_buffer();
    return true;
}

bool IsOwnRule(const CAssertionNode* rule)
{
    return rule && rule->m_nFailures == 0;
}

}  // namespace

bool CLinkGraph::has_own_page_rules(const CGraphNode& node)
{
    return std::any_of(node.page_rules().begin(), node.page_rules().end(),
                       [](const CExpressionElement* element) { return IsOwnRule(CAssertionNodeList::RuleOf(element)); });
}

// Tracks whether the scan stands inside a tag and tries target at each position of the wanted
// kind. With outsideTags and target "Hi", "<b>Hi</b>" skips the b and matches at the H. The match
// has to begin in the wanted region but may run past its end, as rest is not cut at the next
// bracket. Empty text gives false.
bool CLinkGraph::find_rule_text(bool outsideTags, bool caseSensitive, std::string_view text, std::string_view target)
{
    bool inTag = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '<') {
            inTag = true;
            continue;
        }
        if (c == '>') {
            inTag = false;
            continue;
        }
        if (inTag == outsideTags)
            continue;
        const std::string_view rest = text.substr(at);
        if (caseSensitive ? rest.starts_with(target) : StartsWithNoCase(rest, target))
            return true;
    }
    return false;
}

bool CLinkGraph::collect_frame_sources(const std::string& text, std::vector<std::string>& sources, std::string& base)
{
    CParse parser;
    // Set before the buffer is handed over, since parsing starts from there. fetch_frame_texts
    // itself tells a base that is a whole address from one that is a path.
    parser.set_raw_base(true);
    parser.initialize_input_buffer(std::string_view(text));
    CError error;
    while (!parser.at_end()) {
        if (parser.token_kind_of() == CParse::FRAME_LINK)
            sources.push_back(parser.token_value_of());
        parser.next(error);
    }
    if (!parser.base_of().empty())
        base = parser.base_of();
    return !sources.empty();
}

bool CLinkGraph::fetch_frame_texts(CGraphNode* node, const std::string& text, std::vector<std::string>& frames,
                                   CError& error)
{
    std::vector<std::string> sources;
    std::string base;
    // A page without frames is a success with no frame texts, not an error.
    if (!collect_frame_sources(text, sources, base))
        return true;
    // The frames are addressed from the page's own address, or from its base: a whole
    // address, or a path on the page's server.
    const CUri* page = node->element.uri();
    const std::string pageUrl = page ? page->fullOriginal() : std::string();
    std::string server;
    std::string path;
    std::string scheme;
    CError cracking;
    crack_URL(base.starts_with("http") ? base : pageUrl, server, path, scheme, cracking, kCrackLenient);
    if (!base.empty() && !base.starts_with("http"))
        path = base;
    for (const std::string& source : sources) {
        std::string link;
        BuildAbsoluteLink(link, source, scheme, server, path);
        const std::unique_ptr<CUri> uri = createURIObject(link);
        if (!uri)
            continue;
        // Fetched with GET: a frame's rules need its text.
        CVFile frame;
        const std::unique_ptr<CUri> redirected = frame.verify_web_element(*uri, error, CVFile::kGet, false);
        std::string frameText;
        // The document is read only after the request went well; otherwise the error of the
        // request stands.
        const bool read = error.is_ok() && ReadDocument(frame, frameText, error);
        // Closing reports into an error of its own, so it cannot replace the one that explains a
        // failed read.
        CError closing;
        frame.close(closing);
        // One unreadable frame ends the collection, and check_fetched_content then leaves every
        // rule unjudged. A source that gives no URI is merely skipped above.
        if (!read)
            return false;
        frames.push_back(std::move(frameText));
    }
    return true;
}

void CLinkGraph::check_fetched_content(CVFile& file, CGraphNode* node, CError& error)
{
    CRuntimeScope scope(crScoping, "CLinkGraph::check_fetched_content()");
    if (!has_own_page_rules(*node))
        return;
    std::string text;
    if (!ReadDocument(file, text, error))
        return;

    std::vector<std::string> frames;
    // The frames cost a request each, so they are fetched once for all rules, and not at all
    // unless a rule still to be judged asks for them.
    const auto searchesFrames = std::find_if(node->page_rules().begin(), node->page_rules().end(),
                                             [](const CExpressionElement* element) {
                                                 const CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
                                                 return IsOwnRule(rule) &&
                                                        (rule->m_nFlags & CAssertionNode::kSearchFrames) != 0;
                                             });
    if (searchesFrames != node->page_rules().end() && !fetch_frame_texts(node, text, frames, error))
        return;

    for (CExpressionElement* element : node->page_rules()) {
        CAssertionNode* rule = CAssertionNodeList::RuleOf(element);
        if (!IsOwnRule(rule))
            continue;
        // A rule without the content flag is not searched for here: a custom one goes to its
        // checker module, which is loaded first, and another kind keeps its status.
        if ((rule->m_nFlags & CAssertionNode::kContentRule) == 0) {
            if ((rule->m_nFlags & CAssertionNode::kCustomRule) != 0) {
                load_checker_module(rule->m_sTarget);
                check_custom_rule(rule, node, &text);
            }
            continue;
        }
        const bool outside = (rule->m_nFlags & CAssertionNode::kContentText) != 0;
        const bool caseSensitive = (rule->m_nFlags & CAssertionNode::kCaseSensitive) != 0;
        bool found = false;
        // A frame rule is judged on the frames alone, and one matching frame is enough. When no
        // frame text was collected it is judged on the page's own text.
        if (!frames.empty() && (rule->m_nFlags & CAssertionNode::kSearchFrames) != 0) {
            found = std::any_of(frames.begin(), frames.end(), [&](const std::string& frame) {
                return find_rule_text(outside, caseSensitive, frame, rule->m_sTarget);
            });
        } else {
            found = find_rule_text(outside, caseSensitive, text, rule->m_sTarget);
        }
        // The rule passes when finding and wanting agree: found and kMustBePresent set, or not
        // found and the flag clear. The two mixed cases fail.
        if (found == ((rule->m_nFlags & CAssertionNode::kMustBePresent) != 0)) {
            rule->m_nStatus = CAssertionNode::kPassed;
        } else {
            rule->m_nStatus = CAssertionNode::kFailed;
            fire_statistics(kRuleFailedCode);
        }
    }
}
