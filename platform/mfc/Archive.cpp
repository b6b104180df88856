/*
 * Reads and writes a binary archive over a CFile: numbers and strings pass through one buffer, and
 * objects are written as tagged records that either bring a class and a new object or refer back
 * to one met earlier. While loading, each new class and object takes the next entry of the load
 * array, with entry 0 kept empty from the start, and references name those entries. While storing,
 * a map from object to number and a map from class to number share one counter, and numbers are
 * handed out in the same order the loader appends its entries, so the two sides agree. A loading
 * read is served from the buffer, from file bytes already in memory, or straight from the file.
 * The load table keeps its entries in blocks, and a helper thread prepares the pages of the next
 * block ahead of time.
 */
#include "platform/mfc/Archive.h"

#include <pthread.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/mfc/FreshPages.h"
#include "platform/mfc/TextEncoding.h"

namespace {

// Tag layout: 0 is a null object, 0xFFFF brings a new class, the 0x8000 bit marks a class number,
// and 0x7FFF is followed by a 32-bit tag whose top bit marks a class. This caps every number at
// 0x7FFFFFFF.
constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint32_t kMaxNumber = 0x7FFFFFFFu;

// String lengths: a byte, escaping to a 16-bit word, which escapes to 32 bits. The word 0xFFFE
// marks the string as UTF-16 and starts the length again.
constexpr uint8_t kByteLengthEscape = 0xFF;
constexpr uint16_t kUnicodeMarker = 0xFFFE;
constexpr uint16_t kWordLengthEscape = 0xFFFF;

constexpr size_t kMinBufferSize = 16;
// A loading archive's buffer for files of at least kLargeLoadFile bytes, whatever it was given.
constexpr size_t kLargeLoadBuffer = 256 * 1024;
// 1 MiB left in the file makes a load grow its buffer to 256 KiB.
constexpr uint64_t kLargeLoadFile = 4 * kLargeLoadBuffer;
// Large reads and writes bypass the buffer in pieces that fit the file's 32-bit counts.
constexpr size_t kMaxFileChunk = size_t(1) << 30;

// Object records nest as deep as each new object's record holds another new object, so a
// hostile file can nest them deeper than any stack. Reading a new object stops with an
// archive exception while less than this much of the thread's stack is left.
constexpr uintptr_t kStackReserve = 256 * 1024;

// The lowest address of this thread's stack, 0 when the system does not tell.
uintptr_t StackLimit()
{
    // Uses the glibc call that reports the running thread's stack; when either call fails, the
    // floor check is switched off.
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return uintptr_t(0);
    void* lowest = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<uintptr_t>(lowest) : uintptr_t(0);
}

// The frame address, not a local's: sanitizers may keep locals off the stack.
__attribute__((noinline)) bool StackIsRunningOut()
{
    // Where this thread's reads stop making objects: kStackReserve above the stack's lowest
    // address; 0 when that is not known, 1 until it is asked. Every new object asks, so it is a
    // constant-initialised thread-local word, with no first-use guard.
    static thread_local uintptr_t stackFloor = 1;
    uintptr_t floor = stackFloor;
    if (floor == 1) {
        const uintptr_t limit = StackLimit();
        floor = limit != 0 ? limit + kStackReserve : 0;
        stackFloor = floor;
    }
    // Stacks grow down, so a frame below the floor has less than kStackReserve left. With a floor
    // of 0 this comparison is never true. For example, a stack starting at 0x70000000 gives a
    // floor of 0x70040000.
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < floor;
}

}  // namespace

CArchive::LoadTable::~LoadTable()
{
    // The thread may still be preparing the block ahead.
    m_pagesAhead.reset();
    // Blocks come from aligned_alloc, so free releases them. The first block lives in a unique_ptr
    // and is not freed here.
    for (uint32_t* block : m_blocks)
        std::free(block);
    std::free(m_blockAhead);
}

uint32_t CArchive::LoadTable::Encode(uintptr_t entry)
{
    // Class entries carry their low bit set and stand for themselves. Object addresses have that
    // bit clear, which keeps the two kinds apart.
    if (entry & 1) {
        // A class's place: classes are few, and their count is checked against the bytes.
        if (entry > UINT32_MAX)
            throw std::length_error("too many classes in one archive");
        return static_cast<uint32_t>(entry);
    }
    // Addresses that are 8-aligned are coded by the region they fall in, meaning their address
    // rounded down to 2^kRegionShift. The last region used is tried first, since objects read in a
    // row tend to lie close together.
    const uintptr_t start = entry & ~((uintptr_t{1} << kRegionShift) - 1);
    if ((entry & 7) == 0) {
        if (m_regions[m_lastRegion] == start)
            return PlaceIn(start, m_lastRegion, entry);
        for (uint32_t region = 0; region < m_regionCount; ++region) {
            if (m_regions[region] == start) {
                m_lastRegion = region;
                return PlaceIn(start, region, entry);
            }
        }
        if (m_regionCount < kOutsideRegion) {
            m_regions[m_regionCount] = start;
            m_lastRegion = m_regionCount;
            return PlaceIn(start, m_regionCount++, entry);
        }
    }
    // Unaligned addresses, and addresses once the region table is full, go to the outside list.
    // Their index is shifted left once, so it must fit half of kPlaceMask.
    if (m_outside.size() > (kPlaceMask >> 1))
        throw std::bad_alloc();
    m_outside.push_back(entry);
    return (kOutsideRegion << kRegionBitsAt) | static_cast<uint32_t>((m_outside.size() - 1) << 1);
}

void CArchive::LoadTable::Grow()
{
    // The first growth only makes the small first block of kFirstBlock entries.
    if (!m_first) {
        m_first = std::make_unique_for_overwrite<uint32_t[]>(kFirstBlock);
        m_capacity = kFirstBlock;
        return;
    }
    // Reserving before taking a block means the later push_back cannot throw and leave the block
    // unowned.
    m_blocks.reserve(m_blocks.size() + 1);
    // The block ahead once the thread is through with it (or refused it); until then the thread
    // may still be writing to it, and the table goes on with a block of its own.
    uint32_t* block = nullptr;
    // A ticket of 0 means the thread refused the block, so its pages are prepared here instead.
    if (m_blockAhead && (m_blockAheadTicket == 0 || m_pagesAhead->IsThrough(m_blockAheadTicket))) {
        block = std::exchange(m_blockAhead, nullptr);
        if (m_blockAheadTicket == 0)
            PrepareFreshPages(block, kBlockBytes);
    } else {
        block = NewBlock();
        // A block is made when the first of its entries comes: the rest follow as objects are read.
        PrepareFreshPages(block, kBlockBytes);
    }
    m_blocks.push_back(block);
    m_capacity += kBlock;
    // From the second block on, the next block is handed to the thread as soon as none is pending.
    // The following Grow can then usually take a block that is already prepared.
    if (m_blocks.size() < 2 || m_blockAhead)
        return;
    if (!m_pagesAhead)
        m_pagesAhead = std::make_unique<CFreshPagesAhead>();
    m_blockAhead = NewBlock();
    m_blockAheadTicket = m_pagesAhead->Prepare(m_blockAhead, kBlockBytes);
}

uint32_t* CArchive::LoadTable::NewBlock()
{
    // Aligned to its size, so that a system with huge pages free can back the block with one.
    auto* block = static_cast<uint32_t*>(std::aligned_alloc(kBlockBytes, kBlockBytes));
    if (!block)
        throw std::bad_alloc();
    return block;
}

// A negative or small size becomes kMinBufferSize. For example, -5 or 8 gives 16, while 4096 stays
// 4096.
CArchive::CArchive(CFile* file, uint32_t mode, int bufferSize)
    : m_file(file),
      m_mode(mode),
      m_bufferSize(std::max(static_cast<size_t>(std::max(bufferSize, 0)), kMinBufferSize)),
      m_buffer(std::make_unique_for_overwrite<uint8_t[]>(m_bufferSize))
{
    PrepareFreshPages(m_buffer.get(), m_bufferSize);
    if (IsLoading())
        m_loadArray.push_back(0);
    if (!m_file)
        return;
    if (IsLoading()) {
        m_readPos = m_readEnd = m_buffer.get();
    } else {
        m_writePos = m_buffer.get();
        m_writeEnd = m_writePos + m_bufferSize;
    }
}

CArchive::~CArchive()
{
    // Only a storing archive has pending bytes. Exceptions are swallowed because a destructor must
    // not throw.
    if (!m_file || IsLoading() || (m_mode & bNoFlushOnDelete))
        return;
    try {
        WriteBuffer();
    } catch (const CException&) {}
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (IsStoring())
        return WriteBuffer();
    // Unread buffered bytes are dropped and the file is seeked back by their count, so that the
    // file position matches what callers have consumed.
    size_t unread = static_cast<size_t>(m_readEnd - m_readPos);
    m_readPos = m_readEnd = m_buffer.get();
    if (unread > 0)
        m_file->Seek(-static_cast<int64_t>(unread), CFile::current);
}

void CArchive::Close()
{
    Flush();
    Detach();
}

// Drops the archive's hold on the file without writing pending bytes.
void CArchive::Abort()
{
    Detach();
}

void CArchive::Detach()
{
    m_file = nullptr;
    m_readPos = m_readEnd = m_writePos = m_writeEnd = nullptr;
}

// Fails with endOfFile before a caller allocates room for a count read from the file. For example,
// a string claiming 1,000,000 bytes with 10 buffered and 100 left in the file throws here.
void CArchive::CheckBytesLeft(uint64_t count)
{
    size_t buffered = static_cast<size_t>(m_readEnd - m_readPos);
    if (count <= buffered)
        return;
    CheckLoading();
    uint64_t length = m_file->GetLength();
    uint64_t position = m_file->GetPosition();
    uint64_t inFile = length > position ? length - position : 0;
    if (count - buffered > inFile)
        ThrowException(CArchiveException::endOfFile);
}

void CArchive::ReadSlow(void* buffer, size_t count)
{
    CheckLoading();
    auto* out = static_cast<uint8_t*>(buffer);
    size_t buffered = static_cast<size_t>(m_readEnd - m_readPos);
    // The buffered part is taken first, and only the rest comes from elsewhere.
    if (buffered > 0) {
        std::memcpy(out, m_readPos, buffered);
        m_readPos = m_readEnd;
        out += buffered;
        count -= buffered;
    }
    if (TakeFileBytes()) {
        if (static_cast<size_t>(m_readEnd - m_readPos) < count)
            ThrowException(CArchiveException::endOfFile);
        std::memcpy(out, m_readPos, count);
        m_readPos += count;
        return;
    }
    GrowLoadBuffer();
    // A read shorter than the buffer refills it, which also reads ahead for later calls. A longer
    // read goes straight to the file.
    if (count < m_bufferSize) {
        FillBuffer(count);
        std::memcpy(out, m_readPos, count);
        m_readPos += count;
        return;
    }
    // Pieces of at most 1 GiB, so each count fits the file's 32-bit argument. A 3 GiB read takes
    // three calls.
    while (count > 0) {
        uint32_t got = m_file->Read(out, static_cast<uint32_t>(std::min(count, kMaxFileChunk)));
        if (got == 0)
            ThrowException(CArchiveException::endOfFile);
        out += got;
        count -= got;
    }
}

// With the buffer empty: reads on in the file's own bytes when they lie in memory.
bool CArchive::TakeFileBytes()
{
    size_t count = 0;
    const uint8_t* bytes = m_file->TakeBytesInPlace(count);
    // A null pointer or zero count means the file has no bytes in memory, and the buffer is used
    // instead.
    if (!bytes || count == 0)
        return false;
    m_readPos = bytes;
    m_readEnd = bytes + count;
    return true;
}

// A large file read through a small buffer would cost a system call for every few kilobytes:
// the first refill judges the file's size and grows the buffer once.
void CArchive::GrowLoadBuffer()
{
    if (m_loadBufferSized)
        return;
    m_loadBufferSized = true;
    const size_t buffered = static_cast<size_t>(m_readEnd - m_readPos);
    // This runs only once per archive, and it is skipped when the unread bytes would not fit the
    // new buffer. For example, a 4 KiB buffer at the start of a 5 MiB file becomes 256 KiB, with
    // the unread bytes kept at its front.
    if (m_bufferSize >= kLargeLoadBuffer || buffered > kLargeLoadBuffer)
        return;
    const uint64_t length = m_file->GetLength();
    const uint64_t position = m_file->GetPosition();
    if (length <= position || length - position < kLargeLoadFile)
        return;
    auto larger = std::make_unique_for_overwrite<uint8_t[]>(kLargeLoadBuffer);
    if (buffered > 0)
        std::memcpy(larger.get(), m_readPos, buffered);
    m_buffer = std::move(larger);
    m_bufferSize = kLargeLoadBuffer;
    m_readPos = m_buffer.get();
    m_readEnd = m_readPos + buffered;
}

// Keeps the unread bytes, then reads from the file until at least count bytes are buffered.
void CArchive::FillBuffer(size_t count)
{
    size_t buffered = static_cast<size_t>(m_readEnd - m_readPos);
    if (buffered == 0 && TakeFileBytes()) {
        if (static_cast<size_t>(m_readEnd - m_readPos) < count)
            ThrowException(CArchiveException::endOfFile);
        return;
    }
    GrowLoadBuffer();
    buffered = static_cast<size_t>(m_readEnd - m_readPos);
    uint8_t* start = m_buffer.get();
    // Unread bytes may overlap the buffer's start, hence memmove rather than memcpy.
    if (buffered > 0 && m_readPos != start)
        std::memmove(start, m_readPos, buffered);
    m_readPos = start;
    m_readEnd = start + buffered;
    while (buffered < count) {
        // Each read asks for all the room left, not just the bytes missing.
        uint32_t got = m_file->Read(start + buffered, static_cast<uint32_t>(m_bufferSize - buffered));
        if (got == 0)
            ThrowException(CArchiveException::endOfFile);
        buffered += got;
        m_readEnd = start + buffered;
    }
}

// The number of whole units of unitSize bytes buffered, at least one, at most maxUnits.
size_t CArchive::BufferedUnits(size_t unitSize, uint64_t maxUnits)
{
    if (static_cast<size_t>(m_readEnd - m_readPos) < unitSize)
        FillBuffer(unitSize);
    return static_cast<size_t>(
        std::min<uint64_t>(maxUnits, static_cast<size_t>(m_readEnd - m_readPos) / unitSize));
}

void CArchive::WriteSlow(const void* buffer, size_t count)
{
    CheckStoring();
    // Emptying the buffer first keeps the bytes in order. It also leaves the whole buffer free for
    // a write shorter than it.
    WriteBuffer();
    if (count < m_bufferSize) {
        std::memcpy(m_writePos, buffer, count);
        m_writePos += count;
        return;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        size_t chunk = std::min(count, kMaxFileChunk);
        m_file->Write(in, static_cast<uint32_t>(chunk));
        in += chunk;
        count -= chunk;
    }
}

void CArchive::WriteBuffer()
{
    // Pending bytes are counted from the buffer's start, and the position is reset before writing.
    size_t pending = static_cast<size_t>(m_writePos - m_buffer.get());
    m_writePos = m_buffer.get();
    if (pending > 0)
        m_file->Write(m_buffer.get(), static_cast<uint32_t>(pending));
}

void CArchive::CheckLoading() const
{
    // A mode mismatch gives readOnly or writeOnly, and a detached archive gives genericException.
    if (!IsLoading())
        ThrowException(CArchiveException::writeOnly);
    if (!m_file)
        ThrowException(CArchiveException::genericException);
}

void CArchive::CheckStoring() const
{
    if (!IsStoring())
        ThrowException(CArchiveException::readOnly);
    if (!m_file)
        ThrowException(CArchiveException::genericException);
}

void CArchive::ThrowException(int cause) const
{
    // The exception names the file, or carries an empty path once the archive is detached.
    throw CArchiveException(cause, m_file ? m_file->GetFilePath() : CString());
}

void CArchive::ReadString(CString& text)
{
    bool wide = false;
    uint64_t length = ReadStringLength(wide);
    // UTF-16 lengths count 2-byte units, so twice as many bytes must remain.
    CheckBytesLeft(wide ? length * 2 : length);
    if (length > static_cast<uint64_t>(std::numeric_limits<int>::max()))
        ThrowException(CArchiveException::genericException);
    wchar_t* out = text.GetBuffer(static_cast<int>(length));
    size_t count = 0;
    try {
        count = wide ? ReadUtf16Characters(out, length) : ReadAnsiCharacters(out, length);
    } catch (...) {
        text.ReleaseBuffer(0);
        throw;
    }
    // The length is what decoding produced. For UTF-16 this may be less than the unit count.
    text.ReleaseBuffer(static_cast<int>(count));
}

uint64_t CArchive::ReadStringLength(bool& wide)
{
    for (;;) {
        uint8_t byteLength = 0;
        *this >> byteLength;
        if (byteLength != kByteLengthEscape)
            return byteLength;
        uint16_t wordLength = 0;
        *this >> wordLength;
        // Only one marker is allowed. For example, FF, word FFFE, then byte 05 is UTF-16 of 5
        // units, while FF, word 0120 is 288 ANSI bytes.
        if (wordLength == kUnicodeMarker) {
            if (wide)
                ThrowException(CArchiveException::genericException);
            wide = true;
            continue;
        }
        if (wordLength != kWordLengthEscape)
            return wordLength;
        uint32_t longLength = 0;
        *this >> longLength;
        return longLength;
    }
}

size_t CArchive::ReadAnsiCharacters(wchar_t* out, uint64_t length)
{
    size_t done = 0;
    // Each byte becomes one character, converted in runs as long as the buffer holds.
    while (done < length) {
        size_t count = BufferedUnits(1, length - done);
        for (size_t i = 0; i < count; ++i)
            out[done + i] = AnsiToWideChar(m_readPos[i]);
        m_readPos += count;
        done += count;
    }
    return done;
}

// The units are gathered first so that a pair split by a buffer refill still decodes as one.
size_t CArchive::ReadUtf16Characters(wchar_t* out, uint64_t length)
{
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (size_t done = 0; done < units.size();) {
        size_t count = BufferedUnits(2, units.size() - done);
        for (size_t i = 0; i < count; ++i)
            units[done + i] = static_cast<char16_t>(m_readPos[2 * i] | m_readPos[2 * i + 1] << 8);
        m_readPos += 2 * count;
        done += count;
    }
    const std::wstring text = Utf16ToWide(units);
    std::copy(text.begin(), text.end(), out);
    return text.size();
}

void CArchive::WriteString(const CString& text)
{
    // Always written as UTF-16, with the length counted in units. For example, "abc" becomes FF,
    // FE FF, 03, then 6 bytes.
    const std::u16string units =
        WideToUtf16(std::wstring_view(text.GetString(), static_cast<size_t>(text.GetLength())));
    *this << kByteLengthEscape << kUnicodeMarker;
    WriteStringLength(units.size());
    for (const char16_t unit : units)
        *this << static_cast<uint16_t>(unit);
}

void CArchive::WriteStringLength(uint64_t length)
{
    // 0xFFFFFFFF and above cannot be told apart in 32 bits, so such lengths are rejected.
    if (length >= 0xFFFFFFFFu)
        ThrowException(CArchiveException::genericException);
    if (length < kByteLengthEscape) {
        *this << static_cast<uint8_t>(length);
        return;
    }
    *this << kByteLengthEscape;
    // Words stop below 0xFFFE, so a written length never reads back as the marker or the escape.
    // For example, 254 takes one byte, 255 becomes FF then word 00FF, and 65534 needs FF, FFFF and
    // 32 bits.
    if (length < kUnicodeMarker) {
        *this << static_cast<uint16_t>(length);
        return;
    }
    *this << kWordLengthEscape << static_cast<uint32_t>(length);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expectedClass)
{
    uint16_t tag = 0;
    *this >> tag;
    if (tag == kNullTag)
        return nullptr;
    const LoadedClassEntry* classEntry = nullptr;
    // Only a new class or a class number goes on to read a new object. A plain number refers to an
    // object already read. For example, 0x8003 means class 3 followed by a new object, and 0x0005
    // means object 5.
    if (tag == kNewClassTag) {
        classEntry = &ReadNewClass();
    } else {
        bool isClass = (tag & kClassTag) != 0;
        uint32_t number = tag & ~kClassTag;
        if (tag == kBigObjectTag) {
            uint32_t bigTag = 0;
            *this >> bigTag;
            isClass = (bigTag & kBigClassTag) != 0;
            number = bigTag & ~kBigClassTag;
        }
        if (!isClass)
            return LoadedObject(number, expectedClass);
        classEntry = &LoadedClass(number);
    }
    // The accepted class caches the last expected class that passed, so repeated reads of one
    // class skip the IsDerivedFrom walk.
    if (expectedClass && expectedClass != classEntry->accepted) {
        if (!classEntry->runtimeClass->IsDerivedFrom(expectedClass))
            ThrowException(CArchiveException::badClass);
        classEntry->accepted = expectedClass;
    }
    // A copy: reading the object may read more classes, which may move the entries.
    return LoadNewObject(LoadedClassEntry(*classEntry));
}

const CArchive::LoadedClassEntry& CArchive::ReadNewClass()
{
    uint16_t schema = 0;
    uint16_t nameLength = 0;
    *this >> schema >> nameLength;
    // Both checks run before reading into the fixed name array.
    CheckBytesLeft(nameLength);
    if (nameLength > CRuntimeClass::kMaxNameLength)
        ThrowException(CArchiveException::badClass);
    char name[CRuntimeClass::kMaxNameLength];
    Read(name, nameLength);
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(std::string_view(name, nameLength));
    // Only a registered, serializable class with a maker is accepted.
    if (!runtimeClass || !runtimeClass->IsSerializable() || !runtimeClass->m_pfnCreateObject)
        ThrowException(CArchiveException::badClass);
    // A class that is not versionable must match its schema exactly. A versionable class keeps the
    // stored schema for GetObjectSchema.
    if (!runtimeClass->IsVersionable() && schema != runtimeClass->GetSchemaNumber())
        ThrowException(CArchiveException::badSchema);
    // The class takes the next number, and its entry holds its index shifted left with the class
    // bit set. The returned reference is valid only until the next class is added.
    AppendLoadEntry((uintptr_t{m_loadedClasses.size()} << 1) | kClassEntryBit);
    m_loadedClasses.push_back({runtimeClass, runtimeClass->IsVersionable() ? schema : kNoSchema});
    return m_loadedClasses.back();
}

const CArchive::LoadedClassEntry& CArchive::LoadedClass(uint32_t number) const
{
    // A number past the end, or one naming an object, is a bad index.
    const uintptr_t entry = number < m_loadArray.size() ? m_loadArray[number] : 0;
    if (!(entry & kClassEntryBit))
        ThrowException(CArchiveException::badIndex);
    return m_loadedClasses[entry >> 1];
}

CObject* CArchive::LoadedObject(uint32_t number, const CRuntimeClass* expectedClass) const
{
    // Null means the number was never assigned, and it is a bad index.
    CObject* object = GetLoadedObject(number);
    if (!object)
        ThrowException(CArchiveException::badIndex);
    if (!expectedClass)
        return object;
    // Most references name an object of exactly the class expected.
    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    if (runtimeClass != expectedClass && !runtimeClass->IsDerivedFrom(expectedClass))
        ThrowException(CArchiveException::badClass);
    return object;
}

CObject* CArchive::LoadNewObject(const LoadedClassEntry& classEntry)
{
    // Each nested new object passes through here, which bounds how deep the records can nest.
    if (StackIsRunningOut())
        ThrowException(CArchiveException::genericException);
    // The maker was checked when the class was read.
    std::unique_ptr<CObject> object(classEntry.runtimeClass->m_pfnCreateObject());
    if (!object)
        ThrowException(CArchiveException::badClass);
    // The number is assigned before Serialize, so the object's own record and any nested ones can
    // refer back to it.
    size_t number = m_loadArray.size();
    AppendLoadEntry(reinterpret_cast<uintptr_t>(object.get()));
    // GetObjectSchema clears this after one read, and nested objects set it anew. Serialize must
    // therefore ask for it before reading nested objects.
    m_objectSchema = classEntry.objectSchema;
    m_objectsBeingRead.push_back(object.get());
    try {
        object->Serialize(*this);
    } catch (...) {
        m_objectsBeingRead.pop_back();
        // Entries from the failed object's number on are dropped, nested ones included, and the
        // unique_ptr deletes the object.
        m_loadArray.resize(number);
        m_objectSchema = kNoSchema;
        throw;
    }
    m_objectsBeingRead.pop_back();
    m_objectSchema = kNoSchema;
    return object.release();
}

bool CArchive::IsStillReading(const CObject* object) const
{
    // True for each object whose Serialize is still running on this archive, meaning an outer
    // record that a nested one refers back to.
    return std::find(m_objectsBeingRead.begin(), m_objectsBeingRead.end(), object) !=
           m_objectsBeingRead.end();
}

void CArchive::AppendLoadEntry(uintptr_t entry)
{
    // A number must fit the 31 bits a big tag leaves.
    if (m_loadArray.size() > kMaxNumber)
        ThrowException(CArchiveException::genericException);
    m_loadArray.push_back(entry);
}

void CArchive::WriteObject(const CObject* object)
{
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    void* key = const_cast<CObject*>(object);
    void* number = nullptr;
    // An object already written is written again only as its number.
    if (m_storeMap.Lookup(key, number)) {
        WriteReference(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(number)), false);
        return;
    }
    const CRuntimeClass* runtimeClass = object->GetRuntimeClass();
    if (!runtimeClass->IsSerializable())
        ThrowException(CArchiveException::badClass);
    // The class comes before the object's number, matching the order in which the loader appends
    // the class entry and then the object entry. The number is assigned before Serialize, so
    // cycles become references.
    WriteClass(*runtimeClass);
    m_storeMap.SetAt(key, reinterpret_cast<void*>(static_cast<uintptr_t>(NextStoreNumber())));
    const_cast<CObject*>(object)->Serialize(*this);
}

void CArchive::WriteClass(const CRuntimeClass& runtimeClass)
{
    auto stored = m_storedClasses.find(&runtimeClass);
    if (stored != m_storedClasses.end()) {
        WriteReference(stored->second, true);
        return;
    }
    std::string_view name(runtimeClass.m_lpszClassName);
    // Names longer than the reader's limit are refused here, so that they are never written.
    if (name.size() > CRuntimeClass::kMaxNameLength)
        ThrowException(CArchiveException::badClass);
    *this << kNewClassTag << static_cast<uint16_t>(runtimeClass.GetSchemaNumber())
          << static_cast<uint16_t>(name.size());
    Write(name.data(), static_cast<uint32_t>(name.size()));
    m_storedClasses.emplace(&runtimeClass, NextStoreNumber());
}

void CArchive::WriteReference(uint32_t number, bool isClass)
{
    // Numbers below 0x7FFF fit the 16-bit tag. Otherwise the escape is followed by 32 bits, so
    // object 40000 is written as 7FFF then 00009C40, and class 40000 as 80009C40.
    if (number < kBigObjectTag) {
        *this << static_cast<uint16_t>(isClass ? (kClassTag | number) : number);
        return;
    }
    *this << kBigObjectTag << (isClass ? (kBigClassTag | number) : number);
}

uint32_t CArchive::NextStoreNumber()
{
    if (m_nextStoreNumber > kMaxNumber)
        ThrowException(CArchiveException::genericException);
    return m_nextStoreNumber++;
}

void CArchive::MapObject(const CObject* object)
{
    // Gives an object written or read outside a record a number for later references. Both sides
    // must call this at the same point in the stream, because loading appends unconditionally
    // while storing skips objects that already have a number.
    if (!object)
        return;
    if (IsLoading()) {
        AppendLoadEntry(reinterpret_cast<uintptr_t>(object));
        return;
    }
    void* key = const_cast<CObject*>(object);
    void* number = nullptr;
    if (!m_storeMap.Lookup(key, number))
        m_storeMap.SetAt(key, reinterpret_cast<void*>(static_cast<uintptr_t>(NextStoreNumber())));
}

uint32_t CArchive::GetObjectSchema()
{
    // A one-shot read: the next call gives kNoSchema until another object starts.
    uint32_t schema = m_objectSchema;
    m_objectSchema = kNoSchema;
    return schema;
}

void CArchive::SetLoadParams(uint32_t)
{
    // The load table grows in blocks and needs no room set aside.
}

CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object)
{
    // No expected class, so an object of any class is accepted.
    object = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CString& text)
{
    ar.WriteString(text);
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& text)
{
    ar.ReadString(text);
    return ar;
}
