<?xml version="1.0" encoding="UTF-8"?>
<!--
  What every page of an HTML report set shares: the parameters the report run passes, the
  page frame (head, banner, navigation, footer), links to site addresses, the paged row
  table of a problem report and its page links. The nine report sheets import this one.

  Text from the scanned site only ever reaches the page as text nodes or attribute values,
  which the html output method escapes; an address becomes a link only when its scheme is
  http, https, ftp or file.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no" doctype-system="about:legacy-compat"/>

  <!-- Parameters of the report run (all arrive as texts). -->
  <xsl:param name="num_orphans" select="0"/>
  <xsl:param name="num_permmoved" select="0"/>
  <xsl:param name="num_slowpages" select="0"/>
  <xsl:param name="broken" select="1"/>
  <xsl:param name="pgswbroken" select="1"/>
  <xsl:param name="vettics" select="1"/>
  <xsl:param name="slowpages" select="1"/>
  <xsl:param name="permmoved" select="1"/>
  <xsl:param name="orphans" select="1"/>
  <xsl:param name="current_time_date" select="''"/>
  <xsl:param name="root_report" select="'summary.html'"/>
  <xsl:param name="num_entries" select="50"/>
  <xsl:param name="total_num_pages" select="1"/>
  <xsl:param name="page_number" select="1"/>

  <!-- The folder the report run copies the templates' images into, beside the pages. -->
  <xsl:variable name="images" select="'images/'"/>
  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>
  <!-- The root file name without any folder part: a link to the summary beside this page. -->
  <xsl:variable name="root_file">
    <xsl:call-template name="last-step">
      <xsl:with-param name="path" select="translate(normalize-space($root_report), '\', '/')"/>
    </xsl:call-template>
  </xsl:variable>
  <xsl:variable name="root_link">
    <xsl:choose>
      <xsl:when test="string-length($root_file) &gt; 0"><xsl:value-of select="$root_file"/></xsl:when>
      <xsl:otherwise>summary.html</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <!-- The address of the scanned site, from either kind of document. -->
  <xsl:variable name="site">
    <xsl:choose>
      <xsl:when test="/*/site_url"><xsl:value-of select="/*/site_url"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="/*/startup_parameters/start_URI"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template name="last-step">
    <xsl:param name="path"/>
    <xsl:choose>
      <xsl:when test="contains($path, '/')">
        <xsl:call-template name="last-step">
          <xsl:with-param name="path" select="substring-after($path, '/')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$path"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The page frame: head with the style, banner, navigation; the caller's content goes
       between page-start and page-end. -->
  <xsl:template name="page-head">
    <xsl:param name="title"/>
    <head>
      <meta charset="utf-8"/>
      <meta name="viewport" content="width=device-width, initial-scale=1"/>
      <title><xsl:value-of select="$title"/></title>
      <style>
body { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; font-size: 14px; color: #1f2a30; background: #f4f7f8; margin: 0; }
.banner { background: #23566a; color: #ffffff; padding: 14px 28px; }
.banner .product { font-size: 12px; letter-spacing: 0.08em; text-transform: uppercase; opacity: 0.8; }
.banner h1 { margin: 4px 0 2px 0; font-size: 24px; font-weight: normal; }
.banner .site { font-size: 13px; opacity: 0.9; word-break: break-all; }
.banner .site a { color: #ffffff; }
nav { background: #dfe9ed; padding: 8px 28px; border-bottom: 1px solid #c3d4db; }
nav a, nav span { margin-right: 18px; color: #23566a; white-space: nowrap; }
nav span.here { font-weight: bold; color: #1f2a30; }
main { padding: 18px 28px 8px 28px; max-width: 1100px; }
h2 { font-size: 17px; margin: 22px 0 8px 0; color: #23566a; }
a { color: #1b5f96; }
table.rows, table.figures { border-collapse: collapse; background: #ffffff; margin: 6px 0 14px 0; }
table.rows { width: 100%; }
table.rows th, table.figures th { background: #23566a; color: #ffffff; text-align: left; font-weight: normal; padding: 6px 10px; }
table.rows td, table.figures td { border-bottom: 1px solid #dde6ea; padding: 5px 10px; vertical-align: top; }
table.rows td { word-break: break-all; }
table.rows td.number, table.figures td.number { text-align: right; white-space: nowrap; }
table.rows tr:nth-child(even) td, table.figures tr:nth-child(even) td { background: #f7fafb; }
table.figures td.icon { width: 16px; padding-right: 0; }
.empty { background: #ffffff; padding: 14px; border-left: 4px solid #4c9a5b; }
.pager { margin: 10px 0; }
.pager a, .pager span { display: inline-block; min-width: 22px; padding: 3px 6px; margin: 0 2px 4px 0; text-align: center; border: 1px solid #c3d4db; background: #ffffff; text-decoration: none; }
.pager span.here { background: #23566a; color: #ffffff; border-color: #23566a; }
.pager span.gap, .pager span.off { border: none; background: none; color: #8a9aa1; }
.chart { background: #ffffff; padding: 12px 16px; border: 1px solid #dde6ea; max-width: 760px; }
.bar { display: flex; align-items: center; margin: 6px 0; }
.bar .label { width: 210px; flex: none; }
.bar .track { flex: 1; background: #eef3f5; height: 20px; margin: 0 10px; }
.bar .fill { height: 20px; background: #c2473b; min-width: 2px; }
.bar .fill.none { background: #4c9a5b; }
.bar .count { width: 70px; flex: none; text-align: right; font-weight: bold; }
.bar.off .count, .bar.off .label { color: #8a9aa1; font-weight: normal; }
.note { color: #5a6a71; }
footer { color: #6c7c83; font-size: 12px; padding: 10px 28px 24px 28px; }
      </style>
    </head>
  </xsl:template>

  <xsl:template name="banner">
    <xsl:param name="title"/>
    <div class="banner">
      <div class="product">Varlo site report</div>
      <h1><xsl:value-of select="$title"/></h1>
      <div class="site">
        <xsl:call-template name="link">
          <xsl:with-param name="url" select="$site"/>
        </xsl:call-template>
      </div>
    </div>
  </xsl:template>

  <!-- Links to the summary, the problems and statistics pages and each report of the run;
       here names the page being shown. -->
  <xsl:template name="navigation">
    <xsl:param name="here"/>
    <nav>
      <xsl:call-template name="nav-item">
        <xsl:with-param name="href" select="$root_link"/><xsl:with-param name="label" select="'Summary'"/>
        <xsl:with-param name="current" select="$here = 'summary'"/>
      </xsl:call-template>
      <xsl:call-template name="nav-item">
        <xsl:with-param name="href" select="'problems.html'"/><xsl:with-param name="label" select="'Problems'"/>
        <xsl:with-param name="current" select="$here = 'problems'"/>
      </xsl:call-template>
      <xsl:call-template name="nav-item">
        <xsl:with-param name="href" select="'sitestats.html'"/><xsl:with-param name="label" select="'Site statistics'"/>
        <xsl:with-param name="current" select="$here = 'sitestats'"/>
      </xsl:call-template>
      <xsl:if test="$broken = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'broken.html'"/><xsl:with-param name="label" select="'Broken links'"/>
          <xsl:with-param name="current" select="$here = 'broken'"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$pgswbroken = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'pgswbroken.html'"/><xsl:with-param name="label" select="'Pages with broken links'"/>
          <xsl:with-param name="current" select="$here = 'pgswbroken'"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$vettics = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'vettics.html'"/><xsl:with-param name="label" select="'Failed Vettics'"/>
          <xsl:with-param name="current" select="$here = 'vettics'"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$orphans = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'orphans.html'"/><xsl:with-param name="label" select="'Orphan files'"/>
          <xsl:with-param name="current" select="$here = 'orphans'"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$permmoved = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'permmoved.html'"/><xsl:with-param name="label" select="'Moved pages'"/>
          <xsl:with-param name="current" select="$here = 'permmoved'"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:if test="$slowpages = 1">
        <xsl:call-template name="nav-item">
          <xsl:with-param name="href" select="'slowpages.html'"/><xsl:with-param name="label" select="'Slow pages'"/>
          <xsl:with-param name="current" select="$here = 'slowpages'"/>
        </xsl:call-template>
      </xsl:if>
    </nav>
  </xsl:template>

  <xsl:template name="nav-item">
    <xsl:param name="href"/>
    <xsl:param name="label"/>
    <xsl:param name="current" select="false()"/>
    <xsl:choose>
      <xsl:when test="$current"><span class="here"><xsl:value-of select="$label"/></span></xsl:when>
      <xsl:otherwise><a href="{$href}"><xsl:value-of select="$label"/></a></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="footer">
    <footer>
      <xsl:text>Report made </xsl:text>
      <xsl:value-of select="normalize-space($current_time_date)"/>
      <xsl:text> by Varlo.</xsl:text>
    </footer>
  </xsl:template>

  <!-- A site address: a link when its scheme is one a report may link to, else text.
       Characters that cannot stand in an address are percent-encoded; the html output
       method encodes the non-ASCII ones. -->
  <xsl:template name="link">
    <xsl:param name="url"/>
    <xsl:param name="label" select="$url"/>
    <xsl:variable name="scheme" select="translate(substring-before($url, ':'), $upper, $lower)"/>
    <xsl:choose>
      <xsl:when test="$scheme = 'http' or $scheme = 'https' or $scheme = 'ftp' or $scheme = 'file'">
        <a>
          <xsl:attribute name="href">
            <xsl:call-template name="encode-address">
              <xsl:with-param name="text" select="$url"/>
            </xsl:call-template>
          </xsl:attribute>
          <xsl:value-of select="$label"/>
        </a>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$label"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Percent-encodes the ASCII characters an address cannot hold as they are. -->
  <xsl:template name="encode-address">
    <xsl:param name="text"/>
    <xsl:param name="from" select="' &quot;&lt;&gt;`{}|\^'"/>
    <xsl:param name="to" select="'%20 %22 %3C %3E %60 %7B %7D %7C %5C %5E '"/>
    <xsl:choose>
      <xsl:when test="string-length($from) = 0"><xsl:value-of select="$text"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="done">
          <xsl:call-template name="replace-all">
            <xsl:with-param name="text" select="$text"/>
            <xsl:with-param name="what" select="substring($from, 1, 1)"/>
            <xsl:with-param name="with" select="substring-before($to, ' ')"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:call-template name="encode-address">
          <xsl:with-param name="text" select="string($done)"/>
          <xsl:with-param name="from" select="substring($from, 2)"/>
          <xsl:with-param name="to" select="substring-after($to, ' ')"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="replace-all">
    <xsl:param name="text"/>
    <xsl:param name="what"/>
    <xsl:param name="with"/>
    <xsl:choose>
      <xsl:when test="contains($text, $what)">
        <xsl:value-of select="substring-before($text, $what)"/>
        <xsl:value-of select="$with"/>
        <xsl:call-template name="replace-all">
          <xsl:with-param name="text" select="substring-after($text, $what)"/>
          <xsl:with-param name="what" select="$what"/>
          <xsl:with-param name="with" select="$with"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One cell of a report row: an address becomes a link, as does the page named by an
       "Owner: " text; anything else is text. -->
  <xsl:template name="cell">
    <xsl:param name="value" select="string(.)"/>
    <xsl:choose>
      <xsl:when test="starts-with($value, 'Owner: ')">
        <xsl:text>Owner: </xsl:text>
        <xsl:call-template name="link">
          <xsl:with-param name="url" select="substring-after($value, 'Owner: ')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:when test="contains($value, '://')">
        <xsl:call-template name="link">
          <xsl:with-param name="url" select="$value"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The page of a paged report: its heading, what it lists, the rows of this page and the
       links between pages. base is the first page's name without ".html". -->
  <xsl:template name="report-page">
    <xsl:param name="base"/>
    <xsl:param name="title"/>
    <xsl:param name="about"/>
    <xsl:param name="none"/>
    <xsl:variable name="rows" select="/*/report_row"/>
    <xsl:variable name="count" select="count($rows)"/>
    <xsl:variable name="per_page">
      <xsl:choose>
        <xsl:when test="number($num_entries) &gt;= 1"><xsl:value-of select="floor(number($num_entries))"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$count"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="pages">
      <xsl:choose>
        <xsl:when test="number($total_num_pages) &gt;= 1"><xsl:value-of select="floor(number($total_num_pages))"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="page">
      <xsl:choose>
        <xsl:when test="number($page_number) &gt;= 1 and number($page_number) &lt;= $pages"><xsl:value-of select="floor(number($page_number))"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="first" select="($page - 1) * $per_page + 1"/>
    <xsl:variable name="last" select="$page * $per_page"/>
    <xsl:variable name="heading">
      <xsl:value-of select="$title"/>
      <xsl:if test="$pages &gt; 1"> (page <xsl:value-of select="$page"/> of <xsl:value-of select="$pages"/>)</xsl:if>
    </xsl:variable>
    <html lang="en">
      <xsl:call-template name="page-head">
        <xsl:with-param name="title" select="string($heading)"/>
      </xsl:call-template>
      <body>
        <xsl:call-template name="banner">
          <xsl:with-param name="title" select="string($heading)"/>
        </xsl:call-template>
        <xsl:call-template name="navigation">
          <xsl:with-param name="here" select="$base"/>
        </xsl:call-template>
        <main>
          <p class="note"><xsl:value-of select="$about"/></p>
          <xsl:choose>
            <xsl:when test="$count = 0">
              <p class="empty"><xsl:value-of select="$none"/></p>
            </xsl:when>
            <xsl:otherwise>
              <p>
                <xsl:text>Entries </xsl:text>
                <xsl:value-of select="$first"/>
                <xsl:text> to </xsl:text>
                <xsl:value-of select="$last * ($last &lt;= $count) + $count * ($last &gt; $count)"/>
                <xsl:text> of </xsl:text>
                <xsl:value-of select="$count"/>
                <xsl:text>.</xsl:text>
              </p>
              <xsl:call-template name="pager">
                <xsl:with-param name="base" select="$base"/>
                <xsl:with-param name="page" select="number($page)"/>
                <xsl:with-param name="pages" select="number($pages)"/>
              </xsl:call-template>
              <table class="rows">
                <tr>
                  <th class="number">#</th>
                  <xsl:for-each select="$rows[1]/*">
                    <th><xsl:value-of select="translate(local-name(), '_', ' ')"/></th>
                  </xsl:for-each>
                </tr>
                <xsl:for-each select="$rows[position() &gt;= $first and position() &lt;= $last]">
                  <tr>
                    <td class="number"><xsl:value-of select="$first + position() - 1"/></td>
                    <xsl:for-each select="*">
                      <td><xsl:call-template name="cell"/></td>
                    </xsl:for-each>
                  </tr>
                </xsl:for-each>
              </table>
              <xsl:call-template name="pager">
                <xsl:with-param name="base" select="$base"/>
                <xsl:with-param name="page" select="number($page)"/>
                <xsl:with-param name="pages" select="number($pages)"/>
              </xsl:call-template>
            </xsl:otherwise>
          </xsl:choose>
        </main>
        <xsl:call-template name="footer"/>
      </body>
    </html>
  </xsl:template>

  <!-- The file name of page p of a report: base.html, then base2.html, base3.html ... -->
  <xsl:template name="page-file">
    <xsl:param name="base"/>
    <xsl:param name="p"/>
    <xsl:value-of select="$base"/>
    <xsl:if test="$p &gt; 1"><xsl:value-of select="$p"/></xsl:if>
    <xsl:text>.html</xsl:text>
  </xsl:template>

  <!-- Previous, the page numbers (the first, the last and those near this page) and Next. -->
  <xsl:template name="pager">
    <xsl:param name="base"/>
    <xsl:param name="page"/>
    <xsl:param name="pages"/>
    <xsl:if test="$pages &gt; 1">
      <div class="pager">
        <xsl:choose>
          <xsl:when test="$page &gt; 1">
            <a rel="prev">
              <xsl:attribute name="href">
                <xsl:call-template name="page-file">
                  <xsl:with-param name="base" select="$base"/><xsl:with-param name="p" select="$page - 1"/>
                </xsl:call-template>
              </xsl:attribute>
              <xsl:text>Previous</xsl:text>
            </a>
          </xsl:when>
          <xsl:otherwise><span class="off">Previous</span></xsl:otherwise>
        </xsl:choose>
        <xsl:call-template name="page-numbers">
          <xsl:with-param name="base" select="$base"/>
          <xsl:with-param name="p" select="1"/>
          <xsl:with-param name="page" select="$page"/>
          <xsl:with-param name="pages" select="$pages"/>
        </xsl:call-template>
        <xsl:choose>
          <xsl:when test="$page &lt; $pages">
            <a rel="next">
              <xsl:attribute name="href">
                <xsl:call-template name="page-file">
                  <xsl:with-param name="base" select="$base"/><xsl:with-param name="p" select="$page + 1"/>
                </xsl:call-template>
              </xsl:attribute>
              <xsl:text>Next</xsl:text>
            </a>
          </xsl:when>
          <xsl:otherwise><span class="off">Next</span></xsl:otherwise>
        </xsl:choose>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- Page numbers from p on: every page within four of this one, the first and the last;
       a gap mark stands for the pages left out, so a report of thousands of pages keeps a
       short list. -->
  <xsl:template name="page-numbers">
    <xsl:param name="base"/>
    <xsl:param name="p"/>
    <xsl:param name="page"/>
    <xsl:param name="pages"/>
    <xsl:variable name="near" select="4"/>
    <xsl:if test="$p &lt;= $pages">
      <xsl:choose>
        <xsl:when test="$p = $page"><span class="here"><xsl:value-of select="$p"/></span></xsl:when>
        <xsl:otherwise>
          <a>
            <xsl:attribute name="href">
              <xsl:call-template name="page-file">
                <xsl:with-param name="base" select="$base"/><xsl:with-param name="p" select="$p"/>
              </xsl:call-template>
            </xsl:attribute>
            <xsl:value-of select="$p"/>
          </a>
        </xsl:otherwise>
      </xsl:choose>
      <!-- The next page shown: jump over the ones far from this page. -->
      <xsl:variable name="next">
        <xsl:choose>
          <xsl:when test="$p = 1 and $page - $near &gt; 2"><xsl:value-of select="$page - $near"/></xsl:when>
          <xsl:when test="$p &gt;= $page + $near and $p + 1 &lt; $pages"><xsl:value-of select="$pages"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="$p + 1"/></xsl:otherwise>
        </xsl:choose>
      </xsl:variable>
      <xsl:if test="$next &gt; $p + 1 and $next &lt;= $pages"><span class="gap">…</span></xsl:if>
      <xsl:call-template name="page-numbers">
        <xsl:with-param name="base" select="$base"/>
        <xsl:with-param name="p" select="number($next)"/>
        <xsl:with-param name="page" select="$page"/>
        <xsl:with-param name="pages" select="$pages"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The problem kinds of a report set with their counts, as bars (layout 'bars', for the
       summary) or as table rows (layout 'rows', for the problems page). Counts of the site
       totals come from the site-properties document, the others from the run's parameters
       (-1 when the run could not count them). -->
  <xsl:template name="problem-kinds">
    <xsl:param name="layout"/>
    <xsl:variable name="s" select="/VARLO_site_statistics"/>
    <xsl:variable name="b" select="number($s/broken_links)"/>
    <xsl:variable name="a" select="number($s/broken_anchors)"/>
    <xsl:variable name="w" select="number($s/pages_with_broken_links)"/>
    <xsl:variable name="v" select="number($s/failed_assertions)"/>
    <xsl:variable name="o" select="number($num_orphans) * ($orphans = 1)"/>
    <xsl:variable name="m" select="number($num_permmoved) * ($permmoved = 1)"/>
    <xsl:variable name="l" select="number($num_slowpages) * ($slowpages = 1)"/>
    <!-- The largest count, which spans the whole width of a bar. -->
    <xsl:variable name="m1" select="$b * ($b &gt;= $a) + $a * ($a &gt; $b)"/>
    <xsl:variable name="m2" select="$m1 * ($m1 &gt;= $w) + $w * ($w &gt; $m1)"/>
    <xsl:variable name="m3" select="$m2 * ($m2 &gt;= $v) + $v * ($v &gt; $m2)"/>
    <xsl:variable name="m4" select="$m3 * ($m3 &gt;= $o) + $o * ($o &gt; $m3)"/>
    <xsl:variable name="m5" select="$m4 * ($m4 &gt;= $m) + $m * ($m &gt; $m4)"/>
    <xsl:variable name="max" select="$m5 * ($m5 &gt;= $l) + $l * ($l &gt; $m5)"/>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Broken links'"/><xsl:with-param name="count" select="$b"/>
      <xsl:with-param name="on" select="$broken = 1"/><xsl:with-param name="href" select="'broken.html'"/>
      <xsl:with-param name="about" select="'Links to addresses that could not be loaded.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Broken anchors'"/><xsl:with-param name="count" select="$a"/>
      <xsl:with-param name="on" select="$broken = 1"/><xsl:with-param name="href" select="'broken.html'"/>
      <xsl:with-param name="about" select="'Links to an anchor that is missing from its page; each link counts and has its row.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Pages with broken links'"/><xsl:with-param name="count" select="$w"/>
      <xsl:with-param name="on" select="$pgswbroken = 1"/><xsl:with-param name="href" select="'pgswbroken.html'"/>
      <xsl:with-param name="about" select="'Pages holding at least one broken link or anchor.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Failed Vettics'"/><xsl:with-param name="count" select="$v"/>
      <xsl:with-param name="on" select="$vettics = 1"/><xsl:with-param name="href" select="'vettics.html'"/>
      <xsl:with-param name="about" select="'Page rules of the scan that a page failed.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Orphan files'"/><xsl:with-param name="count" select="number($num_orphans)"/>
      <xsl:with-param name="on" select="$orphans = 1"/><xsl:with-param name="href" select="'orphans.html'"/>
      <xsl:with-param name="counted" select="$orphans = 1"/>
      <xsl:with-param name="about" select="'Files in the folders of the site that no page links to.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Permanently moved pages'"/><xsl:with-param name="count" select="number($num_permmoved)"/>
      <xsl:with-param name="on" select="$permmoved = 1"/><xsl:with-param name="href" select="'permmoved.html'"/>
      <xsl:with-param name="counted" select="$permmoved = 1"/>
      <xsl:with-param name="about" select="'Addresses answered with a permanent redirect.'"/>
    </xsl:call-template>
    <xsl:call-template name="problem-kind">
      <xsl:with-param name="layout" select="$layout"/><xsl:with-param name="max" select="$max"/>
      <xsl:with-param name="label" select="'Slow pages'"/><xsl:with-param name="count" select="number($num_slowpages)"/>
      <xsl:with-param name="on" select="$slowpages = 1"/><xsl:with-param name="href" select="'slowpages.html'"/>
      <xsl:with-param name="counted" select="$slowpages = 1"/>
      <xsl:with-param name="about" select="'Pages that take long to load over a slow line.'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- One problem kind; counted is false when the run made no count of it (its report was
       off), a count below 0 means counting failed. -->
  <xsl:template name="problem-kind">
    <xsl:param name="layout"/>
    <xsl:param name="label"/>
    <xsl:param name="count"/>
    <xsl:param name="max"/>
    <xsl:param name="on"/>
    <xsl:param name="href"/>
    <xsl:param name="about"/>
    <xsl:param name="counted" select="true()"/>
    <xsl:variable name="known" select="$counted and $count &gt;= 0"/>
    <xsl:variable name="shown">
      <xsl:choose>
        <xsl:when test="not($counted)">not reported</xsl:when>
        <xsl:when test="not($count &gt;= 0)">unknown</xsl:when>
        <xsl:otherwise><xsl:value-of select="$count"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="name">
      <xsl:choose>
        <xsl:when test="$on"><a href="{$href}"><xsl:value-of select="$label"/></a></xsl:when>
        <xsl:otherwise><xsl:value-of select="$label"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="$layout = 'bars'">
        <div>
          <xsl:attribute name="class">bar<xsl:if test="not($known)"> off</xsl:if></xsl:attribute>
          <span class="label"><xsl:copy-of select="$name"/></span>
          <span class="track">
            <xsl:if test="$known">
              <span>
                <xsl:attribute name="class">fill<xsl:if test="$count = 0"> none</xsl:if></xsl:attribute>
                <xsl:attribute name="style">display: block; width: <xsl:choose>
                    <xsl:when test="$max &gt; 0"><xsl:value-of select="round($count * 1000 div $max) div 10"/></xsl:when>
                    <xsl:otherwise>0</xsl:otherwise>
                  </xsl:choose>%</xsl:attribute>
              </span>
            </xsl:if>
          </span>
          <span class="count"><xsl:value-of select="$shown"/></span>
        </div>
      </xsl:when>
      <xsl:otherwise>
        <tr>
          <td><xsl:copy-of select="$name"/></td>
          <td class="number"><xsl:value-of select="$shown"/></td>
          <td><xsl:value-of select="$about"/></td>
        </tr>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The scan's own figures, as rows of a two-column table. -->
  <xsl:template name="scan-figures">
    <xsl:variable name="s" select="/VARLO_site_statistics"/>
    <tr><th>Site</th><td><xsl:call-template name="link"><xsl:with-param name="url" select="$site"/></xsl:call-template></td></tr>
    <tr><th>Scan started</th><td><xsl:value-of select="$s/scan_start_time"/></td></tr>
    <tr><th>Scan ended</th><td><xsl:value-of select="$s/scan_end_time"/></td></tr>
    <tr><th>Scan status</th><td>
      <xsl:choose>
        <xsl:when test="$s/scan_status = 3">Complete</xsl:when>
        <xsl:when test="$s/scan_status = 5">Stopped</xsl:when>
        <xsl:when test="$s/scan_status = 8">Interrupted</xsl:when>
        <xsl:when test="$s/scan_status = 2">Scanning</xsl:when>
        <xsl:otherwise>Status <xsl:value-of select="$s/scan_status"/></xsl:otherwise>
      </xsl:choose>
    </td></tr>
    <tr><th>Files</th><td><xsl:value-of select="$s/all_files"/></td></tr>
    <tr><th>Size of the site</th><td><xsl:value-of select="$s/size_of_site"/></td></tr>
    <tr><th>Levels</th><td><xsl:value-of select="$s/num_levels"/></td></tr>
  </xsl:template>

</xsl:stylesheet>
