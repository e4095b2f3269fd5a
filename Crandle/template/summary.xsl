<?xml version="1.0" encoding="UTF-8"?>
<!-- The summary, the root page of a report set: the scan at a glance and a bar chart of the
     problems found, each bar leading to its report. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:import href="reportcommon.xsl"/>

  <xsl:template match="/VARLO_site_statistics">
    <html lang="en">
      <xsl:call-template name="page-head">
        <xsl:with-param name="title" select="'Summary'"/>
      </xsl:call-template>
      <body>
        <xsl:call-template name="banner">
          <xsl:with-param name="title" select="'Summary'"/>
        </xsl:call-template>
        <xsl:call-template name="navigation">
          <xsl:with-param name="here" select="'summary'"/>
        </xsl:call-template>
        <main>
          <h2>The scan</h2>
          <table class="figures">
            <xsl:call-template name="scan-figures"/>
          </table>
          <h2>Problems found</h2>
          <div class="chart">
            <xsl:call-template name="problem-kinds">
              <xsl:with-param name="layout" select="'bars'"/>
            </xsl:call-template>
          </div>
          <p class="note">The <a href="problems.html">problems page</a> says what each kind of problem means; the
            <a href="sitestats.html">site statistics</a> count every kind of file and feature.</p>
        </main>
        <xsl:call-template name="footer"/>
      </body>
    </html>
  </xsl:template>

</xsl:stylesheet>
