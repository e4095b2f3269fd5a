<?xml version="1.0" encoding="UTF-8"?>
<!-- The report of pages with broken links, paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'pgswbroken'"/>
      <xsl:with-param name="title" select="'Pages with broken links'"/>
      <xsl:with-param name="about" select="'Pages of the site that hold at least one link or anchor that does not work; the last column names the broken link, or how many a page has.'"/>
      <xsl:with-param name="none" select="'No page holds a broken link.'"/>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
