<?xml version="1.0" encoding="UTF-8"?>
<!-- The orphan-files report, paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'orphans'"/>
      <xsl:with-param name="title" select="'Orphan files'"/>
      <xsl:with-param name="about" select="'Files found in the folders of the site that no page of the site links to.'"/>
      <xsl:with-param name="none">
        <xsl:choose>
          <xsl:when test="starts-with(translate($site, $upper, $lower), 'http')">A crawl over HTTP sees only what links reach: its orphan files are not known. Scan the site's folder to find them.</xsl:when>
          <xsl:otherwise>No orphan files were found.</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
