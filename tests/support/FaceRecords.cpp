/*
 * Builds test records of faces, face texture coordinates and attribute containers that write
 * themselves into an archive in the schemas given by FaceSchemas. Each record's Serialize writes
 * the entity part, using the entity schema and attributes taken from TopologyRecords, and then its
 * own body. For a FaceRecord, the body continues with the drawing element part, the plane, the
 * loop count and loop references, and then the material references that its schema calls for.
 * Archive gives every StandIn object its number before writing the records, and a reading test
 * must call MapStandIns with the real objects in the same order.
 */
#include "tests/support/FaceRecords.h"

#include "tests/support/RecordParts.h"

FaceRecords::FaceRecords(TopologyRecords& topology, FaceSchemas schemas)
    : m_topology(topology), m_schemas(schemas)
{}

FaceRecords::~FaceRecords() = default;

template <class T>
T& FaceRecords::Add(const char* className, int32_t schema)
{
    return AddRecord<T>(*this, m_classes, m_records, className, schema);
}

FaceRecords::FaceRecord& FaceRecords::Face(const std::array<double, 4>& plane,
                                           std::vector<const CObject*> loops)
{
    auto& record = Add<FaceRecord>("CFace", m_schemas.face);
    record.plane = plane;
    record.loops = std::move(loops);
    return record;
}

FaceRecords::TextureCoordsRecord& FaceRecords::TextureCoords()
{
    return Add<TextureCoordsRecord>("CFaceTextureCoords", m_schemas.faceTextureCoords);
}

FaceRecords::AttributeContainerRecord& FaceRecords::AttributeContainer(std::vector<const CObject*> attributes)
{
    auto& record = Add<AttributeContainerRecord>("CAttributeContainer", m_schemas.attributeContainer);
    record.attributes = std::move(attributes);
    return record;
}

// Grows the list up to index + 1, so StandIn(2) on an empty list makes three objects and returns
// the third. Asking again for an index returns the same object, because its position in m_standIns
// is its number.
const CObject& FaceRecords::StandIn(size_t index)
{
    while (m_standIns.size() <= index)
        m_standIns.push_back(std::make_unique<StandInObject>());
    return *m_standIns[index];
}

Bytes FaceRecords::Archive(std::initializer_list<const CObject*> records)
{
    return WrittenBy([&](CArchive& ar) {
        // The StandIn objects are mapped without being written, so they take the first numbers in
        // the archive's object map, in vector order; records that refer to them then write only
        // those numbers.
        for (const auto& standIn : m_standIns)
            ar.MapObject(standIn.get());
        for (const CObject* record : records)
            ar.WriteObject(record);
    });
}

// The objects must come in StandIn index order, or references read from the archive reach the
// wrong object.
void FaceRecords::MapStandIns(CArchive& ar, std::initializer_list<const CObject*> objects)
{
    for (const CObject* object : objects)
        ar.MapObject(object);
}

ModelFileWriter::VersionMap FaceRecords::GetVersionMap() const
{
    ModelFileWriter::VersionMap map = m_topology.GetVersionMap();
    map.push_back({"CFace", m_schemas.face});
    map.push_back({"CFaceTextureCoords", m_schemas.faceTextureCoords});
    map.push_back({"CAttribute", m_schemas.attribute});
    return map;
}

void FaceRecords::WriteEntityPart(CArchive& ar, const CObject* attributes) const
{
    // The entity part uses the topology's entity schema, not one from FaceSchemas.
    WriteEntityRecordPart(ar, m_topology.GetSchemas().entity, attributes);
}

void FaceRecords::WriteDrawingElementPart(CArchive& ar, const CObject* material) const
{
    WriteDrawingElementRecordPart(ar, m_topology.GetSchemas().drawingElement, {.material = material});
}

void FaceRecords::Record::Serialize(CArchive& ar)
{
    // Only a FaceRecord carries an attribute container reference; any other record writes its
    // entity part with a null one.
    const auto* face = dynamic_cast<const FaceRecord*>(this);
    m_owner.WriteEntityPart(ar, face ? face->attributes : nullptr);
    WriteBody(ar);
}

void FaceRecords::FaceRecord::WriteBody(CArchive& ar) const
{
    m_owner.WriteDrawingElementPart(ar, frontMaterial);
    for (double value : plane)
        ar << value;
    // A set loopCount lets a test write a count that differs from the number of loop references
    // that follow.
    ar << loopCount.value_or(static_cast<int32_t>(loops.size()));
    for (const CObject* loop : loops)
        ar.WriteObject(loop);
    const int32_t schema = m_owner.m_schemas.face;
    // Schema 1 writes a flag and then the material only when the flag is 1; schema 2 writes
    // neither. From schema 3 on, the back material reference is always written, even when null.
    if (schema == 1) {
        ar << int32_t(schema1Material ? 1 : 0);
        if (schema1Material)
            ar.WriteObject(schema1Material);
    }
    if (schema >= 3)
        ar.WriteObject(backMaterial);
}

void FaceRecords::AttributeContainerRecord::WriteBody(CArchive& ar) const
{
    for (const CObject* attribute : attributes)
        ar.WriteObject(attribute);
    // The null reference ends the list for the reader.
    ar.WriteObject(nullptr);
}

void FaceRecords::TextureCoordsRecord::WriteBody(CArchive& ar) const
{
    ar << uint32_t(0);  // the attribute's value word
    // Each schema adds to the one before: 0 writes the front mapping, 1 adds the front projection,
    // 2 adds the back mapping and projection, 3 adds both pair lists and 4 adds both flags. For
    // example, schema 2 writes the value word and then 9 + 3 + 9 + 3 doubles.
    const int32_t schema = m_owner.m_schemas.faceTextureCoords;
    auto writeMapping = [&](const TextureSide& side) {
        for (double value : side.mapping)
            ar << value;
    };
    auto writeProjection = [&](const TextureSide& side) {
        for (double value : side.projection)
            ar << value;
    };
    auto writePairs = [&](const TextureSide& side) {
        ar << side.pairCount.value_or(static_cast<int32_t>(side.pairs.size()));
        for (const auto& pair : side.pairs) {
            for (double value : pair)
                ar << value;
        }
    };
    writeMapping(front);
    if (schema >= 1)
        writeProjection(front);
    if (schema >= 2) {
        writeMapping(back);
        writeProjection(back);
    }
    if (schema >= 3) {
        writePairs(front);
        writePairs(back);
    }
    if (schema >= 4)
        ar << front.flags << back.flags;
}
