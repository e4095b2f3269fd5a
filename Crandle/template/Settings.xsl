<?xml version="1.0" encoding="UTF-8"?>
<!-- The Scan Parameters view: a scan plan's settings (site map, report, what to do after the
     scan) and its scan parameters, one row each; lists as tables of their own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="viewcommon.xsl"/>

  <xsl:variable name="title" select="'Scan parameters'"/>

</xsl:stylesheet>
