#pragma once

// HTML report templates: a template file is loaded whole into one text, tags such as
// "<ADDED_HTML>" are replaced by values, blocks between marker tags are cut out to be
// repeated, and the result is written into the output folder. Positions are byte offsets
// into UTF-8 texts. Missing tags, texts and ranges are reported through the error record
// (code 80) and a neutral result; callers test either and go on.
//
// Every value that comes from a scanned site goes into a report through EscapeHtml (text)
// or a link made by MakeLink (escaped text, an href that can neither leave its attribute
// nor carry markup), so no markup of a scanned site reaches a report as markup.

#include "DateText.h"

#include <cstddef>
#include <string>
#include <string_view>

class CError;

// The text with &, <, > and both quotes written as character references.
std::string EscapeHtml(std::string_view text);
// A link target made safe for a double-quoted href: quotes, <, >, backquotes and control
// characters percent-encoded, then & written as "&amp;".
std::string EncodeHrefTarget(std::string_view target);
// "<a href = \"" target "\">" text "</a>": target through EncodeHrefTarget, or "#" for a
// target whose scheme runs code ("javascript:", "data:" ...); text (the address when
// empty) through EscapeHtml.
std::string HtmlLink(std::string_view target, std::string_view text);

class CTemplateReport {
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

    // Position of the first occurrence of what; 0 with error 80 when absent.
    static std::size_t FindText(std::string_view text, std::string_view what, CError& error);
    // Removes count characters at position; error 80 and nothing removed when the range
    // passes the end.
    static void DeleteChars(std::string& text, std::size_t position, std::size_t count, CError& error);
    // Inserts value at position; the position just after it.
    static std::size_t InsertText(std::string& text, std::size_t position, std::string_view value);
    // The first tag ("<" to the next ">" after it) from start on and its position; an empty
    // tag, position 0 and error 80 when there is none.
    static std::size_t FindNextTag(std::string_view text, std::size_t start, std::string& tag, CError& error);
    // The first occurrence of tag replaced by value; false (text unchanged) when absent.
    static bool ReplaceTemplateTag(std::string& text, std::string_view tag, std::string_view value);
    // ReplaceTemplateTag while the tag is found, at most 499 times; the number replaced.
    static int ReplaceAllTags(std::string& text, std::string_view tag, std::string_view value);
    // Cuts the block between the start marker (a tag of its own) and the first end marker
    // after it out of text: block and its former position; false when either is missing
    // (a start marker found is removed all the same).
    static bool ExtractBlock(std::string& text, std::string& block, std::size_t& position,
                             std::string_view startMarker, std::string_view endMarker);
    // Replaces the style tags (colours, product and company names, generation time, header
    // image); other tags stay. The error record ends reset.
    void ReplaceStyleTags(std::string& text, CError& error) const;
    // Every "<VARLOWEBSITE>" becomes a link to the maker's web address (setting
    // "MakerWebAddress" of the profile's "Settings", with a built-in default).
    static void ReplaceWebsiteTag(std::string& text, CError& error);
    static std::string MakerWebAddress();

    static std::string HighlightText(std::string_view text);
    static std::string GreyText(std::string_view text);
    static std::string StrongText(std::string_view text);
    // Pieces of 20 characters each followed by "<wbr>", then the rest.
    static std::string BreakLongText(std::string_view text);
    // Without its last four characters; empty when shorter.
    static std::string StripLastFour(std::string_view text);
    // A link to address without an engine: blanks of the target as "%20" unless it is a
    // file address or drive path; see HtmlLink for the escaping.
    static std::string MakeLink(std::string_view address, std::string_view linkText);

private:
    bool CopyImage(const std::string& name) const;

    std::string m_sOutputFolder;
    std::string m_sSourceFolder;
    DateTimeValue m_generated;
};
