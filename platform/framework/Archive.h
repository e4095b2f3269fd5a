#pragma once

// The serialisation archive: a buffered reader or writer of the framework's binary format
// over a CFile.
//
// Format, all little-endian: integers of 1, 2, 4 and 8 bytes; bool as one byte; float and
// double in IEEE form. A text is its length prefix (one byte below 255; else 0xFF and 16
// bits below 0xFFFE; else 0xFF, 0xFFFF and 32 bits) and its bytes; on reading, 0xFF 0xFFFE
// marks a text of 16-bit characters, whose count follows in the same prefix form and which
// is converted to UTF-8. A collection count is 16 bits, or 0xFFFF and 32 bits from 0xFFFF
// on. Objects are written with class tags and back-references (WriteObject).
//
// The archive buffers 4096 bytes by default. Code that reads or writes the file directly
// calls Flush first: afterwards the file stands exactly at the archive's logical position.
//
// Every length and count read is checked against the bytes left in the file before it is
// used, so corrupt data raises CArchiveException(endOfFile) instead of a huge allocation.
// Failures raise CArchiveException, CFileException or CMemoryException.

#include "AddressIndex.h"
#include "ArchiveException.h"
#include "File.h"
#include "Object.h"

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CArchive {
public:
    enum Mode : unsigned { store = 0, load = 1 };
    static constexpr std::size_t kDefaultBufferSize = 4096;

    // The archive uses file and does not own it; the file must outlive the archive.
    CArchive(CFile* file, unsigned mode, std::size_t bufferSize = kDefaultBufferSize);
    // Flushes a storing archive that was not closed, unless an exception is unwinding.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffered bytes to the file. Loading: drops the unread buffered
    // bytes and moves the file back to the logical position.
    void Flush();
    // Flushes and detaches the file; the archive cannot be used afterwards.
    void Close();
    // Detaches the file without flushing.
    void Abort();
    bool IsBufferEmpty() const { return IsStoring() ? m_cur == 0 : m_cur == m_max; }

    // Where the next byte is read or written, as a file offset.
    std::uint64_t GetPosition() const;
    // Flushes and moves the file to position.
    void Seek(std::uint64_t position);
    // Loading: bytes from the file's end to the logical position.
    std::uint64_t GetBytesLeft() const;
    // Loading: copies up to count bytes at the logical position without moving it.
    std::size_t Peek(void* buffer, std::size_t count);

    // Reads up to count bytes; fewer only at the end of the data.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads exactly count bytes or raises endOfFile.
    void ReadExact(void* buffer, std::size_t count);
    void Write(const void* buffer, std::size_t count);

    CArchive& operator<<(bool value);
    CArchive& operator<<(char value);
    CArchive& operator<<(signed char value);
    CArchive& operator<<(unsigned char value);
    CArchive& operator<<(short value);
    CArchive& operator<<(unsigned short value);
    CArchive& operator<<(int value);
    CArchive& operator<<(unsigned int value);
    CArchive& operator<<(long value);  // 8 bytes, as std::int64_t
    CArchive& operator<<(unsigned long value);
    CArchive& operator<<(long long value);
    CArchive& operator<<(unsigned long long value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);
    CArchive& operator<<(std::string_view text) { WriteText(text); return *this; }
    CArchive& operator<<(const std::string& text) { WriteText(text); return *this; }
    CArchive& operator<<(const char* text) { WriteText(text ? std::string_view(text) : std::string_view()); return *this; }
    template <class T>
        requires std::derived_from<T, CObject>
    CArchive& operator<<(const T* object)
    {
        WriteObject(object);
        return *this;
    }
    // No other pointer has an archive form.
    template <class T>
    CArchive& operator<<(const T* pointer) = delete;

    CArchive& operator>>(bool& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(signed char& value);
    CArchive& operator>>(unsigned char& value);
    CArchive& operator>>(short& value);
    CArchive& operator>>(unsigned short& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(unsigned int& value);
    CArchive& operator>>(long& value);
    CArchive& operator>>(unsigned long& value);
    CArchive& operator>>(long long& value);
    CArchive& operator>>(unsigned long long& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);
    CArchive& operator>>(std::string& text) { text = ReadText(); return *this; }
    // Reads an object written by WriteObject; it must be a T (badClass otherwise).
    template <class T>
        requires std::derived_from<T, CObject>
    CArchive& operator>>(T*& object)
    {
        object = static_cast<T*>(ReadObject(T::GetThisClass()));
        return *this;
    }

    void WriteText(std::string_view text);
    std::string ReadText();

    void WriteCount(std::uint64_t count);
    // The count, checked against the bytes left: every item takes at least one byte.
    std::uint32_t ReadCount();

    // Writes null, a back-reference to an object written before, or the object's class
    // (new-class tag with schema and name, or a class back-reference) and its fields.
    void WriteObject(const CObject* object);
    // Reads what WriteObject wrote. A new object belongs to the caller; a back-reference
    // yields the object created earlier by this archive. requested may be null (any class).
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* record);
    // Reads a class written by WriteClass; *schema receives its stored schema number.
    const CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, unsigned* schema = nullptr);

    // Identities that stand for object addresses in the data. Storing: the 32-bit identity
    // of object in this archive, given out from 1 on first use; null is 0.
    std::uint32_t IdOfObject(const void* object);
    // Storing: prepares IdOfObject(object) soon, so that a walk over many objects scattered
    // in memory looks a few ahead up while it writes the current one.
    void PrefetchIdOfObject(const void* object) const { m_idOfObject.prefetch(object); }
    // Storing: makes room for count more objects to be numbered by IdOfObject.
    void ReserveObjectIds(std::size_t count) { m_idOfObject.reserve(m_idOfObject.size() + count); }
    // Loading: remembers which object was loaded for an identity read from the data.
    void SetObjectOfId(std::uint32_t id, void* object);
    // Loading: the object remembered for id, or null.
    void* ObjectOfId(std::uint32_t id) const;

private:
    struct LoadedEntry {
        const CRuntimeClass* record = nullptr;  // set for a class entry
        CObject* object = nullptr;              // set for an object entry
        bool valid = true;                      // false for an object whose loading failed
    };

    void RequireLoading() const;
    void RequireStoring() const;
    void RequireOpen() const;
    // Raises endOfFile unless count bytes are left to read.
    void RequireBytes(std::uint64_t count);
    std::size_t FillBuffer();
    [[noreturn]] void Fail(int cause) const;
    std::string FileName() const;

    template <class U>
    void WriteLittle(U value);
    template <class U>
    U ReadLittle();

    std::uint64_t ReadTextLength();
    // Reads a tag: returns the class for a new or referenced class, or null and sets
    // *objectIndex for an object reference.
    const CRuntimeClass* ReadClassTag(const CRuntimeClass* requested, unsigned* schema, std::uint32_t* objectIndex);
    void AddStoredIndex(const void* key);

    CFile* m_pFile;
    unsigned m_mode;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_cur = 0;  // loading: next unread byte; storing: bytes pending
    std::size_t m_max = 0;  // loading: end of the valid bytes; storing: unused (0)
    // Loading: the file's length and the file offset just past the buffered bytes, known
    // from the first buffer fill after opening or a Flush until the next Flush or Seek, so
    // that the bytes left are counted without asking the file on every check.
    bool m_bEndsKnown = false;
    std::uint64_t m_fileLength = 0;
    std::uint64_t m_bufferEnd = 0;

    CAddressIndex m_storeMap;                                   // classes and objects written
    std::uint32_t m_nMapCount = 1;                              // index 0 is null
    std::vector<LoadedEntry> m_loadArray;                       // classes and objects read

    CAddressIndex m_idOfObject;
    std::unordered_map<std::uint32_t, void*> m_objectOfId;
    std::uint32_t m_nNextId = 1;
};
