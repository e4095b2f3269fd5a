<?xml version="1.0" encoding="UTF-8"?>
<!-- A list report exported as comma-separated text (RFC 4180): a heading row of the column
     names, then one line per report row, every cell quoted with its quotes doubled, lines
     ended by CR LF. A text cell that a spreadsheet would take for a formula (starting with
     "=", "+", "-" or "@") gets an apostrophe in front; numbers stay as they are. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:variable name="quote" select="'&quot;'"/>

  <xsl:template match="/">
    <xsl:for-each select="/*/report_row[1]/*">
      <xsl:call-template name="cell">
        <xsl:with-param name="text" select="translate(local-name(), '_', ' ')"/>
      </xsl:call-template>
    </xsl:for-each>
    <xsl:text>&#13;&#10;</xsl:text>
    <xsl:for-each select="/*/report_row">
      <xsl:for-each select="*">
        <xsl:call-template name="cell">
          <xsl:with-param name="text" select="string(.)"/>
        </xsl:call-template>
      </xsl:for-each>
      <xsl:text>&#13;&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>

  <!-- One quoted cell, a comma before all but the first of its row. -->
  <xsl:template name="cell">
    <xsl:param name="text"/>
    <xsl:if test="position() &gt; 1">,</xsl:if>
    <xsl:value-of select="$quote"/>
    <xsl:if test="contains('=+-@', substring($text, 1, 1)) and string-length($text) &gt; 0 and string(number($text)) = 'NaN'">
      <xsl:text>'</xsl:text>
    </xsl:if>
    <xsl:call-template name="doubled-quotes">
      <xsl:with-param name="text" select="$text"/>
    </xsl:call-template>
    <xsl:value-of select="$quote"/>
  </xsl:template>

  <xsl:template name="doubled-quotes">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, $quote)">
        <xsl:value-of select="substring-before($text, $quote)"/>
        <xsl:value-of select="concat($quote, $quote)"/>
        <xsl:call-template name="doubled-quotes">
          <xsl:with-param name="text" select="substring-after($text, $quote)"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
