<?xml version="1.0" encoding="UTF-8"?>
<!-- The Site Properties view: the scan parameters of the scanned site and its totals, one
     row each; lists as tables of their own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="viewcommon.xsl"/>

  <xsl:variable name="title" select="'Site properties'"/>

</xsl:stylesheet>
