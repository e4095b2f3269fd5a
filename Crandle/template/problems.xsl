<?xml version="1.0" encoding="UTF-8"?>
<!-- The problems page: every kind of problem a report set covers, how many were found and
     what it means, with a link to its report. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/VARLO_site_statistics">
    <html lang="en">
      <xsl:call-template name="page-head">
        <xsl:with-param name="title" select="'Problems'"/>
      </xsl:call-template>
      <body>
        <xsl:call-template name="banner">
          <xsl:with-param name="title" select="'Problems'"/>
        </xsl:call-template>
        <xsl:call-template name="navigation">
          <xsl:with-param name="here" select="'problems'"/>
        </xsl:call-template>
        <main>
          <table class="figures">
            <tr><th>Problem</th><th>Found</th><th>What it means</th></tr>
            <xsl:call-template name="problem-kinds">
              <xsl:with-param name="layout" select="'rows'"/>
            </xsl:call-template>
          </table>
          <p class="note">A problem that links to no report was left out of this report set; "not reported" marks a count
            the report run did not make. Back to the <a href="{$root_link}">summary</a>.</p>
        </main>
        <xsl:call-template name="footer"/>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
