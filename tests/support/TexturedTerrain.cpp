/*
 * Builds the terrain model and a matching mesh. A generated picture becomes the image of one
 * textured material; a grid of (columns + 1) by (rows + 1) vertices is laid on the Height surface,
 * edges run across, up and along each cell's rising diagonal, and each cell gets two triangle
 * faces, each with a loop of three edge uses, the material in front and its own texture placement.
 * The root component lists the faces first and the edges after them, and the camera is placed from
 * the grid's extent. Each vertex and triangle is copied into m_mesh with the same indices.
 */
#include "tests/support/TexturedTerrain.h"

#include <cmath>

using orbisk::geometry::CPoint3d;

// Grass and earth in patches: enough texels that a face's own placement shows.
std::vector<Rgba> TexturedTerrain::Picture()
{
    constexpr int size = kPictureSize;
    std::vector<Rgba> pixels;
    pixels.reserve(static_cast<size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // patch stays within [0, 1]: 0.5 plus half a product of a sine and a cosine; at x = 0
            // it is 0.5.
            const double patch = 0.5 + 0.5 * std::sin(x * 0.39) * std::cos(y * 0.27);
            // The channels stay in byte range: red 70 to 130, green 120 to 150, blue 50 to 70.
            pixels.push_back({static_cast<uint8_t>(70 + 60 * patch), static_cast<uint8_t>(150 - 30 * patch),
                              static_cast<uint8_t>(50 + 20 * patch), 255});
        }
    }
    return pixels;
}

// Turned and moved by where the face lies, as after positioning the texture face by face.
std::array<double, 9> TexturedTerrain::Placement(size_t n)
{
    // turn takes 13 steps of 0.05 radians and the offsets repeat every 7 and 5 faces: face 8 gets
    // turn 0.4 and offset (3, 6).
    const double turn = 0.05 * static_cast<double>(n % 13);
    // The rotation fills the first two rows, the offsets are the seventh and eighth values and 1
    // is the last.
    return {std::cos(turn),
            std::sin(turn),
            0,
            -std::sin(turn),
            std::cos(turn),
            0,
            static_cast<double>(n % 7) * 3.0,
            static_cast<double>(n % 5) * 2.0,
            1};
}

double TexturedTerrain::Height(double x, double y)
{
    // A broad swell of up to 60 and a ripple of up to 8, so heights stay within 68 of the base
    // plane.
    return 60.0 * std::sin(x * 0.004) * std::cos(y * 0.003) + 8.0 * std::sin(x * 0.031 + y * 0.017);
}

std::array<double, 3> TexturedTerrain::Centre() const
{
    // 256 cells of 12 inches each way put the centre at (1536, 1536, 0).
    return {m_size.columns * m_size.spacing / 2, m_size.rows * m_size.spacing / 2, 0.0};
}

TexturedTerrain::TexturedTerrain(WholeModel& model, TerrainSize size) : m_size(size)
{
    const CObject& picture = model.Image(BitmapFile(kPictureSize, kPictureSize, Picture()));
    const CObject& material = model.Material({.name = L"Terrain",
                                              .color = {100, 135, 60, 255},
                                              .texture = TextureFields{.image = &picture,
                                                                       .xScale = kPictureInches,
                                                                       .yScale = kPictureInches,
                                                                       .fileName = L"terrain.bmp",
                                                                       .averageColor = {100, 135, 60, 255}}});
    // This material is the model's only one.
    model.materials = {&material};

    TopologyRecords& topology = model.Topology();
    FaceRecords& faces = model.Faces();
    const int columns = size.columns;
    const int rows = size.rows;
    // Row-major, columns + 1 vertices per row: in a 256-column grid (1, 1) is index 258.
    auto index = [columns](int i, int j) { return j * (columns + 1) + i; };
    std::vector<CPoint3d> points;
    std::vector<const TopologyRecords::VertexRecord*> vertices;
    points.reserve(static_cast<size_t>((columns + 1) * (rows + 1)));
    vertices.reserve(points.capacity());
    m_mesh.vertices.reserve(points.capacity());
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const double x = i * size.spacing;
            const double y = j * size.spacing;
            points.emplace_back(x, y, Height(x, y));
            // Vertex records are made in the same order as points, so vertices[k] and points[k]
            // are the same corner.
            vertices.push_back(&topology.Vertex(points.back()));
            m_mesh.vertices.push_back({float(x), float(y), float(points.back().z)});
        }
    }

    std::vector<const CObject*> edges;
    // Interior edges are soft and smooth, border edges neither; every edge also joins edges in
    // creation order for the root's entity list.
    auto newEdge = [&](int from, int to, bool border) -> const TopologyRecords::EdgeRecord* {
        auto& edge = topology.Edge(*vertices[from], *vertices[to]);
        edge.soft = !border;
        edge.smooth = !border;
        edges.push_back(&edge);
        return &edge;
    };
    // (i, j) to (i + 1, j); (i, j) to (i, j + 1); (i, j) to (i + 1, j + 1).
    std::vector<const TopologyRecords::EdgeRecord*> across, up, diagonal;
    // across holds rows + 1 rows of columns edges, border on the first and last row; up holds rows
    // rows of columns + 1 edges, border at the first and last column; no diagonal is border.
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i < columns; ++i)
            across.push_back(newEdge(index(i, j), index(i + 1, j), j == 0 || j == rows));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i <= columns; ++i)
            up.push_back(newEdge(index(i, j), index(i, j + 1), i == 0 || i == columns));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            diagonal.push_back(newEdge(index(i, j), index(i + 1, j + 1), false));

    struct Use {
        const TopologyRecords::EdgeRecord* edge;
        bool reversed;
    };
    std::vector<const CObject*> entities;
    entities.reserve(static_cast<size_t>(2 * columns * rows) + edges.size());
    m_mesh.triangles.reserve(static_cast<size_t>(2 * columns * rows));
    // Placement(entities.size()) numbers the faces from 0 because the edges join entities only
    // after every face.
    auto triangle = [&](const std::array<int, 3>& corners, const std::array<Use, 3>& uses) {
        auto& loop = topology.Loop();
        for (const Use& use : uses)
            loop.uses.push_back(&topology.EdgeUse(*use.edge, use.reversed, loop));
        auto& face =
            faces.Face(PlaneThrough(points[corners[0]], points[corners[1]], points[corners[2]]), {&loop});
        face.frontMaterial = &material;
        auto& coords = faces.TextureCoords();
        coords.front.mapping = Placement(entities.size());
        coords.front.flags = 1;  // mapped
        face.attributes = &faces.AttributeContainer({&coords});
        entities.push_back(&face);
        m_mesh.triangles.push_back({corners[0], corners[1], corners[2]});
    };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // The cell's edges by the same layouts: bottom and top are the across edges of rows j
            // and j + 1, left and right the up edges at columns i and i + 1.
            const auto* bottom = across[j * columns + i];
            const auto* top = across[(j + 1) * columns + i];
            const auto* left = up[j * (columns + 1) + i];
            const auto* right = up[j * (columns + 1) + i + 1];
            const auto* rising = diagonal[j * columns + i];
            // The lower triangle runs bottom and right forward, then the diagonal back from its
            // upper end to (i, j).
            triangle({index(i, j), index(i + 1, j), index(i + 1, j + 1)},
                     {Use{bottom, false}, {right, false}, {rising, true}});
            // The upper triangle runs the diagonal forward, then top and left reversed, so both
            // loops turn counter-clockwise seen from above and the diagonal is used once in each
            // direction.
            triangle({index(i, j), index(i + 1, j + 1), index(i, j + 1)},
                     {Use{rising, false}, {top, true}, {left, true}});
        }
    }
    // Edges follow all faces in the root's list.
    entities.insert(entities.end(), edges.begin(), edges.end());

    auto& root = model.Components().Component();
    root.entities = std::move(entities);
    model.root = &root;

    // From the corner before the terrain, above it, at the whole of it.
    const std::array<double, 3> centre = Centre();
    // extent is the longer side: 256 cells of 12 give 3072, so the eye is at (-153.6, -1382.4,
    // 2304), near 30.72 and far 12288.
    const double extent = std::max(columns, rows) * size.spacing;
    model.camera.target = {centre[0], centre[1], 0.0};
    model.camera.eye = {centre[0] - 0.55 * extent, centre[1] - 0.95 * extent, 0.75 * extent};
    model.camera.up = {0, 0, 1};
    model.camera.nearDistance = 0.01 * extent;
    model.camera.farDistance = 4.0 * extent;
}
