<?xml version="1.0" encoding="UTF-8"?>
<!-- The pages of the desktop's XML views (Settings.xsl, Properties.xsl): the dumped
     document's elements as tables under the title the importing sheet gives. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:variable name="title" select="''"/>

  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <title><xsl:value-of select="$title"/></title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <h1><xsl:value-of select="$title"/></h1>
        <xsl:apply-templates select="*" mode="table"/>
      </body>
    </html>
  </xsl:template>

  <!-- Every element as a row: its name (underscores as blanks) and its text, or a table of
       its own children. -->
  <xsl:template match="*" mode="table">
    <table>
      <xsl:for-each select="*">
        <tr>
          <th><xsl:value-of select="translate(local-name(), '_', ' ')"/></th>
          <td>
            <xsl:choose>
              <xsl:when test="*"><xsl:apply-templates select="." mode="table"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
            </xsl:choose>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template name="style">
    <style>
      body { font-family: sans-serif; font-size: 10pt; margin: 12px; }
      h1 { font-size: 14pt; color: #1a3c6e; }
      table { border-collapse: collapse; margin: 2px 0; }
      th, td { border: 1px solid #c8d0dc; padding: 2px 6px; text-align: left; vertical-align: top; }
      th { background: #eef2f7; font-weight: normal; white-space: nowrap; }
    </style>
  </xsl:template>

</xsl:stylesheet>
