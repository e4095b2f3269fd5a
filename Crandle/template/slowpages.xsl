<?xml version="1.0" encoding="UTF-8"?>
<!-- The slow-pages report, paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'slowpages'"/>
      <xsl:with-param name="title" select="'Slow pages'"/>
      <xsl:with-param name="about" select="'Pages that take long to load over a slow modem line, with their download time.'"/>
      <xsl:with-param name="none" select="'No slow pages were found.'"/>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
