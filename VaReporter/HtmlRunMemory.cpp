/*
 * Picks the source of a run's options and updates the memory record passed in.
 */
#include "HtmlRunMemory.h"

HtmlRunMemory& ProcessHtmlRunMemory()
{
    static HtmlRunMemory memory;
    return memory;
}

HtmlOptionsSource ChooseHtmlOptionsSource(int method, const std::string& startAddress, HtmlRunMemory& memory)
{
    // The first run adopts its own address, so the comparison below sees no change of site.
    if (!memory.started) {
        memory.started = true;
        memory.startAddress = startAddress;
    }
    if (method == 2)
        return HtmlOptionsSource::ScanParameters;
    if (startAddress != memory.startAddress) {
        memory.fromScanParameters = true;
        memory.startAddress = startAddress;
    }
    return memory.fromScanParameters ? HtmlOptionsSource::ScanParameters : HtmlOptionsSource::ReportsIni;
}
