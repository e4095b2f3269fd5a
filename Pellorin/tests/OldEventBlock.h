/*
 * Builds a stored settings block for tests that import older events. The caller passes a version,
 * oldBlock writes the matching body through an archive, and the result is the mark VTSF, the
 * version as a 32-bit number and that body. Versions 1 and 4 share one order of fields and other
 * numbers take the second order. The order of the writes is the format, so a value added or moved
 * shifts what a reader takes after it.
 */
#pragma once

// A settings block of the older product's events in each layout version, with fixed sample
// settings (start address "http://old.example/").

#include "AliasArray.h"
#include "ArchiveTestHelpers.h"
#include "EventText.h"
#include "RealmArray.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eventtest {

// The count goes ahead of the strings, so an empty list is just a zero count.
inline void writeList(CArchive& ar, const std::vector<std::string>& list)
{
    ar.WriteCount(list.size());
    for (const std::string& text : list)
        ar << text;
}

// An old block: a header whose second number is the version, then the layout it selects.
inline testsupport::Bytes oldBlock(std::uint32_t version)
{
    const testsupport::Bytes body = testsupport::Stored([&](CArchive& ar) {
        CRealmArray realms;
        realms.Add(CRealm("old realm", "old user", "old pass"));
        CAliasArray aliases;
        aliases.Add(CAlias("/alias/", "http://127.0.0.1/real/"));
        if (version == 1 || version == 4) {
            for (int i = 0; i < 7; ++i)
                ar << 0;
            ar << 30 << 2 << 1234 << 1;
            ar << std::string("http://old.example/") << std::string("unused");
            ar << 1;
            // Version 1 goes without this number, and it also ends at the zero count below.
            if (version == 4)
                ar << 3;
            ar << std::string("index.htm") << std::string("http://old.example/") << std::string("unused");
            realms.Serialize(ar);
            ar.WriteCount(0);
            if (version == 4) {
                writeList(ar, {"spare one"});
                writeList(ar, {"spare two"});
                writeList(ar, {"/old-exclude/"});
                aliases.Serialize(ar);
                ar << 0x3e000000u;
            }
            return;
        }
        // Here the count is a 16-bit number written by hand and the element serializes itself,
        // while the branch above leaves both to the array.
        ar << static_cast<std::uint16_t>(1);
        realms[0].Serialize(ar);
        writeList(ar, {"/old-exclude/", "/second/"});
        writeList(ar, {"old.example", "www.old.example"});
        ar << static_cast<std::uint16_t>(1);
        aliases[0].Serialize(ar);
        writeList(ar, {"spare one"});
        writeList(ar, {"spare two"});
        ar << std::string("ftp.old.example") << std::string("ftpuser");
        std::string password("ftp pass");
        // The password runs on past a zero byte: 8 characters, the zero and 4 more make 13 bytes.
        // The size comes from the string, as a length taken up to the zero would be 8.
        password.push_back('\0');
        password += "tail";
        XorWithKey(password, OldSitePasswordKey());
        ar << static_cast<std::int32_t>(password.size());
        ar.Write(password.data(), password.size());
        for (int flag : {0, 1, 0, 1, 0, 1, 0, 0})
            ar << flag;
        ar << 45;
        for (int i = 0; i < 15; ++i)
            ar << 99;
        ar << 3 << 777 << 0 << 1;
        ar << std::string("http://old.example/") << std::string("unused");
        ar << 1 << 5;
        ar << std::string("default.htm") << std::string("http://old.example/") << std::string("/srv/www/")
           << std::string("unused");
        ar << 0 << 0x3e000000u << 0x3e000001u << 0;
        // Version 6 gets these further fields before the closing count, version 5 does not.
        if (version > 5) {
            ar << 0 << std::string("a") << std::string("b") << std::string("c");
            ar << 1;
        }
        ar.WriteCount(0);
    });
    return testsupport::Concat({testsupport::BytesOf("VTSF"), testsupport::Int32(version), body});
}

}  // namespace eventtest
