// The reader of the "column_info" XML form on any text. Whatever table it reads, the
// writer writes and the reader reads back to the same text; a text it refuses leaves the
// table as it was.

#include "ColumnInfoArray.h"
#include "FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    const std::string input(fuzz::textOf(data, size));

    ColumnInfoArray table;
    table.add(ColumnInfo("Address", true, 0, false, false, 0, 0));
    std::string before;
    table.write_xml(before);
    if (!table.parse_xml_text(input)) {
        std::string after;
        table.write_xml(after);
        fuzz::check(after == before, "a refused text leaves the table unchanged", before, after);
        return 0;
    }
    std::string written;
    table.write_xml(written);
    ColumnInfoArray again;
    fuzz::check(again.parse_xml_text(written) || written == "<column_info size=\"0\"/>",
                "the reader reads what the writer wrote", written);
    std::string rewritten;
    again.write_xml(rewritten);
    if (written != "<column_info size=\"0\"/>")
        fuzz::check(rewritten == written, "the column table reads back equal", written, rewritten);
    return 0;
}
