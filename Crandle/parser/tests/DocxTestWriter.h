#pragma once

// Writes small zip archives for the Word-reader tests: a .docx with the given document
// and relationship parts, or any set of named entries.

#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace docx_test {

// Writes every entry (name -> bytes) into a new archive at path.
inline void WriteZip(const std::filesystem::path& path, const std::map<std::string, std::string>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.string());
    }
}

// A .docx whose body is bodyXml (inside w:body) and whose relationships are relsXml
// (inside Relationships).
inline void WriteDocx(const std::filesystem::path& path, const std::string& bodyXml, const std::string& relsXml)
{
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>" +
        bodyXml + "</w:body></w:document>";
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        relsXml + "</Relationships>";
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    WriteZip(path, {{"[Content_Types].xml", types}, {"word/document.xml", document}, {"word/_rels/document.xml.rels", rels}});
}

// One external hyperlink relationship.
inline std::string ExternalRelationship(const std::string& id, const std::string& target)
{
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"" + target +
           "\" TargetMode=\"External\"/>";
}

}  // namespace docx_test
