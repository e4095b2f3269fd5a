/*
 * Describes one fixed site for crawl tests in two halves that must agree: how a local server
 * presents it and what a crawl should then report. The folder serves as document root, and the one
 * redirect is given to the server in peerOptions and repeated as an expected result in facts. The
 * lists in facts are written by hand, so a change to the site's files has to be carried into each
 * list it touches.
 */
#include "E2eSite.h"

namespace testsupport::e2eSite {

std::filesystem::path folder()
{
    return VARLO_E2E_SITE_DIR;
}

loopback::NginxPeer::Options peerOptions()
{
    loopback::NginxPeer::Options options;
    options.root = folder();
    // The same pair of paths stands in facts.redirects; change both together.
    options.locations.push_back(loopback::NginxPeer::redirect("/old-page.html", "/news/latest.html", 301));
    return options;
}

FixtureFacts facts()
{
    FixtureFacts facts;
    facts.startPage = "/index.html";
    // Sorted by byte value, where '.' comes before '/': "/frames.html" therefore precedes
    // "/frames/main.html". A new entry has to go to its place in that order.
    facts.pages = {"/about.html",          "/contact.html",          "/frames.html",
                   "/frames/main.html",    "/frames/menu.html",      "/index.html",
                   "/news/archive.html",   "/news/latest.html",      "/products/gadget.html",
                   "/products/index.html", "/products/widget.html"};
    facts.images = {{"/img/banner.gif", 468, 60}, {"/img/logo.gif", 40, 20},
                    {"/img/photo.gif", 120, 90},  {"/img/widget.gif", 64, 64}};
    // One entry for each pair of page and target, whatever becomes of the target: the missing
    // pages, the redirected address and the excluded page are all listed. The redirect appears
    // here under its old address, as the page wrote it.
    facts.links = {
        {"/about.html", "/contact.html"},
        {"/about.html", "/img/photo.gif"},
        {"/about.html", "/img/team.gif"},
        {"/about.html", "/index.html"},
        {"/contact.html", "/about.html"},
        {"/contact.html", "/index.html"},
        {"/contact.html", "/products/widget.html"},
        {"/frames.html", "/frames/main.html"},
        {"/frames.html", "/frames/menu.html"},
        {"/frames.html", "/index.html"},
        {"/frames/main.html", "/img/banner.gif"},
        {"/frames/main.html", "/news/latest.html"},
        {"/frames/menu.html", "/about.html"},
        {"/frames/menu.html", "/frames/main.html"},
        {"/frames/menu.html", "/products/index.html"},
        {"/index.html", "/about.html"},
        {"/index.html", "/frames.html"},
        {"/index.html", "/img/logo.gif"},
        {"/index.html", "/missing.html"},
        {"/index.html", "/old-page.html"},
        {"/index.html", "/private/secret.html"},
        {"/index.html", "/products/index.html"},
        {"/news/archive.html", "/index.html"},
        {"/news/archive.html", "/news/latest.html"},
        {"/news/latest.html", "/news/archive.html"},
        {"/products/gadget.html", "/contact.html"},
        {"/products/gadget.html", "/products/widget.html"},
        {"/products/index.html", "/index.html"},
        {"/products/index.html", "/products/discontinued.html"},
        {"/products/index.html", "/products/gadget.html"},
        {"/products/index.html", "/products/widget.html"},
        {"/products/widget.html", "/img/widget.gif"},
        {"/products/widget.html", "/products/gadget.html"},
    };
    // Each of these pairs is also in links; this list only marks the ones whose target is missing.
    facts.brokenLinks = {{"/about.html", "/img/team.gif"},
                         {"/index.html", "/missing.html"},
                         {"/products/index.html", "/products/discontinued.html"}};
    // The name is part of the entry, so one pair of pages can be here and in brokenAnchors:
    // "/contact.html" links to "/products/widget.html" with both "specs" and "price", yet links
    // holds that pair once.
    facts.anchorLinks = {{"/contact.html", "/about.html", "history"},
                         {"/contact.html", "/products/widget.html", "specs"},
                         {"/index.html", "/about.html", "team"},
                         {"/products/gadget.html", "/products/widget.html", "specs"},
                         {"/products/index.html", "/index.html", "top"}};
    facts.brokenAnchors = {{"/contact.html", "/products/widget.html", "price"},
                           {"/index.html", "/about.html", "nosuch"}};
    facts.redirects = {{"/old-page.html", "/news/latest.html"}};
    facts.excluded = {"/private/secret.html"};
    // /private/more.html is linked only from the excluded page.
    facts.orphans = {"/img/unused.gif", "/orphan.html", "/private/more.html"};
    // Twenty files: the 11 pages, the 4 images shown, the 3 orphans, the excluded page and
    // robots.txt.
    facts.files = {"/about.html",           "/contact.html",          "/frames.html",
                   "/frames/main.html",     "/frames/menu.html",      "/img/banner.gif",
                   "/img/logo.gif",         "/img/photo.gif",         "/img/unused.gif",
                   "/img/widget.gif",       "/index.html",            "/news/archive.html",
                   "/news/latest.html",     "/orphan.html",           "/private/more.html",
                   "/private/secret.html",  "/products/gadget.html",  "/products/index.html",
                   "/products/widget.html", "/robots.txt"};
    return facts;
}

}  // namespace testsupport::e2eSite
