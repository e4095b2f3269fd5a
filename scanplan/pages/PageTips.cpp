/*
 * Chooses the HTML help text for a page in two lookups: TipNumberOf turns a dialog number into a
 * tip number, and TipText turns that tip number into its text. The steps must run in this order,
 * because the two number ranges overlap without matching: dialog 204 leads to tip 208, about the
 * proxy, while tip 204 is about aliases. Both functions fall back to 213, the general tip, so an
 * unknown number yields a text and not an error.
 */
#include "PageTips.h"

#include <map>

int TipNumberOf(int dialogId)
{
    // Keys are dialog numbers, values are tip numbers. A value added here also needs an entry in
    // the table of TipText, or the page silently shows the general tip. The map is built on the
    // first call and kept for later ones.
    static const std::map<int, int> tips = {
        {107, 203}, {203, 212}, {204, 208}, {205, 205}, {206, 206}, {207, 210}, {208, 209},
        {209, 207}, {210, 211}, {211, 204}, {214, 215}, {217, 218}, {218, 220},
    };
    const auto found = tips.find(dialogId);
    // Dialog 107 gives tip 203; a number without an entry, such as 212, gives 213.
    return found == tips.end() ? 213 : found->second;
}

// The returned reference points into a static map that is not changed after it is built, so it
// stays valid after the call.
const std::string& TipText(int tipNumber)
{
    // Adjacent string literals are joined with nothing between them, so a text broken inside a
    // sentence must keep the space before its closing quote. Tip numbers must be unique, since a
    // map keeps one entry per key.
    static const std::map<int, std::string> texts = {
        {203, "<p><b>URL</b>: where the scan starts.</p>"
              "<p>Choose <b>HTTP</b> or <b>HTTPS</b> for a site on a web server and type its address without the "
              "prefix, or choose <b>Local</b> for a site in a folder and pick its start page with "
              "<b>Browse...</b>. The list holds the addresses you used last.</p>"
              "<p>The user agent is the browser the scan presents itself as. <b>Scan to level</b> stops the "
              "scan that many links away from the start page.</p>"},
        {212, "<p><b>Settings</b>: what the scan checks and how hard it works.</p>"
              "<p>External links are links to other sites. Up to nine connections fetch pages at the same "
              "time. For a local site, the <b>Internet site root</b> is the address where the folder is "
              "published; links to it are treated as links into the folder.</p>"
              "<p>With <b>Parse Option Value attribute</b> the values of selection lists are read as links; "
              "name the lists by their <b>name</b> or <b>onchange</b> attribute, or leave both empty for all.</p>"},
        {208, "<p><b>Proxy</b>: the proxy server the scan goes through.</p>"
              "<p>Copy the proxy of your desktop (GNOME's proxy settings, or the http_proxy and no_proxy "
              "variables) or type the proxy's address, the addresses to reach without it, and the proxy's "
              "user name and password when it asks for them.</p>"},
        {205, "<p><b>Exclude</b>: paths the scan leaves alone.</p>"
              "<p>Every page whose path begins with a listed path is neither fetched nor checked.</p>"},
        {206, "<p><b>Extensions</b>: more file types read as HTML.</p>"
              "<p>Add the extensions of files that hold HTML under another name, so that their links are "
              "followed too.</p>"},
        {210, "<p><b>Servers</b>: other names of this site.</p>"
              "<p>Pages on a listed server count as pages of the site, not as external links.</p>"},
        {209, "<p><b>Realms</b>: sign-in for protected areas.</p>"
              "<p>For each realm the server asks about, give the user name and password the scan signs in "
              "with. Passwords are stored encrypted.</p>"},
        {207, "<p><b>Vettics</b>: rules every page is checked against.</p>"
              "<p>A rule looks for a text, a tag or a property in a page and reports the pages where it holds "
              "or fails. Apply a rule to the whole site or to one path.</p>"},
        {211, "<p><b>Session IDs</b>: parts of addresses that change from visit to visit.</p>"
              "<p>Name the parameter and its delimiter, so that the same page reached with different session "
              "identifiers is scanned once.</p>"},
        {204, "<p><b>Aliases</b>: folders that stand for a path of the site.</p>"
              "<p>When the pages link to a path that lies in another folder on disk, name the path and the "
              "folder it stands for.</p>"},
        {215, "<p><b>Reports</b>: what the scan reports when it ends.</p>"
              "<p>Choose the problems the reports show, how many go on one page, when a page counts as slow, "
              "and whether an HTML report is written, and where.</p>"},
        {218, "<p><b>FTP</b>: the FTP account of the site.</p>"
              "<p>The server, user name, password and starting folder are used to publish changes and to view "
              "the site's files. <b>Browse</b> picks the folder on the server.</p>"},
        {220, "<p><b>Recovery</b>: keep the scan safe.</p>"
              "<p>A long scan can save its site map every so many links, so that little is lost when it is "
              "broken off, and save the finished site map to a file of your choice.</p>"},
        {213, "<p>Sorry! There is no help available for this page. Click the Help button to access the online "
              "help.</p>"},
    };
    const auto found = texts.find(tipNumber);
    // The entry for 213 must stay in the table: at() throws std::out_of_range for a missing key,
    // and it runs just when the number asked for was not found. TipText(999), for example, ends
    // here with the text of 213.
    return found == texts.end() ? texts.at(213) : found->second;
}
