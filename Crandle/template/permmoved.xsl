<?xml version="1.0" encoding="UTF-8"?>
<!-- The report of permanently moved pages, paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'permmoved'"/>
      <xsl:with-param name="title" select="'Permanently moved pages'"/>
      <xsl:with-param name="about" select="'Addresses the server answered with a permanent redirect: links to them should point to the new address.'"/>
      <xsl:with-param name="none" select="'No permanently moved pages were found.'"/>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
