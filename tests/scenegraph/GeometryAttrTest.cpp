// The engine's geometry attribute: one interleaved vertex array per format, the primitives the
// builders make (box outlines through indices, face triangles, polyline strips, quads), and bounds
// over the positions.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "scenegraph/engine/GeometryAttr.h"

// Named, so that the using-directives stay out of the other tests of a unity build.
namespace geomattrtest {

using namespace Gap;
using namespace Gap::Attrs;
using Core::igRef;
using Gfx::igVertexFormat;
using Math::igAABox;
using Math::igVec3f;
using Math::igVec4f;

namespace {

// The fixture notes the live object count before each test and expects the same count after it, so
// any attribute or index array still held once the test body's references are gone fails the test.
class GeomAttrTest : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = Core::igObject::getLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(Core::igObject::getLiveObjectCount(), liveBefore); }
    int64_t liveBefore = 0;
};

// A negative texture type skips setTextureCoordinates, so the format keeps whatever it had by
// default; the cases below use -1 for no texture coordinates.
igVertexFormat GeomAttrFormat(bool normals, int textureType)
{
    igVertexFormat format;
    format.setNormals(normals);
    if (textureType >= 0)
        format.setTextureCoordinates(textureType);
    return format;
}

}  // namespace

TEST_F(GeomAttrTest, EachFormatInterleavesPositionNormalAndTextureCoordinate)
{
    // Offsets and stride are counted in floats, and an offset of -1 means the format has no such
    // part.
    struct Case {
        bool normals;
        int textureType;  // -1: none
        int stride;       // floats
        int normalOffset;
        int textureOffset;
        int textureComponents;
    };
    // Position always comes first, then the normal at 3 when present, then the texture coordinate
    // right after whichever came before it; for example normals plus four components gives 3 + 3 +
    // 4 = 10 floats, or 40 bytes.
    const Case cases[] = {
        {false, -1, 3, -1, -1, 0},
        {true, -1, 6, 3, -1, 0},
        {true, igVertexFormat::kTextureCoordinates2, 8, 3, 6, 2},
        {true, igVertexFormat::kTextureCoordinates4, 10, 3, 6, 4},
        {false, igVertexFormat::kTextureCoordinates2, 5, -1, 3, 2},
        {false, igVertexFormat::kTextureCoordinates4, 7, -1, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "normals " << c.normals << ", texture type " << c.textureType);
        igRef<igGeometryAttr> geometry = igGeometryAttr::_instantiate();
        // Three vertices, so that vertex 1 can be written and vertex 2 checked as the one left
        // alone.
        ASSERT_TRUE(geometry->configure(GeomAttrFormat(c.normals, c.textureType), 3));
        EXPECT_EQ(geometry->getStrideFloats(), c.stride);
        EXPECT_EQ(geometry->getStrideBytes(), c.stride * 4);
        EXPECT_EQ(geometry->getPositionOffset(), 0);
        EXPECT_EQ(geometry->getNormalOffset(), c.normalOffset);
        EXPECT_EQ(geometry->getTextureCoordinateOffset(), c.textureOffset);
        EXPECT_EQ(geometry->getVertexFormat().getTextureCoordinateComponents(), c.textureComponents);

        // Vertex 1 lands one stride in, each part at its offset, as the GL pointers will read it.
        geometry->setPosition(1, {1, 2, 3});
        // Normal and texture coordinate are written even when the format lacks them; with a stride
        // of 3, a stray write would reach into vertex 2, which the last check of the loop catches.
        geometry->setNormal(1, {0, 0, -1});
        geometry->setTextureCoordinate(1, igVec4f(0.25f, 0.5f, 0.0f, 2.0f));
        // Vertex 1 starts one stride into the array; with stride 8 its normal is at data[11] and
        // its texture coordinate at data[14].
        const float* v = geometry->getData() + c.stride;
        EXPECT_EQ(igVec3f(v[0], v[1], v[2]), igVec3f(1, 2, 3));
        if (c.normalOffset >= 0) {
            // Only the z component is checked, as the one set to a non-zero value.
            EXPECT_EQ(v[c.normalOffset + 2], -1.0f);
        }
        if (c.textureOffset >= 0) {
            EXPECT_EQ(v[c.textureOffset + 1], 0.5f);
            // The last component is w = 2 for four components, and v = 0.5 for two; with stride 10
            // and offset 6 that is v[9].
            EXPECT_EQ(v[c.textureOffset + c.textureComponents - 1], c.textureComponents == 4 ? 2.0f : 0.5f);
        }
        // Configuring zero-fills the array, so the first float of an unwritten vertex reads 0.
        EXPECT_EQ(geometry->getData()[2 * c.stride], 0.0f);  // vertex 2 untouched, zeroed
    }
}

TEST_F(GeomAttrTest, FaceTextureCoordinatesAreTwoOrFourComponentsAsTheSideNeeds)
{
    // A planar side (u, v) and a projective side (u, v, 0, w), as the face builder writes them.
    igRef<igGeometryAttr> planar = igGeometryAttr::_instantiate();
    planar->configure(GeomAttrFormat(true, igVertexFormat::kTextureCoordinates2), 3);
    planar->setTextureCoordinate(0, 0.5f, 0.75f);
    // A two-component coordinate reads back as a four-component vector with the missing components
    // at zero.
    EXPECT_EQ(planar->getTextureCoordinate(0), igVec4f(0.5f, 0.75f, 0.0f, 0.0f));

    igRef<igGeometryAttr> projective = igGeometryAttr::_instantiate();
    projective->configure(GeomAttrFormat(true, igVertexFormat::kTextureCoordinates4), 3);
    projective->setTextureCoordinate(0, igVec4f(0.5f, 0.75f, 0.0f, 3.0f));
    projective->setTextureCoordinate(1, 0.5f, 0.75f);  // plain (s, t) is homogeneous with q = 1
    EXPECT_EQ(projective->getTextureCoordinate(0), igVec4f(0.5f, 0.75f, 0.0f, 3.0f));
    EXPECT_EQ(projective->getTextureCoordinate(1), igVec4f(0.5f, 0.75f, 0.0f, 1.0f));
    // One triangle takes three elements, the three configured vertices, so the attribute is
    // consistent.
    EXPECT_TRUE(projective->setPrimitives(kPrimitiveTriangles, 1));
    EXPECT_TRUE(projective->isConsistent());

    // Positions only: texture coordinates and normals are not there to write.
    igRef<igGeometryAttr> lines = igGeometryAttr::_instantiate();
    lines->configure(igVertexFormat::positions(), 2);
    lines->setNormal(0, {1, 0, 0});
    lines->setTextureCoordinate(0, 1.0f, 1.0f);
    // Index 2 is one past the two configured vertices, so the write is ignored rather than growing
    // the array.
    lines->setPosition(2, {9, 9, 9});  // past the end
    EXPECT_EQ(lines->getNormal(0), igVec3f());
    EXPECT_EQ(lines->getTextureCoordinate(0), igVec4f());
    // Reads of absent parts or of an index past the end give the zero vector.
    EXPECT_EQ(lines->getPosition(2), igVec3f());
    // A negative count is refused and the earlier configuration is kept, as the count of 2 shows.
    EXPECT_FALSE(lines->configure(igVertexFormat::positions(), -1));
    EXPECT_EQ(lines->getVertexCount(), 2);
}

TEST_F(GeomAttrTest, AnAdoptedArrayIsTakenAsItIsOnlyWhenItHoldsWholeVertices)
{
    const igVertexFormat format = GeomAttrFormat(true, igVertexFormat::kTextureCoordinates2);
    // Two vertices of 3 + 3 + 2 = 8 floats each: position, normal, then (u, v).
    std::vector<float> two = {1, 2, 3, 0, 0, 1, 0.5f, 0.25f, 4, 5, 6, 0, 0, -1, 0.75f, 1};
    const float* before = two.data();
    igRef<igGeometryAttr> geometry = igGeometryAttr::_instantiate();
    ASSERT_TRUE(geometry->adopt(format, std::move(two)));
    EXPECT_EQ(geometry->getVertexCount(), 2);
    // The moved vector's buffer becomes the attribute's array, so its data pointer is unchanged.
    EXPECT_EQ(geometry->getData(), before);  // the same memory: nothing copied
    EXPECT_EQ(geometry->getPosition(1), igVec3f(4, 5, 6));
    EXPECT_EQ(geometry->getNormal(1), igVec3f(0, 0, -1));
    EXPECT_EQ(geometry->getTextureCoordinate(0), igVec4f(0.5f, 0.25f, 0.0f, 0.0f));

    // A vertex and a half: refused, and the two vertices stay.
    std::vector<float> partial(12, 7.0f);
    EXPECT_FALSE(geometry->adopt(format, std::move(partial)));
    EXPECT_EQ(geometry->getVertexCount(), 2);
    EXPECT_EQ(geometry->getPosition(0), igVec3f(1, 2, 3));

    // Positions only, in another format: the count follows the new stride.
    ASSERT_TRUE(geometry->adopt(igVertexFormat::positions(), std::vector<float>(9, 1.0f)));
    EXPECT_EQ(geometry->getVertexCount(), 3);
    EXPECT_EQ(geometry->getStrideFloats(), 3);
    // The three adopted vertices hold exactly one triangle.
    EXPECT_TRUE(geometry->setPrimitives(kPrimitiveTriangles, 1));
    EXPECT_TRUE(geometry->isConsistent());
}

TEST_F(GeomAttrTest, AMirrorSharesItsSourcesPositionsWithNormalsReversedAndItsOwnTextureCoordinates)
{
    igRef<igGeometryAttr> front = igGeometryAttr::_instantiate();
    // Three vertices of 8 floats (24 in all), every normal (0, 0, 1), on the plane z = 1.
    ASSERT_TRUE(front->adopt(GeomAttrFormat(true, igVertexFormat::kTextureCoordinates2),
                             {0, 0, 1, 0, 0, 1, 0.1f, 0.2f, 2, 0, 1, 0, 0, 1, 0.3f, 0.4f, 0, 2, 1, 0, 0, 1, 0.5f, 0.6f}));
    ASSERT_TRUE(front->setPrimitives(kPrimitiveTriangles, 1));

    struct Case {
        int textureType;
        std::vector<float> coordinates;
        bool taken;
    };
    // The mirror takes one coordinate set per source vertex: 2 × 3 = 6 floats for two components
    // and 4 × 3 = 12 for four; 4 floats of two components cover only two vertices, and type 7 is
    // no known texture type.
    const Case cases[] = {
        {igVertexFormat::kTextureCoordinates2, {1, 2, 3, 4, 5, 6}, true},
        {igVertexFormat::kTextureCoordinates4, {1, 2, 0, 1, 3, 4, 0, 2, 5, 6, 0, 4}, true},
        {igVertexFormat::kTextureCoordinates2, {1, 2, 3, 4}, false},  // a vertex short
        {7, {1, 2, 3, 4, 5, 6}, false},                                 // no such type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.textureType << ", " << c.coordinates.size());
        igRef<igGeometryAttr> back = igGeometryAttr::_instantiate();
        // The case is const, so its coordinates are copied into a new vector to be moved in.
        ASSERT_EQ(back->mirror(front.get(), c.textureType, std::vector<float>(c.coordinates)), c.taken);
        if (!c.taken) {
            // A refused mirror is left unconfigured, with no source and no vertices.
            EXPECT_EQ(back->getMirrorSource(), nullptr);
            EXPECT_EQ(back->getVertexCount(), 0);
            continue;
        }
        EXPECT_EQ(back->getMirrorSource(), front.get());
        ASSERT_EQ(back->getVertexCount(), 3);
        ASSERT_TRUE(back->setPrimitives(kPrimitiveTriangles, 1));
        EXPECT_TRUE(back->isConsistent());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(back->getPosition(i), front->getPosition(i));
            // The source's normal (0, 0, 1) reads back reversed through the mirror.
            EXPECT_EQ(back->getNormal(i), igVec3f(0, 0, -1));
        }
        const Gap::Math::igVec4f second = back->getTextureCoordinate(1);
        // Only u and v are checked, so the same expectation holds for (3, 4) and for (3, 4, 0, 2).
        EXPECT_EQ(second[0], 3.0f);
        EXPECT_EQ(second[1], 4.0f);
        // The front keeps its own coordinates: the mirror's coordinates go into an array of its
        // own.
        EXPECT_EQ(front->getTextureCoordinate(1), igVec4f(0.3f, 0.4f, 0.0f, 0.0f));
        igAABox box;
        back->extendBound(box);
        // The bound comes from the shared positions (0, 0, 1), (2, 0, 1) and (0, 2, 1), so its
        // maximum is (2, 2, 1).
        EXPECT_EQ(box.getMax(), igVec3f(2, 2, 1));
    }
    // Without texture coordinates the mirror holds no array; one coordinate too many is refused.
    igRef<igGeometryAttr> plain = igGeometryAttr::_instantiate();
    // Without texture coordinates the array must be empty; a single float is refused.
    EXPECT_FALSE(plain->mirror(front.get(), igVertexFormat::kNoTextureCoordinates, std::vector<float>(1, 0.0f)));
    ASSERT_TRUE(plain->mirror(front.get(), igVertexFormat::kNoTextureCoordinates, {}));
    ASSERT_TRUE(plain->setPrimitives(kPrimitiveTriangles, 1));
    EXPECT_TRUE(plain->isConsistent());
    EXPECT_FALSE(plain->getVertexFormat().hasTextureCoordinates());
    EXPECT_EQ(plain->getPosition(2), front->getPosition(2));
    EXPECT_EQ(plain->getNormal(2), igVec3f(0, 0, -1));
    // A mirror without texture coordinates reads them as the zero vector.
    EXPECT_EQ(plain->getTextureCoordinate(1), igVec4f());
    // A mirror of a mirror is refused: the shared vertices have one owner.
    igRef<igGeometryAttr> back = igGeometryAttr::_instantiate();
    ASSERT_TRUE(back->mirror(front.get(), igVertexFormat::kTextureCoordinates2, std::vector<float>(6, 0.0f)));
    igRef<igGeometryAttr> again = igGeometryAttr::_instantiate();
    // The first mirror is accepted, so the refusal comes from the source being a mirror itself.
    EXPECT_FALSE(again->mirror(back.get(), igVertexFormat::kTextureCoordinates2, std::vector<float>(6, 0.0f)));
}

// Lines over another attribute's vertices: they read back as the source's, picked by the
// sharing attribute's own indices, and the sharing attribute holds no array.
TEST_F(GeomAttrTest, ASharingAttributeDrawsSomeOfAnothersVerticesByIndex)
{
    igRef<igGeometryAttr> source = igGeometryAttr::_instantiate();
    ASSERT_TRUE(source->configure(igVertexFormat::positions(), 4));
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    // Four points of three floats each, written from vertex 0 on.
    source->setPositions(0, points, 4);
    // Two lines use the four source vertices in order.
    ASSERT_TRUE(source->setPrimitives(kPrimitiveLines, 2));

    igRef<igGeometryAttr> some = igGeometryAttr::_instantiate();
    // A null source and the attribute itself are both refused.
    EXPECT_FALSE(some->share(nullptr));
    EXPECT_FALSE(some->share(some.get()));
    ASSERT_TRUE(some->share(source.get()));
    EXPECT_EQ(some->getSharedSource(), source.get());
    // The count and the positions read through to the source.
    EXPECT_EQ(some->getVertexCount(), 4);
    EXPECT_EQ(some->getPosition(3), igVec3f(1, 1, 0));
    some->setPosition(3, igVec3f(5, 5, 5));
    EXPECT_EQ(source->getPosition(3), igVec3f(1, 1, 0)) << "the source's vertices are not written";

    // The index array is reference counted; the attribute keeps its own reference once it is set.
    igRef<Gap::Gfx::igIndexArray> indices = Gap::Gfx::igIndexArray::_instantiate();
    const uint32_t second[] = {2, 3};
    indices->setIndices(second, 2);
    some->setIndexArray(indices.get());
    // One line takes the two indices 2 and 3.
    ASSERT_TRUE(some->setPrimitives(kPrimitiveLines, 1));
    EXPECT_TRUE(some->isConsistent());
    const uint32_t beyond[] = {2, 4};
    // The array is changed after being set, and isConsistent sees the change, so the attribute
    // checks the array it holds each time.
    indices->setIndices(beyond, 2);
    EXPECT_FALSE(some->isConsistent()) << "an index past the source's vertices";

    // Neither a sharing attribute nor a mirror is shared in turn.
    igRef<igGeometryAttr> again = igGeometryAttr::_instantiate();
    // Sharing something that itself shares is refused.
    EXPECT_FALSE(again->share(some.get()));
    // Configured anew, it holds its own vertices again.
    ASSERT_TRUE(some->configure(igVertexFormat::positions(), 2));
    EXPECT_EQ(some->getSharedSource(), nullptr);
}

TEST_F(GeomAttrTest, RunsJoinWhenConsecutiveAndMustHoldThePrimitivesInsideTheVertices)
{
    igRef<igGeometryAttr> source = igGeometryAttr::_instantiate();
    ASSERT_TRUE(source->configure(igVertexFormat::positions(), 8));
    igRef<igGeometryAttr> some = igGeometryAttr::_instantiate();
    ASSERT_TRUE(some->share(source.get()));

    // Runs are (first, length); (2, 2) starts where (0, 2) ends, so the two become (0, 4); (-1, 2)
    // has a negative first and (4, 0) no length, so neither is added.
    some->addRun(0, 2);
    some->addRun(2, 2);
    some->addRun(6, 2);
    some->addRun(-1, 2);
    some->addRun(4, 0);
    ASSERT_EQ(some->getRunCount(), 2) << "the second joins the first; nothing of the last two";
    EXPECT_EQ(some->getRunFirst(0), 0);
    EXPECT_EQ(some->getRunLength(0), 4);
    EXPECT_EQ(some->getRunFirst(1), 6);
    EXPECT_EQ(some->getRunLength(1), 2);

    // The runs hold 4 + 2 = 6 vertices, which is exactly 3 lines.
    ASSERT_TRUE(some->setPrimitives(kPrimitiveLines, 3));
    EXPECT_TRUE(some->isConsistent());
    ASSERT_TRUE(some->setPrimitives(kPrimitiveLines, 2));
    EXPECT_FALSE(some->isConsistent()) << "the runs hold a line more";
    // The new run (8, 2) takes vertices 8 and 9 of an 8-vertex source; with 4 + 2 + 2 = 8
    // vertices, 4 lines match the runs' total but still fail.
    some->addRun(8, 2);
    ASSERT_TRUE(some->setPrimitives(kPrimitiveLines, 4));
    EXPECT_FALSE(some->isConsistent()) << "a run past the vertices";

    some->clearRuns();
    EXPECT_EQ(some->getRunCount(), 0);
    // Four lines in order take vertices 0 to 7, all inside the 8-vertex source.
    EXPECT_TRUE(some->isConsistent()) << "without runs, the vertices in order";
}

TEST_F(GeomAttrTest, ABoxOutlineDrawsTwelveEdgesThroughItsIndexArray)
{
    igRef<igGeometryAttr> box = igGeometryAttr::_instantiate();
    box->configure(igVertexFormat::positions(), 8);
    // Bit 0 of the corner picks x, bit 1 picks y and bit 2 picks z; for example corner 5 is (4,
    // -2, 6).
    for (int corner = 0; corner < 8; ++corner)
        box->setPosition(corner,
                         {corner & 1 ? 4.0f : -1.0f, corner & 2 ? 5.0f : -2.0f, corner & 4 ? 6.0f : -3.0f});
    // Bottom square over corners 0 to 3, top square over 4 to 7, then the four verticals joining i
    // and i + 4.
    const uint32_t edges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};
    {
        // The builder's reference is dropped at the end of this block, so the attribute's
        // reference keeps the array alive.
        igRef<Gfx::igIndexArray> indices = Gfx::igIndexArray::_instantiate();
        indices->setIndices(edges, 24);
        box->setIndexArray(indices.get());
    }  // the builder lets go; the geometry keeps the indices
    ASSERT_NE(box->getIndexArray(), nullptr);
    EXPECT_EQ(box->getIndexArray()->getCount(), 24);
    ASSERT_TRUE(box->setPrimitives(kPrimitiveLines, 12));
    // Two elements per line gives 12 × 2 = 24.
    EXPECT_EQ(box->getElementCount(), 24);
    EXPECT_TRUE(box->isConsistent());

    igAABox bound;
    EXPECT_TRUE(box->extendBound(bound));
    // Corner 0 gives the minimum and corner 7 the maximum.
    EXPECT_EQ(bound.getMin(), igVec3f(-1, -2, -3));
    EXPECT_EQ(bound.getMax(), igVec3f(4, 5, 6));

    // An index past the vertices would make GL read beyond the array.
    box->getIndexArray()->set(23, 8);
    EXPECT_FALSE(box->isConsistent());
    // Without indices the 24 elements would be taken from 8 vertices.
    box->setIndexArray(nullptr);
    EXPECT_FALSE(box->isConsistent());
}

TEST_F(GeomAttrTest, StripsFollowOneAnotherAndMustFitTheVertices)
{
    // Three polylines of 3, 0 and 2 points, as one line-strip geometry of 5 vertices.
    const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 5, 5, 5, 6, 5, 5};
    igRef<igGeometryAttr> polylines = igGeometryAttr::_instantiate();
    polylines->configure(igVertexFormat::positions(), 5);
    polylines->setPositions(0, points, 5);
    // Strip lengths are set after setPrimitives, which sizes them to the three strips with each
    // length at 0.
    ASSERT_TRUE(polylines->setPrimitives(kPrimitiveLineStrips, 3));
    polylines->setStripLength(0, 3);
    polylines->setStripLength(2, 2);
    // Index 3 is past the three strips, so the call changes nothing.
    polylines->setStripLength(3, 7);  // no such strip
    ASSERT_NE(polylines->getStripLengths(), nullptr);
    EXPECT_EQ(polylines->getStripLength(1), 0);
    // The element count is the sum of the strip lengths: 3 + 0 + 2 = 5.
    EXPECT_EQ(polylines->getElementCount(), 5);
    EXPECT_TRUE(polylines->isConsistent());
    EXPECT_EQ(polylines->getPosition(4), igVec3f(6, 5, 5));
    // The total becomes 3 + 1 + 2 = 6 elements over only 5 vertices.
    polylines->setStripLength(1, 1);
    EXPECT_FALSE(polylines->isConsistent());

    // A section-plane quad: one triangle strip of 4.
    igRef<igGeometryAttr> quad = igGeometryAttr::_instantiate();
    quad->configure(igVertexFormat::positions(), 4);
    ASSERT_TRUE(quad->setPrimitives(kPrimitiveTriangleStrips, 1));
    quad->setStripLength(0, 4);
    EXPECT_TRUE(quad->isConsistent());
    // Independent primitives carry no strip lengths.
    ASSERT_TRUE(quad->setPrimitives(kPrimitiveTriangles, 1));
    EXPECT_EQ(quad->getStripLengths(), nullptr);
    // Type 5 is refused and the primitive type set before it stays.
    EXPECT_FALSE(quad->setPrimitives(5, 1));
    EXPECT_EQ(quad->getPrimitiveType(), kPrimitiveTriangles);
}

TEST_F(GeomAttrTest, AGeometryWithoutVerticesLeavesTheBoundEmpty)
{
    igRef<igGeometryAttr> geometry = igGeometryAttr::_instantiate();
    igAABox bound;
    // An unconfigured attribute still reports success and leaves the bound untouched.
    EXPECT_TRUE(geometry->extendBound(bound));
    EXPECT_TRUE(bound.isEmpty());
    // Zero vertices are accepted and add nothing to the bound.
    geometry->configure(igVertexFormat::positions(), 0);
    EXPECT_TRUE(geometry->extendBound(bound));
    EXPECT_TRUE(bound.isEmpty());
}

// A packed normal takes one float: the texture coordinate follows at once, the normal reads back
// within a byte step of what was set (the axes exactly), mirrored reversed, and the float the
// bytes make is finite.
TEST_F(GeomAttrTest, PackedNormalsTakeOneFloatAndReadBackWithinAByteStep)
{
    igVertexFormat format;
    format.setNormals(true);
    format.setPackedNormals(true);
    format.setTextureCoordinates(igVertexFormat::kTextureCoordinates2);
    // The packed normal takes one float where an unpacked one takes three, so the vertex is 6
    // floats and the texture coordinate starts at 4.
    EXPECT_EQ(format.getFloatsPerVertex(), 3 + 1 + 2);
    EXPECT_EQ(format.getTextureCoordinateOffset(), 4);
    igRef<igGeometryAttr> geometry = igGeometryAttr::_instantiate();
    ASSERT_TRUE(geometry->configure(format, 4));
    // Two axes, and two vectors of about unit length off the axes.
    const igVec3f normals[4] = {igVec3f(0, 0, 1), igVec3f(-1, 0, 0), igVec3f(0.6f, 0.8f, 0), igVec3f(0.267f, -0.535f, 0.802f)};
    for (int i = 0; i < 4; ++i) {
        geometry->setNormal(i, normals[i]);
        geometry->setTextureCoordinate(i, float(i), 0.5f);
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const igVec3f n = geometry->getNormal(i);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(n[k], normals[i][k], 0.5f / 127.0f);
        EXPECT_EQ(geometry->getTextureCoordinate(i), igVec4f(float(i), 0.5f, 0, 0));
        // Float 3 of each six-float vertex holds the packed normal bytes.
        EXPECT_TRUE(std::isfinite(geometry->getData()[i * 6 + 3]));
    }
    EXPECT_EQ(geometry->getNormal(0), igVec3f(0, 0, 1));
    EXPECT_EQ(geometry->getNormal(1), igVec3f(-1, 0, 0));
    igRef<igGeometryAttr> back = igGeometryAttr::_instantiate();
    // A mirror of a packed source still reverses the normal.
    ASSERT_TRUE(back->mirror(geometry.get(), igVertexFormat::kNoTextureCoordinates, {}));
    EXPECT_EQ(back->getNormal(0), igVec3f(0, 0, -1));
}

}  // namespace geomattrtest
