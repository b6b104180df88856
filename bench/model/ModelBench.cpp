// Reading a large model file: triangles as the faces, loops, edge uses, edges and vertices of
// two triangulated grid surfaces that share their vertices and edges like a real mesh, one of
// them in a definition that four instances place. The file is made once per run, kept in memory
// and written to a temporary file. The ways of reading:
//  - Serialize: the model reads the bytes from memory;
//  - LoadFromFile: the model reads the temporary file;
//  - Floor: the archive's primitive reads alone walk the same bytes in the mix of reads that
//    the grid's records are made of (tags, references, flags, doubles);
//  - AssimpPly (when built with Debian's assimp): assimp reads the same triangles from a
//    binary PLY file, without post-processing.
// Two more sides time how the read model goes, after a read of the temporary file that is not
// counted: Delete frees the model (a program that lets go of its model), Clear empties it for the
// next file (what the viewer does when it closes a document or opens another one).
// Every read runs in a child process that ends without freeing what it read, so that each
// starts from a fresh heap, as when the viewer opens a file. The sides take turns within each
// round (ours and assimp alternate), so that a slow spell of a shared machine falls on all of
// them; each side's figures are the medians over the rounds: elapsed and processor time, MB/s
// of its file, triangles/s, objects/s (the objects the archive makes), and bytes per triangle,
// the peak resident memory of the read over the child's resident memory before it. The ratios
// of the median times to the floor and to assimp close the report.
// For profiling, --save=FILE writes the model file (and --ply=FILE the PLY file of its triangles,
// --drawn-ply=FILE one of the triangles a viewer draws: the ground and the four placed tiles)
// and stops, and --read=FILE
// opens a file three times (or --reads=N times) in this process, printing each read's and each free's time:
// the first read pays for fresh memory pages, the later ones reuse the pages the earlier model gave back to
// the heap. The last model is left to the end of the process, so that a profile of one read shows the read
// alone.
//   build/release/bench/model/bench_model [--triangles=100k|1M|3M|N] [--rounds=N]
//                                         [--save=FILE [--ply=FILE] [--drawn-ply=FILE]]
//                                         [--read=FILE [--reads=N]]

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef ZPH_BENCH_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "bench/support/BenchFiles.h"
#include "bench/support/ProcessMemory.h"
#include "model/ZephyronModel.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/MemFile.h"
#include "tests/support/ModelFiles.h"
#include "tests/support/TriangleMesh.h"

namespace {

using orbisk::geometry::CPoint3d;

// The grids of a million triangles, in quads of two triangles: the ground is 600,000 triangles,
// the tile 400,000. Other sizes scale both sides of both grids alike.
constexpr int kGroundColumns = 600;
constexpr int kGroundRows = 500;
constexpr int kTileColumns = 500;
constexpr int kTileRows = 400;
constexpr int kTilePlacements = 4;
constexpr double kSpacing = 6.0;  // inches

// A gentle swell, so that neighbouring triangles lie in different planes as on a terrain.
double Height(double x, double y)
{
    return 24.0 * std::sin(x * 0.011) * std::cos(y * 0.007);
}

// A grid of quads over (0, 0), each split along its rising diagonal. Edges run from the lower
// to the higher vertex index; a triangle's loop, counter-clockwise seen from above, uses each
// of its edges forward or reversed, so neighbours share vertices and edges.
class GridSurface {
public:
    GridSurface(WholeModel& model, int columns, int rows, const CObject& material, TriangleMesh& mesh)
        : m_model(model),
          m_columns(columns),
          m_rows(rows),
          m_material(material),
          m_mesh(mesh),
          m_firstMeshVertex(static_cast<int32_t>(mesh.vertices.size()))
    {
        TopologyRecords& topology = model.Topology();
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= columns; ++i) {
                const CPoint3d point{i * kSpacing, j * kSpacing, Height(i * kSpacing, j * kSpacing)};
                m_points.push_back(point);
                m_vertices.push_back(&topology.Vertex(point));
                mesh.vertices.push_back({float(point.x), float(point.y), float(point.z)});
            }
        }
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i < columns; ++i)
                m_horizontal.push_back(&NewEdge(Index(i, j), Index(i + 1, j)));
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i <= columns; ++i)
                m_vertical.push_back(&NewEdge(Index(i, j), Index(i, j + 1)));
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i)
                m_diagonal.push_back(&NewEdge(Index(i, j), Index(i + 1, j + 1)));
        }
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                Triangle({Index(i, j), Index(i + 1, j), Index(i + 1, j + 1)},
                         {Use{Horizontal(i, j), false}, {Vertical(i + 1, j), false}, {Diagonal(i, j), true}});
                Triangle({Index(i, j), Index(i + 1, j + 1), Index(i, j + 1)},
                         {Use{Diagonal(i, j), false}, {Horizontal(i, j + 1), true}, {Vertical(i, j), true}});
            }
        }
    }

    // Faces first, then their edges: what a component lists.
    std::vector<const CObject*> Entities() const
    {
        std::vector<const CObject*> entities(m_faces.begin(), m_faces.end());
        entities.insert(entities.end(), m_edges.begin(), m_edges.end());
        return entities;
    }

private:
    struct Use {
        const TopologyRecords::EdgeRecord* edge;
        bool reversed;
    };

    int Index(int i, int j) const { return j * (m_columns + 1) + i; }
    const TopologyRecords::EdgeRecord* Horizontal(int i, int j) const
    {
        return m_horizontal[j * m_columns + i];
    }
    const TopologyRecords::EdgeRecord* Vertical(int i, int j) const
    {
        return m_vertical[j * (m_columns + 1) + i];
    }
    const TopologyRecords::EdgeRecord* Diagonal(int i, int j) const { return m_diagonal[j * m_columns + i]; }

    TopologyRecords::EdgeRecord& NewEdge(int from, int to)
    {
        auto& edge = m_model.Topology().Edge(*m_vertices[from], *m_vertices[to]);
        m_edges.push_back(&edge);
        return edge;
    }

    void Triangle(const std::array<int, 3>& corners, const std::array<Use, 3>& uses)
    {
        TopologyRecords& topology = m_model.Topology();
        auto& loop = topology.Loop();
        for (const Use& use : uses)
            loop.uses.push_back(&topology.EdgeUse(*use.edge, use.reversed, loop));
        auto& face = m_model.Faces().Face(PlaneOf(corners), {&loop});
        face.frontMaterial = &m_material;
        m_faces.push_back(&face);
        m_mesh.triangles.push_back(
            {m_firstMeshVertex + corners[0], m_firstMeshVertex + corners[1], m_firstMeshVertex + corners[2]});
    }

    std::array<double, 4> PlaneOf(const std::array<int, 3>& corners) const
    {
        return PlaneThrough(m_points[corners[0]], m_points[corners[1]], m_points[corners[2]]);
    }

    WholeModel& m_model;
    int m_columns;
    int m_rows;
    const CObject& m_material;
    TriangleMesh& m_mesh;
    int32_t m_firstMeshVertex;
    std::vector<CPoint3d> m_points;
    std::vector<const TopologyRecords::VertexRecord*> m_vertices;
    std::vector<const TopologyRecords::EdgeRecord*> m_horizontal;
    std::vector<const TopologyRecords::EdgeRecord*> m_vertical;
    std::vector<const TopologyRecords::EdgeRecord*> m_diagonal;
    std::vector<const CObject*> m_faces;
    std::vector<const CObject*> m_edges;
};

// What a read in a child process sends back: the seconds it took (negative when it failed), a
// count of what it made and how far its resident memory rose above where it started.
struct ChildResult {
    double seconds = -1;
    int64_t count = 0;
    int64_t peakBytes = 0;
    // The processor time of the read: on a machine shared with other work it varies far less
    // than the elapsed time.
    double cpuSeconds = 0;
};

// Runs work in a child process that ends without freeing what it read: every read starts
// from a fresh heap, and freeing a model is left out (for a model of this size it takes far
// longer than reading it). The child's peak is reset first, so that it measures the read alone
// (the pages it shares with this process count in its baseline as far as they are resident).
ChildResult RunInChild(const std::function<ChildResult()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ResetPeakMemory();
        const int64_t baseline = ProcessStatusBytes("VmRSS");
        ChildResult result = work();
        result.peakBytes = std::max<int64_t>(0, ProcessStatusBytes("VmHWM") - baseline);
        const bool sent = write(channel[1], &result, sizeof result) == sizeof result;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    ChildResult result;
    if (child < 0 || read(channel[0], &result, sizeof result) != sizeof result)
        result = {};
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return result;
}

double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

template <class Work>
ChildResult Timed(Work work)
{
    const double cpuStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int64_t count = work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {count < 0 ? -1 : seconds, count, 0, ProcessorSeconds() - cpuStart};
}

ChildResult SerializeFromMemory(const Bytes& bytes)
{
    // Never freed: the child process ends instead.
    auto* model = new CZephyronModel;
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    ChildResult result = Timed([&] {
        model->Serialize(ar);
        return model->GetStatus() == kModelRead ? 0 : -1;
    });
    for (uint32_t number = 1; number < ar.GetLoadCount(); ++number)
        result.count += ar.GetLoadedObject(number) != nullptr;
    return result;
}

// The mesh with the tile (its first vertices and triangles) moved to each of its placements.
TriangleMesh PlacedTiles(const TriangleMesh& mesh, int tileColumns, int tileRows)
{
    const size_t tileVertices = static_cast<size_t>(tileColumns + 1) * static_cast<size_t>(tileRows + 1);
    const size_t tileTriangles = 2 * static_cast<size_t>(tileColumns) * static_cast<size_t>(tileRows);
    const auto shift = static_cast<int32_t>(tileVertices);
    TriangleMesh drawn;
    drawn.vertices.assign(mesh.vertices.begin() + static_cast<std::ptrdiff_t>(tileVertices), mesh.vertices.end());
    for (auto it = mesh.triangles.begin() + static_cast<std::ptrdiff_t>(tileTriangles); it != mesh.triangles.end();
         ++it)
        drawn.triangles.push_back({(*it)[0] - shift, (*it)[1] - shift, (*it)[2] - shift});
    for (int k = 0; k < kTilePlacements; ++k) {
        const auto offset = static_cast<float>((k + 1) * tileColumns * kSpacing);
        const auto first = static_cast<int32_t>(drawn.vertices.size());
        for (size_t v = 0; v < tileVertices; ++v)
            drawn.vertices.push_back({mesh.vertices[v][0] + offset, mesh.vertices[v][1], mesh.vertices[v][2]});
        for (size_t t = 0; t < tileTriangles; ++t)
            drawn.triangles.push_back(
                {mesh.triangles[t][0] + first, mesh.triangles[t][1] + first, mesh.triangles[t][2] + first});
    }
    return drawn;
}

// The model file and the PLY file, in memory and in temporary files, made once.
struct LargeModel {
    Bytes bytes;
    Bytes ply;
    // When asked for: the triangles as a viewer draws them, each placement of the tile its own.
    Bytes drawnPly;
    std::filesystem::path path;
    std::filesystem::path plyPath;
    int64_t triangles = 0;
    // What one read of the file makes: the archive's objects, classes left out.
    int64_t objects = 0;

    explicit LargeModel(double scale, bool withDrawnPly = false)
    {
        auto side = [scale](int quads) { return std::max(1, static_cast<int>(std::lround(quads * scale))); };
        const int tileColumns = side(kTileColumns);
        TriangleMesh mesh;
        {
            WholeModel model;
            auto& material = model.Material({.name = L"Terrain", .color = {80, 150, 60, 255}});
            model.materials = {&material};
            ComponentRecords& components = model.Components();
            auto& tile = components.Definition(L"Tile");
            GridSurface tileSurface(model, tileColumns, side(kTileRows), material, mesh);
            tile.entities = tileSurface.Entities();
            auto& root = components.Component();
            GridSurface ground(model, side(kGroundColumns), side(kGroundRows), material, mesh);
            root.entities = ground.Entities();
            for (int k = 0; k < kTilePlacements; ++k) {
                const double offset = (k + 1) * tileColumns * kSpacing;
                root.entities.push_back(
                    &components.Instance(tile, ComponentTransform::Translation(offset, 0, 0)));
            }
            root.definitions = {&tile};
            model.root = &root;
            // A viewer opening the file shows the whole of it, from before it and above.
            const double width = (kTilePlacements + 1) * tileColumns * kSpacing;
            const double depth = side(kGroundRows) * kSpacing;
            model.camera.target = {width / 2, depth / 2, 0.0};
            model.camera.eye = {width / 2, depth / 2 - 1.1 * width, 0.6 * width};
            model.camera.up = {0, 0, 1};
            model.camera.nearDistance = 0.01 * width;
            model.camera.farDistance = 4.0 * width;
            bytes = model.Write();
        }
        // The writer's records are gone: give their memory back, so that a child's heap grows
        // into fresh pages as a new process's does, not into pages it shares with this one.
        malloc_trim(0);
        triangles = static_cast<int64_t>(mesh.triangles.size());
        ply = PlyFile(mesh);
        if (withDrawnPly)
            drawnPly = PlyFile(PlacedTiles(mesh, tileColumns, side(kTileRows)));
        mesh = {};
        malloc_trim(0);
        const std::string stem = "zph-bench-model-" + std::to_string(getpid());
        path = std::filesystem::temp_directory_path() / (stem + ".zph");
        plyPath = std::filesystem::temp_directory_path() / (stem + ".ply");
        SaveBytes(path, bytes);
        SaveBytes(plyPath, ply);
        const ChildResult read = RunInChild([&] { return SerializeFromMemory(bytes); });
        if (read.seconds < 0) {
            std::fprintf(stderr, "the model does not read the file\n");
            std::exit(1);
        }
        objects = read.count;
    }

    ~LargeModel()
    {
        std::filesystem::remove(path);
        std::filesystem::remove(plyPath);
    }
};

// Counts the bytes a walk reads instead of reading them.
struct ByteCounter {
    size_t bytes = 0;
    template <class T>
    ByteCounter& operator>>(T& value)
    {
        value = T{};
        bytes += sizeof(T);
        return *this;
    }
};

// The reads of one quad of a grid in the middle of the file, in the order the records hold
// them: two faces, each with its loop and three edge uses; three edges seen for the first time
// and one vertex, the rest back references; then the component's list naming the three edges.
// Objects past the first 32,766 are referred to by an escape tag and a 32-bit number.
template <class In>
class QuadWalk {
public:
    explicit QuadWalk(In& in) : m_in(in) {}

    void Quad()
    {
        Face({false, true, true}, {false, true, false});    // bottom edge, right edge, diagonal
        Face({false, true, false}, {false, false, false});  // diagonal, top edge, left edge
        for (int i = 0; i < 3; ++i)
            FarReference();
    }

    uint64_t Bits() const { return m_bits; }
    double Sum() const { return m_sum; }

private:
    template <class T>
    void Take()
    {
        T value;
        m_in >> value;
        m_bits += static_cast<uint64_t>(value);
    }
    void Tag() { Take<uint16_t>(); }
    void FarReference()
    {
        Take<uint16_t>();
        Take<uint32_t>();
    }
    void Flags(int count)
    {
        for (int i = 0; i < count; ++i)
            Take<bool>();
    }
    void Doubles(int count)
    {
        for (int i = 0; i < count; ++i) {
            double value;
            m_in >> value;
            m_sum += value;
        }
    }
    // The entity's null attributes, a material, the element's flags, the default layer.
    void DrawingElementPart()
    {
        Tag();
        Tag();
        Flags(6);
        Tag();
    }
    void Vertex()
    {
        Tag();
        Tag();
        Doubles(3);
    }
    void Edge(bool newVertex)
    {
        Tag();
        DrawingElementPart();
        FarReference();
        if (newVertex)
            Vertex();
        else
            FarReference();
        Tag();  // no curve
    }
    void EdgeUse(bool newEdge, bool newVertex)
    {
        Tag();
        Tag();
        if (newEdge)
            Edge(newVertex);
        else
            FarReference();
        Flags(1);
        FarReference();  // the loop
    }
    void Face(const std::array<bool, 3>& newEdges, const std::array<bool, 3>& newVertices)
    {
        Tag();
        DrawingElementPart();
        Doubles(4);
        Take<int32_t>();  // one loop
        Tag();
        Tag();
        Flags(2);
        for (int i = 0; i < 3; ++i)
            EdgeUse(newEdges[i], newVertices[i]);
        Tag();  // the end of the uses
        Tag();  // no back material
    }

    In& m_in;
    uint64_t m_bits = 0;
    double m_sum = 0;
};

size_t QuadBytes()
{
    ByteCounter counter;
    QuadWalk<ByteCounter>(counter).Quad();
    return counter.bytes;
}

ChildResult ReadFloor(const Bytes& bytes)
{
    const size_t quadBytes = QuadBytes();
    const size_t quads = bytes.size() / quadBytes;
    std::vector<uint8_t> rest(bytes.size() - quads * quadBytes);
    return Timed([&] {
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        QuadWalk<CArchive> walk(ar);
        for (size_t i = 0; i < quads; ++i)
            walk.Quad();
        ar.Read(rest.data(), static_cast<uint32_t>(rest.size()));
        benchmark::DoNotOptimize(walk.Bits());
        benchmark::DoNotOptimize(walk.Sum());
        return 0;
    });
}

#ifdef ZPH_BENCH_ASSIMP
ChildResult ReadAssimpPly(const std::filesystem::path& path, int64_t triangles)
{
    // Never freed: the child process ends instead.
    auto* importer = new Assimp::Importer;
    return Timed([&]() -> int64_t {
        const aiScene* scene = importer->ReadFile(path.string(), 0);
        const bool whole =
            scene && scene->mNumMeshes == 1 && scene->mMeshes[0]->mNumFaces == uint32_t(triangles);
        return whole ? 0 : -1;
    });
}
#endif

// One way of reading: its runs, then their medians.
struct Side {
    const char* name;
    std::function<ChildResult()> read;
    int64_t fileBytes;
    bool countsObjects;
    // Times freeing or emptying a read model, not a read: no file rate, no memory per triangle.
    bool frees = false;
    std::vector<double> seconds = {};
    std::vector<double> cpuSeconds = {};
    std::vector<double> peakBytes = {};
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

const Side* FindSide(const std::vector<Side>& sides, std::string_view name)
{
    for (const Side& side : sides) {
        if (name == side.name && !side.seconds.empty())
            return &side;
    }
    return nullptr;
}

void PrintRatio(const std::vector<Side>& sides, const char* name, const char* reference)
{
    const Side* ours = FindSide(sides, name);
    const Side* theirs = FindSide(sides, reference);
    if (!ours || !theirs)
        return;
    std::printf("%-12s / %-12s time %6.2f   processor time %6.2f", name, reference,
                Median(ours->seconds) / Median(theirs->seconds),
                Median(ours->cpuSeconds) / Median(theirs->cpuSeconds));
    const double theirPeak = Median(theirs->peakBytes);
    if (theirPeak > 0 && !ours->frees && std::string_view(reference) != "Floor")
        std::printf("   memory %6.2f", Median(ours->peakBytes) / theirPeak);
    std::printf("\n");
}

// Reads the file into a new model (not timed), then times what goes: the model's delete or its Clear.
ChildResult TimeLettingGo(const CString& path, bool deleteModel)
{
    auto* model = new CZephyronModel;
    if (!model->LoadFromFile(path) || model->GetStatus() != kModelRead)
        return {};
    return Timed([&] {
        if (deleteModel)
            delete model;
        else
            model->Clear();
        return 0;
    });
}

// "100k", "1M", "3M" or a plain number of triangles.
int64_t ParseTriangles(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    double unit = 1;
    if (end && (*end == 'k' || *end == 'K'))
        unit = 1e3;
    else if (end && (*end == 'm' || *end == 'M'))
        unit = 1e6;
    return static_cast<int64_t>(value * unit);
}

// Reads the file again and again in this process as the viewer opens it, for profiles of a fresh
// and of a warm heap.
int ReadRepeatedly(const char* path, int reads)
{
    // Freed pages stay with the heap for the next read.
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    const CString filePath(path);
    const int64_t fileBytes = static_cast<int64_t>(std::filesystem::file_size(path));
    for (int k = 0; k < reads; ++k) {
        auto* model = new CZephyronModel;
        const ChildResult read = Timed([&] {
            return model->LoadFromFile(filePath) && model->GetStatus() == kModelRead ? 0 : -1;
        });
        if (read.seconds < 0) {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        if (k + 1 == reads) {
            std::printf("%.1f MB read in %.3f s\n", fileBytes / 1e6, read.seconds);
            break;
        }
        const ChildResult freed = Timed([&] {
            delete model;
            return 0;
        });
        std::printf("%.1f MB read in %.3f s, freed in %.3f s\n", fileBytes / 1e6, read.seconds, freed.seconds);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    int64_t wanted = 1'000'000;
    const char* savePath = nullptr;
    const char* plyPath = nullptr;
    const char* drawnPlyPath = nullptr;
    const char* readPath = nullptr;
    int reads = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--rounds="))
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (argument.starts_with("--triangles="))
            wanted = std::max<int64_t>(1000, ParseTriangles(argv[i] + 12));
        else if (argument.starts_with("--save="))
            savePath = argv[i] + 7;
        else if (argument.starts_with("--ply="))
            plyPath = argv[i] + 6;
        else if (argument.starts_with("--drawn-ply="))
            drawnPlyPath = argv[i] + 12;
        else if (argument.starts_with("--read="))
            readPath = argv[i] + 7;
        else if (argument.starts_with("--reads="))
            reads = std::max(1, std::atoi(argv[i] + 8));
        else {
            std::fprintf(stderr,
                         "usage: bench_model [--triangles=100k|1M|3M|N] [--rounds=N] [--save=FILE "
                         "[--ply=FILE] [--drawn-ply=FILE]] [--read=FILE [--reads=N]]\n");
            return 2;
        }
    }
    if (readPath)
        return ReadRepeatedly(readPath, reads);
    const LargeModel large(std::sqrt(static_cast<double>(wanted) / 1e6), savePath && drawnPlyPath);
    if (savePath) {
        SaveBytes(savePath, large.bytes);
        if (plyPath)
            SaveBytes(plyPath, large.ply);
        if (drawnPlyPath)
            SaveBytes(drawnPlyPath, large.drawnPly);
        return 0;
    }
    std::printf("model file: %.1f MB, %lld triangles, %lld objects; PLY file: %.1f MB; %d rounds\n",
                large.bytes.size() / 1e6, static_cast<long long>(large.triangles),
                static_cast<long long>(large.objects), large.ply.size() / 1e6, rounds);
    const int64_t fileBytes = static_cast<int64_t>(large.bytes.size());
    const CString path(large.path.c_str());
    std::vector<Side> sides;
    sides.push_back({.name = "Serialize",
                     .read = [&] { return SerializeFromMemory(large.bytes); },
                     .fileBytes = fileBytes,
                     .countsObjects = true});
    sides.push_back({.name = "LoadFromFile",
                     .read =
                         [&] {
                             auto* model = new CZephyronModel;
                             return Timed([&] {
                                 return model->LoadFromFile(path) && model->GetStatus() == kModelRead ? 0
                                                                                                      : -1;
                             });
                         },
                     .fileBytes = fileBytes,
                     .countsObjects = true});
#ifdef ZPH_BENCH_ASSIMP
    sides.push_back({.name = "AssimpPly",
                     .read = [&] { return ReadAssimpPly(large.plyPath, large.triangles); },
                     .fileBytes = static_cast<int64_t>(large.ply.size()),
                     .countsObjects = false});
#endif
    sides.push_back({.name = "Delete",
                     .read = [&] { return TimeLettingGo(path, true); },
                     .fileBytes = fileBytes,
                     .countsObjects = true,
                     .frees = true});
    sides.push_back({.name = "Clear",
                     .read = [&] { return TimeLettingGo(path, false); },
                     .fileBytes = fileBytes,
                     .countsObjects = true,
                     .frees = true});
    sides.push_back({.name = "Floor",
                     .read = [&] { return ReadFloor(large.bytes); },
                     .fileBytes = fileBytes,
                     .countsObjects = true});
    for (int round = 0; round < rounds; ++round) {
        for (Side& side : sides) {
            const ChildResult result = RunInChild(side.read);
            if (result.seconds < 0) {
                std::fprintf(stderr, "%s: the read failed\n", side.name);
                return 1;
            }
            side.seconds.push_back(result.seconds);
            side.cpuSeconds.push_back(result.cpuSeconds);
            side.peakBytes.push_back(static_cast<double>(result.peakBytes));
        }
    }
    std::printf("%-12s %10s %10s %9s %12s %12s %10s\n", "side", "median ms", "cpu ms", "MB/s", "triangles/s",
                "objects/s", "bytes/tri");
    for (const Side& side : sides) {
        const double seconds = Median(side.seconds);
        std::printf("%-12s %10.1f %10.1f", side.name, seconds * 1e3, Median(side.cpuSeconds) * 1e3);
        if (side.frees)
            std::printf(" %9s", "-");
        else
            std::printf(" %9.1f", side.fileBytes / seconds / 1e6);
        std::printf(" %12.3g", large.triangles / seconds);
        if (side.countsObjects)
            std::printf(" %12.3g", large.objects / seconds);
        else
            std::printf(" %12s", "-");
        if (side.frees || std::string_view(side.name) == "Floor")
            std::printf(" %10s\n", "-");
        else
            std::printf(" %10.0f\n", Median(side.peakBytes) / static_cast<double>(large.triangles));
    }
    PrintRatio(sides, "Serialize", "Floor");
    PrintRatio(sides, "LoadFromFile", "Floor");
    PrintRatio(sides, "Serialize", "AssimpPly");
    PrintRatio(sides, "LoadFromFile", "AssimpPly");
    PrintRatio(sides, "Delete", "LoadFromFile");
    PrintRatio(sides, "Clear", "LoadFromFile");
    return 0;
}
