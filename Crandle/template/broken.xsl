<?xml version="1.0" encoding="UTF-8"?>
<!-- The broken-links report: one page of the links not found, paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'broken'"/>
      <xsl:with-param name="title" select="'Broken links'"/>
      <xsl:with-param name="about" select="'Addresses the site links to that could not be loaded, and anchors that are missing from their pages. Each row names the address, what went wrong and, for an anchor, the page that refers to it.'"/>
      <xsl:with-param name="none" select="'No broken links were found.'"/>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
