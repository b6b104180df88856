#include "image/PLEnhMetaFile.h"

#include "image/PLBmp.h"
#include "image/PLSourceReader.h"
#include "image/PLTextException.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <uemf.h>  // what the two below need first
#include <uemf_endian.h>
#include <uemf_safe.h>

namespace {

constexpr uint32_t kHeaderRecord = 1;
constexpr uint32_t kEndRecord = 14;
constexpr size_t kEmfHeaderBytes = 88;       // up to the reference device's size in millimetres
constexpr uint32_t kSignature = 0x464D4520;  // " EMF"

using plmetafile::RaiseFailed;
using plread::Le32;
using plread::PutLe32;

int32_t LeInt(const uint8_t* b)
{
    return int32_t(Le32(b));
}

struct CairoSurfaceFree {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFree {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct MallocFree {
    void operator()(char* text) const { std::free(text); }
};

// The picture as SVG, whose user space is the frame in the reference device's pixels
// (libemf2svg places the header's bounds, which are set to the frame, at the origin).
struct RsvgFree {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
using SvgPicture = std::unique_ptr<RsvgHandle, RsvgFree>;

SvgPicture ToSvg(std::vector<uint8_t>& records)
{
    generatorOptions options{};
    char noNamespace[] = "";
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    options.emfplus = false;  // the plain records every EMF+ file carries too are drawn
    char* out = nullptr;
    size_t outLength = 0;
    const int converted =
        emf2svg(reinterpret_cast<char*>(records.data()), records.size(), &out, &outLength, &options);
    const std::unique_ptr<char, MallocFree> svgText(out);
    if (!converted || !out)
        RaiseFailed();
    GError* error = nullptr;
    SvgPicture svg(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(out), outLength, &error));
    if (error)
        g_error_free(error);
    if (!svg)
        RaiseFailed();
    return svg;
}

}  // namespace

PLEnhMetaFile::PLEnhMetaFile() = default;

PLEnhMetaFile::~PLEnhMetaFile() = default;

namespace plmetafile {

void RaiseFailed()
{
    RaiseDecoderError(PLErr::NotSupported, "Windows Metafile functions failed to load this image.");
}

void PaletteIndexer::SetPalette(PLBmp& bmp) const
{
    PLPixel32 entries[256];
    for (PLPixel32& entry : entries)
        entry.a = 255;
    std::copy_n(m_palette.begin(), std::min<size_t>(m_palette.size(), 256), entries);
    bmp.CopyPalette(entries);
}

void PaletteIndexer::IndexRow(const uint8_t* pixels, int width, uint8_t* indices)
{
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = pixels + 4 * x;
        const uint32_t colour = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        auto found = m_nearest.find(colour);
        if (found == m_nearest.end()) {
            int best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (size_t i = 0; i < m_palette.size() && i < 256; ++i) {
                const int db = int(m_palette[i].b) - p[0];
                const int dg = int(m_palette[i].g) - p[1];
                const int dr = int(m_palette[i].r) - p[2];
                const int distance = db * db + dg * dg + dr * dr;
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = int(i);
                }
            }
            found = m_nearest.emplace(colour, uint8_t(best)).first;
        }
        indices[x] = found->second;
    }
}

}  // namespace plmetafile

bool PLEnhMetaFile::HasHeader(const uint8_t* data, size_t size)
{
    return size >= 44 && Le32(data) == kHeaderRecord && Le32(data + 40) == kSignature;
}

void PLEnhMetaFile::Clear()
{
    m_records.clear();
    m_palette.clear();
    std::fill(std::begin(m_frame), std::end(m_frame), 0);
}

void PLEnhMetaFile::Load(const uint8_t* data, size_t size)
{
    Clear();
    if (!HasHeader(data, size) || size < kEmfHeaderBytes)
        RaiseFailed();
    // The records are checked and read in a copy of our own: libuemf reads them as
    // structures, which must be aligned, and the header's figures are set to the truth.
    std::vector<uint8_t> copy(data, data + size);
    uint8_t* const begin = copy.data();
    const char* const limit = reinterpret_cast<const char*>(begin + size);
    size_t at = 0;
    size_t endRecord = 0;
    uint32_t records = 0;
    bool ended = false;
    while (!ended && size - at >= 8) {
        const char* record = reinterpret_cast<const char*>(begin + at);
        uint32_t recordSize = 0;
        uint32_t type = 0;
        // The last argument, 1, says the record is in the host's byte order.
        if (!U_emf_record_sizeok(record, limit, &recordSize, &type, 1) || recordSize < 8 ||
            recordSize % 4 != 0 || recordSize > size - at)
            RaiseFailed();
        // One header, first.
        if ((records == 0) != (type == kHeaderRecord) ||
            (type == kHeaderRecord && recordSize < kEmfHeaderBytes))
            RaiseFailed();
        if (!U_emf_record_safe(record))
            RaiseFailed();
        if (type == kEndRecord) {
            ended = true;
            endRecord = at;
        }
        at += recordSize;
        ++records;
    }
    if (!ended)
        RaiseFailed();
    copy.resize(at);

    // The frame in the reference device's pixels: the box of the picture that the
    // records draw in.
    for (int i = 0; i < 4; ++i)
        m_frame[i] = LeInt(begin + 24 + 4 * i);
    const int64_t devicePixels[2] = {LeInt(begin + 72), LeInt(begin + 76)};
    const int64_t deviceMillimetres[2] = {LeInt(begin + 80), LeInt(begin + 84)};
    if (devicePixels[0] < 1 || devicePixels[1] < 1 || deviceMillimetres[0] < 1 || deviceMillimetres[1] < 1)
        RaiseFailed();
    int64_t box[4];
    for (int i = 0; i < 4; ++i)
        box[i] = int64_t(m_frame[i]) * devicePixels[i % 2] / (deviceMillimetres[i % 2] * 100);
    // Without a frame, the bounds of what the records draw stand in for it.
    for (int axis = 0; axis < 2; ++axis) {
        if (box[axis + 2] <= box[axis]) {
            box[axis] = LeInt(begin + 8 + 4 * axis);
            box[axis + 2] = std::max<int64_t>(LeInt(begin + 16 + 4 * axis), box[axis] + 1);
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (box[i] < std::numeric_limits<int32_t>::min() || box[i] > std::numeric_limits<int32_t>::max())
            RaiseFailed();
        PutLe32(begin + 8 + 4 * i, uint32_t(int32_t(box[i])));
    }
    PutLe32(begin + 48, uint32_t(copy.size()));
    PutLe32(begin + 52, records);

    // The palette of the end record: entries of a reserved byte, red, green and blue.
    const uint8_t* end = begin + endRecord;
    const uint32_t endSize = Le32(end + 4);
    const uint32_t entries = Le32(end + 8);
    const uint32_t offset = Le32(end + 12);
    if (entries >= 1 && entries <= 255 && offset >= 16 && offset <= endSize &&
        (endSize - offset) / 4 >= entries) {
        m_palette.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* entry = end + offset + 4 * i;
            m_palette[i] = {entry[3], entry[2], entry[1], 255};
        }
    }

    m_box[0] = double(box[2] - box[0]);
    m_box[1] = double(box[3] - box[1]);
    m_records = std::move(copy);
}

int64_t PLEnhMetaFile::GetFrameWidth(int dpiX) const
{
    return (int64_t(m_frame[2]) - m_frame[0]) * dpiX / 2540;
}

int64_t PLEnhMetaFile::GetFrameHeight(int dpiY) const
{
    return (int64_t(m_frame[3]) - m_frame[1]) * dpiY / 2540;
}

namespace {

// How long a drawing may take before it is given up.
constexpr int kDrawingMilliseconds = 20000;

// Pixel memory that a child process writes and this one reads.
class SharedPixels {
public:
    explicit SharedPixels(size_t size)
        : m_size(size), m_data(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))
    {
        if (m_data == MAP_FAILED)
            RaiseDecoderError(PLErr::NoMemory, "Cannot allocate memory bitmap.");
    }
    ~SharedPixels() { munmap(m_data, m_size); }
    SharedPixels(const SharedPixels&) = delete;
    SharedPixels& operator=(const SharedPixels&) = delete;

    uint8_t* Data() const { return static_cast<uint8_t*>(m_data); }

private:
    size_t m_size;
    void* m_data;
};

class Pipe {
public:
    Pipe()
    {
        if (pipe2(m_ends, O_CLOEXEC) != 0)
            RaiseFailed();
    }
    ~Pipe()
    {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int Read() const { return m_ends[0]; }
    int Write() const { return m_ends[1]; }
    void CloseRead() { Close(m_ends[0]); }
    void CloseWrite() { Close(m_ends[1]); }

private:
    static void Close(int& end)
    {
        if (end >= 0)
            close(end);
        end = -1;
    }
    int m_ends[2] = {-1, -1};
};

// On white, the picture of records (box: the frame in their units) over width x height
// 32-bit pixels (rows of 4 x width bytes).
bool Render(std::vector<uint8_t>& records, const double box[2], int width, int height, uint8_t* pixels)
{
    const std::unique_ptr<cairo_surface_t, CairoSurfaceFree> surface(
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, 4 * width));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    const SvgPicture svg = ToSvg(records);
    const std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), width / box[0], height / box[1]);
    const RsvgRectangle viewport{0, 0, box[0], box[1]};
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(svg.get(), cr.get(), &viewport, &error);
    if (error)
        g_error_free(error);
    cairo_surface_flush(surface.get());
    return drawn;
}

// Render in a child process. libemf2svg and librsvg were not written for hostile input:
// what they do with a damaged metafile (crash, abort on a failed assertion, run on
// without end) ends the child, not the program, and the metafile is refused. The child
// reports success by a byte on a pipe once the pixels are written, so whoever reaps it
// (a toolkit's handler of exiting children, say) changes nothing.
bool RenderApart(const std::vector<uint8_t>& records, const double box[2], int width, int height,
                 uint8_t* pixels)
{
    Pipe done;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A fault ends the child as it is: the program's own handlers are for the program.
        for (const int fault : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP})
            signal(fault, SIG_DFL);
        done.CloseRead();
        char drawn = 0;
        try {
            std::vector<uint8_t> own = records;  // libemf2svg takes them to change
            drawn = Render(own, box, width, height, pixels) ? 1 : 0;
        } catch (...) {}
        const ssize_t written = write(done.Write(), &drawn, 1);
        _exit(written == 1 && drawn ? 0 : 1);
    }
    done.CloseWrite();
    char drawn = 0;
    bool answered = false;
    pollfd wait{done.Read(), POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&wait, 1, kDrawingMilliseconds)) < 0 && errno == EINTR) {}
    if (ready > 0) {
        ssize_t got = 0;
        while ((got = read(done.Read(), &drawn, 1)) < 0 && errno == EINTR) {}
        answered = got == 1;
    }
    if (!answered)
        kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {}
    return answered && drawn == 1;
}

}  // namespace

void PLEnhMetaFile::Draw(PLBmp& bmp) const
{
    if (m_records.empty())
        throw PLTextException(PLErr::Internal, "No metafile was read.");
    const int width = bmp.GetWidth();
    const int height = bmp.GetHeight();
    const int bits = bmp.GetBitsPerPixel();
    if (bits != 32 && !(bits == 8 && !m_palette.empty()))
        throw PLTextException(PLErr::Internal, "A metafile is drawn into 32 bits, or 8 with its palette.");
    const SharedPixels shared(size_t(width) * size_t(height) * 4);
    if (!RenderApart(m_records, m_box, width, height, shared.Data()))
        RaiseFailed();
    const uint8_t* pixels = shared.Data();
    const size_t stride = size_t(width) * 4;

    // Cairo's pixels are 32-bit words alpha, red, green, blue: blue first in memory here.
    // The background is opaque, so nothing is premultiplied.
    plmetafile::PaletteIndexer indexer(m_palette);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + size_t(y) * stride;
        uint8_t* out = bmp.GetLine(y);
        if (bits == 8) {
            indexer.IndexRow(in, width, out);
            continue;
        }
        std::memcpy(out, in, size_t(width) * 4);
        for (int x = 0; x < width; ++x)
            out[4 * x + 3] = 255;
    }
}

// libemf2svg shuts fontconfig down (FcFini) after matching the font of every text record:
// under the feet of everything else in the program that uses fontconfig (the toolkit's
// text, our glyph outlines), and at the cost of loading the whole font configuration
// again for the next text. The program's own definition takes the place of fontconfig's,
// so fontconfig stays up until the process ends, as it does without metafiles.
extern "C" void FcFini() {}
