#pragma once

// The kind codes of a URL element and the bits of the scan's Notes switch.

#include <cstdint>

enum ElementKind : std::int32_t {
    kElementUnknown = 0,
    kElementHtml = 1,
    kElementText = 2,
    kElementGif = 3,
    kElementJpeg = 4,
    kElementBitmap = 5,
    kElementPdf = 6,
    kElementVideo = 7,
    kElementAudio = 8,
    kElementMailto = 9,
    kElementQuery = 10,  // a script, or any page asked for with a query
    kElementExecutable = 11,
    kElementZip = 12,
    kElementGzip = 13,
    kElementApplet = 14,
    kElementCabinet = 15,
    kElementFtp = 16,
    kElementGopher = 17,
    kElementImageMap = 18,
    kElementBookmark = 19,
    kElementOtherScheme = 20,  // a link of a scheme the scan does not follow; never fetched
    kElementNews = 21,
    kElementTelnet = 22,
    kElementPostScript = 24,
    kElementCompressed = 25,
    kElementSiteMap = 28,
    kElementScript = 29,
    kElementPng = 30,
    kElementStyleSheet = 31,
    kElementNotesDatabase = 32,
    kElementNotesDocument = 33,
    kElementNotesView = 34,
    kElementNotesForm = 35,
    kElementNotesNavigator = 36,
    kElementNotesSearch = 37,
    kElementNotesAgent = 38,
    kElementWord = 39,
    kElementExcel = 40,
    kElementPowerPoint = 41,
    kElementWordPerfect = 42,
    kElementFlash = 43,
    kElementFrontPageLink = 44,
    kElementWebService = 46,
};

// Link states of an element.
enum ElementLinkState : std::int32_t {
    kLinkBroken = 0,
    kLinkValid = 1,
    kLinkNotVerified = 2,
};

// Bits of the scan's Notes switch: a set bit makes the Notes addresses of that command one
// object, whatever further parameters their queries carry.
enum LotusFlag : std::int32_t {
    kLotusOpenView = 0x001,
    kLotusOpenForm = 0x002,
    kLotusReadForm = 0x004,
    kLotusCreateDocument = 0x008,
    kLotusEditDocument = 0x010,
    kLotusSaveDocument = 0x020,
    kLotusOpenDatabase = 0x040,
    kLotusOpenNavigator = 0x080,
    kLotusOpenDocument = 0x100,
};
