/*
 * Carries an object between components by running its Serialize over an archive on a stream-backed
 * file. The sending side hands back a rewound memory stream, and the receiving side loads from
 * wherever the given stream stands. Both catch exceptions, trace them and report failure through
 * the result.
 */
#include "ObjectStream.h"

#include "VarloRunTime.h"
#include "com/StreamFile.h"
#include "framework/Archive.h"

#include <exception>

namespace UTL {

ComPtr<IStream> CreateStream(CObject& object)
{
    ComPtr<IStream> stream;
    try {
        CStreamFile file;
        CFileException error;
        if (!file.CreateMemoryStream(&error))
            throw error;
        CArchive ar(&file, CArchive::store, CArchive::kDefaultBufferSize);
        object.Serialize(ar);
        // Buffered data must reach the stream before the file gives it up; the rewind below then
        // lets the receiver read from the first byte.
        ar.Flush();
        stream = file.Detach();
        if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
            throw CFileException(CFileException::badSeek);
        ar.Close();
        file.Close();
        return stream;
    } catch (const CFileException& e) {
        RuntimeError("File exception in UTL::CreateStream. Cause = %d", e.m_cause);
    } catch (const CArchiveException& e) {
        RuntimeError("Archive exception in UTL::CreateStream. Cause = %d", e.m_cause);
    } catch (...) {
        RuntimeError("Unknown exception in UTL::CreateStream.");
    }
    // A stream made before the failure is released with the holder.
    return {};
}

bool ArchiveFromStream(CObject& object, IStream* stream, bool release)
{
    if (!stream)
        return true;
    bool loaded = false;
    try {
        CStreamFile file;
        file.Attach(stream);
        CArchive ar(&file, CArchive::load, CArchive::kDefaultBufferSize);
        object.Serialize(ar);
        // Closing moves the stream back to the end of the object's data.
        ar.Close();
        file.Close();
        loaded = true;
    } catch (const CFileException& e) {
        RuntimeError("File exception in UTL::ArchiveFromStream. Cause = %d", e.m_cause);
    } catch (const CArchiveException& e) {
        RuntimeError("File exception in UTL::ArchiveFromStream. Cause = %d", e.m_cause);
    } catch (const std::exception& e) {
        RuntimeError("Exception in UTL::ArchiveFromStream: %s", e.what());
    } catch (...) {
        RuntimeError("Unknown exception in UTL::ArchiveFromStream.");
    }
    // Reached after success and after a caught exception alike, so the caller's reference is given
    // up once either way.
    if (release)
        stream->Release();
    return loaded;
}

unsigned SplitWordBytes(unsigned value, unsigned* high, unsigned* low)
{
    // For 0x51234 the low part is 0x34 and the high part 0x1200; bits above the low sixteen reach
    // neither.
    if (low)
        *low = value & 0xFFu;
    if (!high)
        return value;
    *high = value & 0xFF00u;
    return *high;
}

}  // namespace UTL
