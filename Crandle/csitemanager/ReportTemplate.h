#pragma once

// HTML report templates of the comparison reports: a template file is loaded whole into one
// text, tags such as "<ADDED_HTML>" are replaced by values, blocks between marker tags are
// cut out to be repeated (the text operations of CTemplateText), and the result is written
// into the output folder.
//
// Every value that comes from a scanned site goes into a report through EscapeHtml (text)
// or a link made by MakeLink (escaped text, an href that can neither leave its attribute
// nor carry markup), so no markup of a scanned site reaches a report as markup.

#include "DateText.h"
#include "TemplateText.h"

#include <string>
#include <string_view>

class CError;

class CTemplateReport : public CTemplateText {
public:
    // Both folders empty; the generation time is now.
    CTemplateReport();

    // A final "/" or "\" is dropped (one character only).
    void SetOutputFolder(std::string_view folder);
    void SetSourceFolder(std::string_view folder) { m_sSourceFolder = folder; }
    std::string GetOutputFolder() const { return m_sOutputFolder; }
    std::string GetSourceFolder() const { return m_sSourceFolder; }
    DateTimeValue GenerationTime() const { return m_generated; }

    // Reads the whole file into text; false (traced, text untouched) when it cannot be read.
    bool LoadTemplate(const std::string& path, std::string& text) const;
    // Writes text as the file name in the output folder, created or truncated. Raises the
    // framework's file exception when the file cannot be written.
    void WriteFile(std::string_view text, std::string_view fileName) const;
    // Copies "images/VARLOHeader.jpg" of the source folder into the output folder's "images"
    // folder (made when missing, private to the user); false when the copy failed.
    bool CopyHeaderImage() const;
    // The same for images/sitepropimage0.gif to sitepropimage14.gif; false when any failed.
    bool CopySitePropertyImages() const;

    // CTemplateText::ReplaceAllTags with at most 499 replacements; the number replaced.
    static int ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value);
    // Replaces the style tags (colours, product and company names, generation time, header
    // image); other tags stay. The error record ends reset.
    void ReplaceStyleTags(std::string& text, CError& error) const;
    // Every "<VARLOWEBSITE>" becomes a link to the maker's web address (setting
    // "MakerWebAddress" of the profile's "Settings", with a built-in default).
    static void ReplaceWebsiteTag(std::string& text, CError& error);

    // Without its last four characters; empty when shorter.
    static std::string StripLastFour(std::string_view text);
    // A link to address without an engine: blanks of the target as "%20" unless it is a
    // file address or drive path; see HtmlLink for the escaping. (The comparison reports'
    // own rule; it hides CTemplateText::MakeLink.)
    static std::string MakeLink(std::string_view address, std::string_view linkText);

private:
    bool CopyImage(const std::string& name) const;

    std::string m_sOutputFolder;
    std::string m_sSourceFolder;
    DateTimeValue m_generated;
};
