#pragma once

// Builds small Flash movies for the parser tests: action records, tags (short or long
// headers), buttons, sprites, whole movies and their compressed form.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "FlashParser.h"

namespace swftest {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts);

// Action records.
Bytes GetUrl(const std::string& url, const std::string& target);
Bytes PushString(const std::string& text);
Bytes PushFloat(float value);
Bytes PushBoolean(bool value);
Bytes GetUrl2();
Bytes Play();  // an action without a length
// The actions followed by the end-of-actions byte.
Bytes ActionList(std::initializer_list<Bytes> actions);

// A tag with the given body; a long header holds the length in 32 bits even when it is short.
Bytes Tag(int code, const Bytes& body, bool longHeader = false);
Bytes EndTag();
Bytes DoAction(const Bytes& actionList, bool longHeader = false);
Bytes DefineSprite(std::uint16_t id, std::initializer_list<Bytes> tags);

// A button character record: state flags (up 1, over 2, down 4, hit 8), character, layer
// and a matrix (scale and skew in 16.16 fixed point, translation in twips).
struct ButtonRecord {
    std::uint8_t states = 0x0F;
    std::uint16_t character = 1;
    std::uint16_t layer = 1;
    bool hasScale = false;
    std::int32_t scaleX = 0x10000, scaleY = 0x10000;
    bool hasSkew = false;
    std::int32_t skew0 = 0, skew1 = 0;
    std::int32_t translateX = 0, translateY = 0;
};
Bytes DefineButton(std::uint16_t id, const std::vector<ButtonRecord>& records, const Bytes& actionList);
// Condition records, each with its condition word and action list; none gives an action
// offset of 0. Every record carries a colour transform with both terms.
struct ConditionActions {
    std::uint16_t condition = 0x0008;  // release inside
    Bytes actionList;
};
Bytes DefineButton2(std::uint16_t id, const std::vector<ButtonRecord>& records,
                    const std::vector<ConditionActions>& conditions);

// A whole uncompressed movie: header (550 x 400 pixels, 12 frames per second, 1 frame), the
// tags and an End tag.
Bytes Movie(std::initializer_list<Bytes> tags, std::uint8_t version = 6);
Bytes MovieOf(const Bytes& tagBytes, std::uint8_t version = 6);
// The compressed form of a movie: "CWS", the same version and length, the rest deflated.
Bytes Compress(const Bytes& movie);

// What a parser made of a movie: ParseMovie's result, the URLs and the dump it printed.
struct ParseResult {
    int result = -1;
    std::vector<std::string> urls;
    std::string dump;
};
// Parses the first length bytes of the movie from an exactly sized copy, compressed movies
// inflated up to the cap.
ParseResult ParsePrefix(const Bytes& movie, std::size_t length,
                        std::uint32_t inflateCap = CFlashParser::kMaxInflatedMovieSize);
ParseResult Parse(const Bytes& movie, std::uint32_t inflateCap = CFlashParser::kMaxInflatedMovieSize);

}  // namespace swftest
