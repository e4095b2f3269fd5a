<?xml version="1.0" encoding="UTF-8"?>
<!-- The report of pages that failed a Vettic (page rule), paged by the report run. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/">
    <xsl:call-template name="report-page">
      <xsl:with-param name="base" select="'vettics'"/>
      <xsl:with-param name="title" select="'Failed Vettics'"/>
      <xsl:with-param name="about" select="'Pages that failed one of the Vettics (page rules) of the scan: which rule, and what it looked for.'"/>
      <xsl:with-param name="none" select="'Every page passed its Vettics.'"/>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
