#pragma once

// Finds the URLs that a Flash movie opens: the URL of every GetURL action and of every GetURL2
// action whose target was pushed as a string, in the movie's main action blocks (DoAction
// tags) and in the actions of its buttons (DefineButton, DefineButton2). Actions inside
// sprites and clip actions are not read.
//
// The movie is read in place from the caller's buffer; every read is bounded by the bytes
// given, and while a tag's body is read, by the tag's end. A compressed movie is inflated
// into the parser's own buffer, up to a cap on its size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFlashParser {
public:
    // The most bytes (header included) that a compressed movie is inflated to unless the
    // parser is given another cap; what lies beyond is not read.
    static constexpr std::uint32_t kMaxInflatedMovieSize = 64u * 1024u * 1024u;

    explicit CFlashParser(std::uint32_t maxInflatedSize = kMaxInflatedMovieSize);
    ~CFlashParser();
    CFlashParser(const CFlashParser&) = delete;
    CFlashParser& operator=(const CFlashParser&) = delete;

    // Parses the length bytes of a movie. Returns 1 when the header was accepted and the tags
    // walked (a movie that ends early keeps the URLs found before its end), 0 when the header
    // was rejected. The URLs found are appended to m_urlList.
    int ParseMovie(const std::uint8_t* movie, std::size_t length);
    int ParseMovie(std::string_view movie);

    // The URLs found, in the order found; the caller reads them after ParseMovie.
    std::vector<std::string> m_urlList;

private:
    struct Rect {
        std::int32_t xMin = 0;
        std::int32_t xMax = 0;
        std::int32_t yMin = 0;
        std::int32_t yMax = 0;
    };
    struct Matrix {
        std::int32_t scaleX = 0x10000;  // 16.16 fixed point
        std::int32_t scaleY = 0x10000;
        std::int32_t skew0 = 0;  // 16.16 fixed point
        std::int32_t skew1 = 0;
        std::int32_t translateX = 0;  // twips
        std::int32_t translateY = 0;
    };
    struct Cxform {
        std::int32_t multiply[4] = {256, 256, 256, 256};  // red, green, blue, alpha
        std::int32_t add[4] = {0, 0, 0, 0};
    };
    // Thrown when a read would cross the current limit (the end of the movie or of the tag).
    struct PastLimit {};

    bool AcceptHeader(const std::uint8_t* movie, std::size_t length);
    bool InflateMovie(const std::uint8_t* movie, std::size_t length);
    void WalkTags();
    void Reset();

    // Reads a tag header at the read position; fills the tag members and returns the code.
    int GetTag();
    Rect GetRect();
    Matrix GetMatrix();
    Cxform GetCxform();
    std::string GetString();
    void InitBits();
    std::uint32_t GetBits(int count);
    std::int32_t GetSBits(int count);
    void ParseButtonRecord(std::uint8_t flags, bool withCxform);
    void ParseDefineButton();
    void ParseDefineButton2();
    void ParseDoAction();

    std::uint8_t NextByte();  // leaves the bit reader alone
    std::uint8_t GetByte();
    std::uint16_t GetWord();
    std::uint32_t GetDWord();
    void SeekTo(std::uint64_t position);

    const std::uint8_t* m_pMovie = nullptr;
    std::uint32_t m_nPos = 0;
    std::uint32_t m_nFileSize = 0;  // declared in the header
    std::uint32_t m_nFirstTag = 0;
    std::uint16_t m_nVersion = 0;
    std::int32_t m_nBitCount = 0;  // bits left in the bit buffer
    std::uint32_t m_nBitBuffer = 0;
    std::uint32_t m_nTagStart = 0;
    std::uint32_t m_nTagHeaderEnd = 0;
    std::uint32_t m_nTagEnd = 0;
    std::uint32_t m_nTagLength = 0;
    std::string m_sLastPushed;  // the string of the latest Push, until a GetURL2 takes it

    std::uint32_t m_nDataSize = 0;  // bytes of the movie present
    std::uint32_t m_nLimit = 0;     // reads stop here: the data size, or the current tag's end
    std::vector<std::uint8_t> m_inflated;  // a compressed movie's bytes while it is parsed
    std::uint32_t m_nMaxInflatedSize;
};
