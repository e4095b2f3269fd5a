<?xml version="1.0" encoding="UTF-8"?>
<!-- The site statistics page: the totals of the scanned site - links, Vettics, page
     features and how many files of each kind it holds. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/VARLO_site_statistics">
    <html lang="en">
      <xsl:call-template name="page-head">
        <xsl:with-param name="title" select="'Site statistics'"/>
      </xsl:call-template>
      <body>
        <xsl:call-template name="banner">
          <xsl:with-param name="title" select="'Site statistics'"/>
        </xsl:call-template>
        <xsl:call-template name="navigation">
          <xsl:with-param name="here" select="'sitestats'"/>
        </xsl:call-template>
        <main>
          <h2>The scan</h2>
          <table class="figures">
            <xsl:call-template name="scan-figures"/>
            <tr><th>Server</th><td><xsl:value-of select="server_type"/></td></tr>
          </table>

          <h2>Links</h2>
          <table class="figures">
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Links within the site'"/><xsl:with-param name="value" select="internal"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Links to other sites'"/><xsl:with-param name="value" select="external"/><xsl:with-param name="icon" select="6"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Broken links'"/><xsl:with-param name="value" select="broken_links"/><xsl:with-param name="icon" select="7"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Broken links within the site'"/><xsl:with-param name="value" select="broken_internal"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Broken links to other sites'"/><xsl:with-param name="value" select="broken_external"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Broken anchors'"/><xsl:with-param name="value" select="broken_anchors"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with broken links'"/><xsl:with-param name="value" select="pages_with_broken_links"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Links not checked'"/><xsl:with-param name="value" select="not_verified"/></xsl:call-template>
          </table>

          <h2>Vettics</h2>
          <table class="figures">
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Vettics checked'"/><xsl:with-param name="value" select="assertions"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Vettics failed'"/><xsl:with-param name="value" select="failed_assertions"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Site-wide Vettics checked'"/><xsl:with-param name="value" select="global_assertions"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Site-wide Vettics failed'"/><xsl:with-param name="value" select="failed_global_assertions"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages failing a site-wide Vettic'"/><xsl:with-param name="value" select="pages_with_failed_global_Vettics"/></xsl:call-template>
          </table>

          <h2>Page features</h2>
          <table class="figures">
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with forms'"/><xsl:with-param name="value" select="pages_with_forms"/><xsl:with-param name="icon" select="12"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with frames'"/><xsl:with-param name="value" select="pages_with_frames"/><xsl:with-param name="icon" select="13"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with Java'"/><xsl:with-param name="value" select="pages_with_java"/><xsl:with-param name="icon" select="8"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with JavaScript'"/><xsl:with-param name="value" select="pages_with_java_script"/><xsl:with-param name="icon" select="9"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with VBScript'"/><xsl:with-param name="value" select="pages_with_vbscript"/><xsl:with-param name="icon" select="11"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with ActiveX'"/><xsl:with-param name="value" select="pages_with_activex"/><xsl:with-param name="icon" select="10"/></xsl:call-template>
            <xsl:call-template name="figure"><xsl:with-param name="label" select="'Pages with active content'"/><xsl:with-param name="value" select="pages_with_activecontent"/><xsl:with-param name="icon" select="14"/></xsl:call-template>
          </table>

          <h2>Files by kind</h2>
          <xsl:variable name="kinds" select="scan_status/following-sibling::*[number(.) != 0]"/>
          <xsl:choose>
            <xsl:when test="$kinds">
              <table class="figures">
                <tr><th>Kind</th><th class="number">Files</th></tr>
                <xsl:for-each select="$kinds">
                  <xsl:sort select="number(.)" data-type="number" order="descending"/>
                  <tr><td><xsl:value-of select="translate(local-name(), '_', ' ')"/></td><td class="number"><xsl:value-of select="."/></td></tr>
                </xsl:for-each>
              </table>
            </xsl:when>
            <xsl:otherwise><p class="empty">The scan found no files.</p></xsl:otherwise>
          </xsl:choose>
        </main>
        <xsl:call-template name="footer"/>
      </body>
    </html>
  </xsl:template>

  <!-- One figure: an icon of the report images when there is one, its name, its value. -->
  <xsl:template name="figure">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:param name="icon" select="''"/>
    <tr>
      <td class="icon">
        <xsl:if test="string($icon) != ''">
          <img src="{$images}sitepropimage{$icon}.gif" alt="" width="16" height="16"/>
        </xsl:if>
      </td>
      <td><xsl:value-of select="$label"/></td>
      <td class="number"><xsl:value-of select="$value"/></td>
    </tr>
  </xsl:template>

</xsl:stylesheet>
