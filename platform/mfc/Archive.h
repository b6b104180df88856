#pragma once
// CArchive: the framework's binary serialisation stream over a CFile, loading or storing.
//
// Byte forms; numbers are little-endian, floating point IEEE 754:
//  - primitives: the value's bytes; a bool is one byte, written 0 or 1, read true when not 0.
//  - string record: an optional marker FF FE FF saying the characters are UTF-16 code units
//    (else 8-bit, code page 1252); then the length in characters: one byte below FF; else FF and
//    a 16-bit length below FFFE; else FF FF FF and a 32-bit length. Written always as UTF-16.
//  - object record: a 16-bit tag. 0 is the null object. FFFF introduces a class: 16-bit schema,
//    16-bit name length, the name in 8-bit characters, then an object of it. 8000+n names the
//    class numbered n, then an object of it. 1 to 7FFE refers to the object numbered n, already
//    read. 7FFF is followed by a 32-bit tag: top bit set, the class numbered by the rest, then an
//    object of it; otherwise the object of that number. Classes and objects share one numbering
//    from 1, in order of first appearance; an object takes its number before its Serialize runs.
//
// Errors raise CArchiveException: reading while storing writeOnly, writing while loading
// readOnly, a record cut short endOfFile, an unknown class name or a class of the wrong kind
// badClass, a number that names no class or object read so far badIndex, a non-versionable class
// stored under another schema badSchema, a malformed record genericException. Every length read
// from the data is checked against the bytes left before anything is allocated; callers that
// read counts do the same with CheckBytesLeft.
//
// Objects read are the caller's. An object whose Serialize throws while it is read is deleted,
// and the array of loaded objects forgets it and everything read after it.
//
// Speed: values move between the caller and an internal buffer (4,096 bytes by default) inline;
// the file is called only when the buffer is empty or full. A loading archive reads a large file
// at least 256 KB at a time whatever its buffer, and reads a file whose bytes already lie in
// memory (CMemFile) in place, without copying them into its buffer.

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/mfc/ArchiveException.h"
#include "platform/mfc/File.h"
#include "platform/mfc/MapPtrToPtr.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

class CFreshPagesAhead;

static_assert(std::endian::native == std::endian::little, "archive values are copied as little-endian bytes");

class CArchive {
public:
    enum Mode : uint32_t {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,  // the destructor does not write what is still buffered
    };
    // Returned by GetObjectSchema when no schema is waiting.
    static constexpr uint32_t kNoSchema = 0xFFFFFFFFu;

    // The file must outlive the archive. Buffers smaller than 16 bytes are made 16 bytes.
    CArchive(CFile* file, uint32_t mode, int bufferSize = 4096);
    // Storing, unless bNoFlushOnDelete: writes what is buffered, swallowing errors (call Close
    // to see them). Never closes the file.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return (m_mode & load) == 0; }
    // Null once the archive is closed or aborted.
    CFile* GetFile() const { return m_file; }

    // Storing: writes the buffer to the file. Loading: moves the file back to the first byte
    // not yet consumed and empties the buffer.
    void Flush();
    // Flush, then detach from the file, which stays open.
    void Close();
    // Detach without writing anything.
    void Abort();

    // Reads exactly count bytes or raises endOfFile; returns count.
    uint32_t Read(void* buffer, uint32_t count)
    {
        if (static_cast<size_t>(m_readEnd - m_readPos) >= count) {
            if (count > 0)
                std::memcpy(buffer, m_readPos, count);
            m_readPos += count;
        } else {
            ReadSlow(buffer, count);
        }
        return count;
    }
    // A run of plain numbers (a point's coordinates, a plane's coefficients) in one check and
    // one copy: the same bytes as reading each in turn.
    template <class T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) void ReadValues(T* values, size_t count)
    {
        const size_t bytes = count * sizeof(T);
        if (static_cast<size_t>(m_readEnd - m_readPos) >= bytes) {
            if (bytes > 0)
                std::memcpy(values, m_readPos, bytes);
            m_readPos += bytes;
        } else {
            ReadSlow(values, bytes);
        }
    }
    void Write(const void* buffer, uint32_t count)
    {
        if (static_cast<size_t>(m_writeEnd - m_writePos) >= count) {
            if (count > 0)
                std::memcpy(m_writePos, buffer, count);
            m_writePos += count;
        } else {
            WriteSlow(buffer, count);
        }
    }
    // Raises endOfFile unless at least count more bytes can be read.
    void CheckBytesLeft(uint64_t count);

    CArchive& operator<<(uint8_t value) { return Store(value); }
    CArchive& operator<<(bool value) { return Store(static_cast<uint8_t>(value ? 1 : 0)); }
    CArchive& operator<<(int16_t value) { return Store(value); }
    CArchive& operator<<(uint16_t value) { return Store(value); }
    CArchive& operator<<(int32_t value) { return Store(value); }
    CArchive& operator<<(uint32_t value) { return Store(value); }
    CArchive& operator<<(int64_t value) { return Store(value); }
    CArchive& operator<<(uint64_t value) { return Store(value); }
    CArchive& operator<<(float value) { return Store(value); }
    CArchive& operator<<(double value) { return Store(value); }
    // Characters and pointers to anything but CObjects would otherwise convert silently to an
    // integer or a bool of another size.
    CArchive& operator<<(char) = delete;
    CArchive& operator<<(wchar_t) = delete;
    template <class T>
    requires(!std::is_base_of_v<CObject, T>) CArchive& operator<<(const T*) = delete;

    CArchive& operator>>(uint8_t& value) { return Load(value); }
    CArchive& operator>>(bool& value)
    {
        uint8_t byte = 0;
        Load(byte);
        value = byte != 0;
        return *this;
    }
    CArchive& operator>>(int16_t& value) { return Load(value); }
    CArchive& operator>>(uint16_t& value) { return Load(value); }
    CArchive& operator>>(int32_t& value) { return Load(value); }
    CArchive& operator>>(uint32_t& value) { return Load(value); }
    CArchive& operator>>(int64_t& value) { return Load(value); }
    CArchive& operator>>(uint64_t& value) { return Load(value); }
    CArchive& operator>>(float& value) { return Load(value); }
    CArchive& operator>>(double& value) { return Load(value); }

    // The string record (not a line of text).
    void ReadString(CString& text);
    void WriteString(const CString& text);

    // Reads an object reference. With an expected class, an object of another kind raises
    // badClass; null expects any class.
    CObject* ReadObject(const CRuntimeClass* expectedClass);
    void WriteObject(const CObject* object);
    // Gives an object the next number without writing it, so that later references to it are
    // back references. A loading archive must map the same objects in the same order.
    void MapObject(const CObject* object);
    // The schema in the file of the versionable object being read, once; then kNoSchema.
    uint32_t GetObjectSchema();
    // Loading: consumes a null object reference when one comes next and says whether it did;
    // otherwise leaves the archive as it was (ReadObject then reads whatever comes). Lets a
    // reader of an optional object skip its set-up in the common case of none.
    bool ReadNullObject()
    {
        if (m_readEnd - m_readPos < 2 || m_readPos[0] != 0 || m_readPos[1] != 0)
            return false;
        m_readPos += 2;
        return true;
    }
    // How many loaded objects to make room for at once; the table grows in blocks of its own.
    void SetLoadParams(uint32_t growBy);

    // Storing: every object written or mapped, to its number (stored as the pointer value).
    const CMapPtrToPtr& GetStoreMap() const { return m_storeMap; }
    // Loading: numbers 0 (null) to GetLoadCount() - 1 name classes and objects read or mapped.
    uint32_t GetLoadCount() const { return static_cast<uint32_t>(m_loadArray.size()); }
    // The object of that number; null for 0, for a class and past the end.
    CObject* GetLoadedObject(uint32_t number) const
    {
        const uintptr_t entry = number < m_loadArray.size() ? m_loadArray[number] : 0;
        return entry & kClassEntryBit ? nullptr : reinterpret_cast<CObject*>(entry);
    }
    // Loading: whether the object's own record is still being read, so that a back reference
    // from inside that record names an object that is not whole yet.
    bool IsStillReading(const CObject* object) const;
    // Loading: the object whose record holds the record being read now (the innermost); null
    // when that record is the outermost one or none is being read.
    const CObject* GetEnclosingObject() const
    {
        const size_t depth = m_objectsBeingRead.size();
        return depth >= 2 ? m_objectsBeingRead[depth - 2] : nullptr;
    }

private:
    // A class read from the file: the numbers of the load table name it by its place here.
    struct LoadedClassEntry {
        const CRuntimeClass* runtimeClass;
        // Settled when the class is read, so that each of its objects only copies it: the
        // file's schema for a versionable class, else kNoSchema.
        uint32_t objectSchema;
        // The class last expected of a new object of this class and found to be a base of it:
        // a file makes most of its objects where the same class is expected.
        mutable const CRuntimeClass* accepted = nullptr;
    };
    // A class's entry in the load table: its place among the loaded classes, with the low bit
    // set.
    static constexpr uintptr_t kClassEntryBit = 1;
    // The numbered classes and objects of a load: an object's pointer, or for a class its place
    // among the loaded classes, shifted left with the low bit set (objects are aligned, so their
    // pointers never have it); 0 for number 0. A large model numbers millions, so an entry is
    // kept in 4 bytes: the low bit, then an object's 8-byte place in one of 31 regions of
    // 512 MB that the load's objects turned out to lie in (region 31 names an entry of a list
    // of the pointers outside them). The table grows in blocks that are never copied: a small
    // first one, so that a small load touches little, then blocks of 2 MB whose pages are
    // mapped at once (in huge pages where the system has them free), since every fresh page
    // costs a fault. Past its second large block a table makes each block one ahead of need,
    // and a thread of its own maps that block's pages while the one before fills.
    class LoadTable {
    public:
        LoadTable() = default;
        LoadTable(const LoadTable&) = delete;
        LoadTable& operator=(const LoadTable&) = delete;
        ~LoadTable();

        size_t size() const { return m_size; }
        uintptr_t operator[](size_t i) const { return Decode(const_cast<LoadTable*>(this)->Slot(i)); }
        void push_back(uintptr_t entry)
        {
            if (m_size == m_capacity)
                Grow();
            // Nearly every object lies in the region of the one before it.
            const uintptr_t regionStart = entry & ~((uintptr_t{1} << kRegionShift) - 1);
            const bool inLastRegion = (entry & 7) == 0 && m_regions[m_lastRegion] == regionStart;
            Slot(m_size++) = inLastRegion ? PlaceIn(regionStart, m_lastRegion, entry) : Encode(entry);
        }
        // Shrinks only: the entries of a failed object go.
        void resize(size_t count)
        {
            if (count < m_size)
                m_size = count;
        }

    private:
        static constexpr size_t kFirstBlock = 4096;
        static constexpr size_t kShift = 19;
        static constexpr size_t kBlock = size_t{1} << kShift;
        static constexpr size_t kMask = kBlock - 1;
        static constexpr size_t kBlockBytes = kBlock * sizeof(uint32_t);
        static constexpr unsigned kRegionShift = 29;
        static constexpr uint32_t kRegionCount = 32;
        static constexpr uint32_t kOutsideRegion = kRegionCount - 1;
        // Above the low bit: the place's 26 bits, then 5 of the region.
        static constexpr unsigned kRegionBitsAt = 27;
        static constexpr uint32_t kPlaceMask = (uint32_t{1} << kRegionBitsAt) - 1;

        // The offset of an object's 8-byte place from its region's start, shifted above the low
        // bit, if it lies in that region.
        static uint32_t PlaceIn(uintptr_t regionStart, uint32_t region, uintptr_t entry)
        {
            return (region << kRegionBitsAt) | static_cast<uint32_t>((entry - regionStart) >> 3 << 1);
        }

        uint32_t& Slot(size_t i)
        {
            if (i < kFirstBlock)
                return m_first[i];
            i -= kFirstBlock;
            return m_blocks[i >> kShift][i & kMask];
        }
        void Grow();
        static uint32_t* NewBlock();
        uint32_t Encode(uintptr_t entry);
        uintptr_t Decode(uint32_t stored) const
        {
            if (stored & 1)
                return stored;
            const uint32_t region = stored >> kRegionBitsAt;
            const uintptr_t place = (stored & kPlaceMask) >> 1;
            if (region == kOutsideRegion)
                return m_outside[place];
            return m_regions[region] + (place << 3);
        }

        // Blocks are left untouched until their entries are pushed: a small load never pays
        // for the pages of a whole block.
        std::unique_ptr<uint32_t[]> m_first;
        std::vector<uint32_t*> m_blocks;
        // The next block, made ahead, and its ticket with the thread preparing it.
        uint32_t* m_blockAhead = nullptr;
        uint64_t m_blockAheadTicket = 0;
        std::unique_ptr<CFreshPagesAhead> m_pagesAhead;
        size_t m_size = 0;
        size_t m_capacity = 0;
        // The first address of each region in use; entry 0 is the region holding address 0,
        // so that number 0 (null) reads back as 0.
        uintptr_t m_regions[kRegionCount] = {};
        uint32_t m_regionCount = 1;
        // The region of the last object pushed: objects made one after another mostly share one.
        uint32_t m_lastRegion = 0;
        std::vector<uintptr_t> m_outside;
    };

    template <class T>
    CArchive& Store(T value)
    {
        if (static_cast<size_t>(m_writeEnd - m_writePos) >= sizeof(T)) {
            std::memcpy(m_writePos, &value, sizeof(T));
            m_writePos += sizeof(T);
        } else {
            WriteSlow(&value, sizeof(T));
        }
        return *this;
    }
    template <class T>
    CArchive& Load(T& value)
    {
        if (static_cast<size_t>(m_readEnd - m_readPos) >= sizeof(T)) {
            std::memcpy(&value, m_readPos, sizeof(T));
            m_readPos += sizeof(T);
        } else {
            ReadSlow(&value, sizeof(T));
        }
        return *this;
    }

    void ReadSlow(void* buffer, size_t count);
    bool TakeFileBytes();
    void GrowLoadBuffer();
    void WriteSlow(const void* buffer, size_t count);
    void FillBuffer(size_t count);
    size_t BufferedUnits(size_t unitSize, uint64_t maxUnits);
    void WriteBuffer();
    void Detach();
    void CheckLoading() const;
    void CheckStoring() const;
    [[noreturn]] void ThrowException(int cause) const;

    uint64_t ReadStringLength(bool& wide);
    void WriteStringLength(uint64_t length);
    size_t ReadAnsiCharacters(wchar_t* out, uint64_t length);
    size_t ReadUtf16Characters(wchar_t* out, uint64_t length);

    const LoadedClassEntry& ReadNewClass();
    const LoadedClassEntry& LoadedClass(uint32_t number) const;
    CObject* LoadedObject(uint32_t number, const CRuntimeClass* expectedClass) const;
    CObject* LoadNewObject(const LoadedClassEntry& classEntry);
    void AppendLoadEntry(uintptr_t entry);
    void WriteClass(const CRuntimeClass& runtimeClass);
    void WriteReference(uint32_t number, bool isClass);
    uint32_t NextStoreNumber();

    CFile* m_file;
    uint32_t m_mode;
    size_t m_bufferSize;
    std::unique_ptr<uint8_t[]> m_buffer;
    // Loading uses only the read pointers and storing only the write pointers; the others stay
    // null, so the inline paths fall through to the mode checks. The read pointers run over the
    // buffer, or over the file's own bytes where it holds them in memory.
    const uint8_t* m_readPos = nullptr;
    const uint8_t* m_readEnd = nullptr;
    // Whether a loading archive has judged the file's size for its buffer.
    bool m_loadBufferSized = false;
    uint8_t* m_writePos = nullptr;
    uint8_t* m_writeEnd = nullptr;

    LoadTable m_loadArray;
    std::vector<LoadedClassEntry> m_loadedClasses;
    uint32_t m_objectSchema = kNoSchema;
    // The objects whose records are being read, outermost first.
    std::vector<const CObject*> m_objectsBeingRead;

    CMapPtrToPtr m_storeMap;
    std::unordered_map<const CRuntimeClass*, uint32_t> m_storedClasses;
    uint32_t m_nextStoreNumber = 1;
};

CArchive& operator<<(CArchive& ar, const CObject* object);
CArchive& operator>>(CArchive& ar, CObject*& object);
CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);
