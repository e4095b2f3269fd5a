<?xml version="1.0" encoding="UTF-8"?>
<!-- A list report exported as one HTML table: the report's name, its site, a heading row of
     the column names and one row per report row. Every text is written as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="/*/report_name"/></title>
        <style type="text/css">
          body { font-family: sans-serif; font-size: 10pt; }
          table { border-collapse: collapse; }
          th, td { border: 1px solid #999999; padding: 2px 6px; text-align: left; vertical-align: top; }
          th { background: #dde4ee; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="/*/report_name"/></h1>
        <p>Site: <xsl:value-of select="/*/site_url"/>, <xsl:value-of select="count(/*/report_row)"/> rows</p>
        <table>
          <tr>
            <xsl:for-each select="/*/report_row[1]/*">
              <th><xsl:value-of select="translate(local-name(), '_', ' ')"/></th>
            </xsl:for-each>
          </tr>
          <xsl:for-each select="/*/report_row">
            <tr>
              <xsl:for-each select="*">
                <td><xsl:value-of select="."/></td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
