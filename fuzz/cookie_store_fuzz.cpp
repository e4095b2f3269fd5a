// The stored cookie form on any bytes: the cookie record of a site map (a 32-bit length and
// the XML text) read into a store. A store that read it writes a record that reads back
// into a store writing the same record.

#include "CookieManager.h"
#include "FuzzSupport.h"
#include "framework/MemFile.h"

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> record(const TCookieManager& manager)
{
    CMemFile file;
    manager.writeToStream(file);
    return file.Detach();
}

std::string_view textOf(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TCookieManager manager;
    CMemFile input(std::vector<std::uint8_t>(data, data + size));
    if (manager.readFromStream(input) < 0)
        return 0;
    const std::vector<std::uint8_t> written = record(manager);
    TCookieManager again;
    CMemFile file(written);
    fuzz::check(again.readFromStream(file) >= 0, "a written cookie record reads back", textOf(written));
    fuzz::check(record(again) == written, "a written cookie record reads back equal", textOf(written),
                textOf(record(again)));
    return 0;
}
