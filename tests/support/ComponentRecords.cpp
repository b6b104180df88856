/*
 * Builds component-tree records whose archived bytes depend on the schema numbers held in
 * ComponentSchemas, and keeps every record it creates in m_records. The factory methods return
 * references that tests wire together by pointer before anything is archived. Archiving a record
 * calls Record::Serialize, which writes the entity part and then the class's own WriteBody. Bodies
 * write the records they point at through CArchive::WriteObject, so each one is written in full
 * where it is first met and as a back reference afterwards. Fields are written in the order the
 * branches below test the schemas, and that order is the file layout.
 */
#include "tests/support/ComponentRecords.h"

#include "platform/mfc/String.h"
#include "tests/support/RecordParts.h"

ComponentSchemas ComponentSchemas::Old()
{
    // Group, image and thumbnail are not set here and keep the defaults from ComponentSchemas.
    ComponentSchemas schemas;
    schemas.entity = 2;
    schemas.drawingElement = 8;
    schemas.component = 6;
    schemas.definition = 5;
    schemas.instance = 2;
    schemas.behavior = 3;
    schemas.materialManager = 0;
    schemas.layerManager = 2;
    return schemas;
}

ComponentTransform ComponentTransform::Translation(double x, double y, double z)
{
    ComponentTransform transform;
    transform.translation = {x, y, z};
    return transform;
}

ComponentTransform ComponentTransform::Scaling(double x, double y, double z)
{
    ComponentTransform transform;
    // Row-major diagonal: Scaling(2, 3, 4) gives rows {2,0,0}, {0,3,0}, {0,0,4}, with zero
    // translation and a scale of 1.
    transform.matrix = {x, 0, 0, 0, y, 0, 0, 0, z};
    return transform;
}

ComponentRecords::ComponentRecords(ComponentSchemas schemas) : m_schemas(schemas) {}

ComponentRecords::~ComponentRecords() = default;

template <class T>
T& ComponentRecords::Add(const char* className, int32_t schema)
{
    return AddRecord<T>(*this, m_classes, m_records, className, schema);
}

ComponentRecords::ComponentRecord& ComponentRecords::Component()
{
    return Add<ComponentRecord>("CComponent", m_schemas.component);
}

ComponentRecords::DefinitionRecord& ComponentRecords::Definition(const std::wstring& name, int32_t kind)
{
    auto& record = Add<DefinitionRecord>("CComponentDefinition", m_schemas.definition);
    record.name = name;
    record.kind = kind;
    return record;
}

ComponentRecords::InstanceRecord& ComponentRecords::Placed(const char* className, int32_t schema,
                                                           DefinitionRecord& definition,
                                                           const Transform& transform)
{
    // Groups and images go through here too, so they also join the definition's instance list, in
    // creation order.
    auto& record = Add<InstanceRecord>(className, schema);
    record.definition = &definition;
    record.transform = transform;
    definition.instances.push_back(&record);
    return record;
}

ComponentRecords::InstanceRecord& ComponentRecords::Instance(DefinitionRecord& definition,
                                                             const Transform& transform)
{
    return Placed("CComponentInstance", m_schemas.instance, definition, transform);
}

ComponentRecords::InstanceRecord& ComponentRecords::Group(DefinitionRecord& definition,
                                                          const Transform& transform)
{
    return Placed("CGroup", m_schemas.group, definition, transform);
}

ComponentRecords::InstanceRecord& ComponentRecords::Image(DefinitionRecord& definition,
                                                          const Transform& transform)
{
    return Placed("CImage", m_schemas.image, definition, transform);
}

ComponentRecords::RelationshipRecord& ComponentRecords::Relationship(const CObject& driving, const CObject& driven)
{
    // Schema 0, the same value GetVersionMap gives for "CRelationship".
    auto& record = Add<RelationshipRecord>("CRelationship", 0);
    record.driving = &driving;
    record.driven = &driven;
    return record;
}

void ComponentRecords::RelationshipRecord::WriteBody(CArchive& ar) const
{
    // The driving end comes first, then the driven end.
    WriteReference(ar, driving);
    WriteReference(ar, driven);
}

void ComponentRecords::WriteReference(CArchive& ar, const CObject* record)
{
    ar.WriteObject(record);
}

Bytes ComponentRecords::Archive(const CObject& record)
{
    return WrittenBy([&](CArchive& ar) { WriteReference(ar, &record); });
}

ModelFileWriter::VersionMap ComponentRecords::GetVersionMap() const
{
    // The list, map, relationship and font manager classes are always at schema 0. The other
    // entries follow m_schemas.
    return {{"CEntity", m_schemas.entity},
            {"CDrawingElement", m_schemas.drawingElement},
            {"CComponent", m_schemas.component},
            {"CComponentDefinition", m_schemas.definition},
            {"CComponentInstance", m_schemas.instance},
            {"CGroup", m_schemas.group},
            {"CImage", m_schemas.image},
            {"CComponentBehavior", m_schemas.behavior},
            {"CMaterialManager", m_schemas.materialManager},
            {"CLayerManager", m_schemas.layerManager},
            {"CThumbnail", m_schemas.thumbnail},
            {"CDefinitionList", 0},
            {"CRelationshipMap", 0},
            {"CRelationship", 0},
            {"CFontManager", 0}};
}

void ComponentRecords::WriteEntityPart(CArchive& ar) const
{
    WriteEntityRecordPart(ar, m_schemas.entity);
}

void ComponentRecords::WriteDrawingElementPart(CArchive& ar) const
{
    WriteDrawingElementRecordPart(ar, m_schemas.drawingElement);
}

void ComponentRecords::WriteMaterialManager(CArchive& ar) const
{
    // Schema 0 writes only the zero count. Schema 3 writes the entity part, the count and two null
    // references. Schema 4 writes one null reference, because it passes the >= 2 test but not the
    // == 3 test.
    if (m_schemas.materialManager >= 1)
        WriteEntityPart(ar);
    ar << int32_t(0);
    if (m_schemas.materialManager >= 2)
        WriteReference(ar, nullptr);
    if (m_schemas.materialManager == 3)
        WriteReference(ar, nullptr);
}

void ComponentRecords::WriteLayerManager(CArchive& ar) const
{
    // Schema 3 ends with a null reference, and schemas below 3 end with the default layer name.
    // From schema 4 nothing follows the count. With Old's schema 2 this gives the entity part, 0
    // and "Layer0".
    if (m_schemas.layerManager >= 1)
        WriteEntityPart(ar);
    ar << int32_t(0);
    if (m_schemas.layerManager == 3)
        WriteReference(ar, nullptr);
    else if (m_schemas.layerManager < 3)
        WriteText(ar, L"Layer0");
}

void ComponentRecords::WriteList(CArchive& ar, const std::vector<const CObject*>& records)
{
    // An empty list writes only its zero count.
    ar << static_cast<int32_t>(records.size());
    for (const CObject* record : records)
        WriteReference(ar, record);
}

void ComponentRecords::WriteTransform(CArchive& ar, const Transform& transform)
{
    // Nine matrix values, three translation values, then the scale: 13 doubles in all.
    for (const double value : transform.matrix)
        ar << value;
    for (const double value : transform.translation)
        ar << value;
    ar << transform.scale;
}

void ComponentRecords::WriteText(CArchive& ar, const std::wstring& text)
{
    ar << CString(text.c_str());
}

void ComponentRecords::Record::Serialize(CArchive& ar)
{
    // Every record begins with the entity part under the "CEntity" schema, before its class body.
    m_owner.WriteEntityPart(ar);
    WriteBody(ar);
}

void ComponentRecords::ComponentRecord::WriteComponentPart(CArchive& ar) const
{
    // Schema 11 gives: drawing element, managers, definitions, entities, relationships, active
    // section plane. Old's schema 6 gives: drawing element, entities, legacy transform,
    // relationships, definitions, material manager, layer manager.
    const int32_t v = m_owner.m_schemas.component;
    m_owner.WriteDrawingElementPart(ar);
    if (v >= 9) {
        m_owner.WriteMaterialManager(ar);
        m_owner.WriteLayerManager(ar);
        WriteList(ar, definitions);
    }
    WriteList(ar, entities);
    if (v < 7)
        WriteTransform(ar, legacyTransform);
    if (v >= 1)
        WriteList(ar, relationships);  // the relationship map: no entity part of its own
    if (v >= 2 && v < 9)
        WriteList(ar, definitions);
    if (v >= 3 && v < 6)
        ar << int32_t(0);  // no material
    if (v >= 4 && v < 9)
        m_owner.WriteMaterialManager(ar);
    if (v >= 5 && v < 9)
        m_owner.WriteLayerManager(ar);
    if (v >= 8)
        WriteReference(ar, activeSectionPlane);
    // The font manager appears only at exactly schema 10.
    if (v == 10)
        ar << int32_t(0);  // no fonts
}

void ComponentRecords::ComponentRecord::WriteBody(CArchive& ar) const
{
    WriteComponentPart(ar);
}

void ComponentRecords::DefinitionRecord::WriteBody(CArchive& ar) const
{
    // A definition first writes the whole component part under the component schema, then its own
    // fields under the definition schema.
    WriteComponentPart(ar);
    const int32_t v = m_owner.m_schemas.definition;
    for (const uint8_t byte : guid)
        ar << byte;
    if (v > 2) {
        WriteText(ar, name);
        WriteText(ar, description);
    }
    // From schema 4 only the last text is written, or an empty one if the list is empty. Before
    // that comes the count, then every text.
    if (v > 3) {
        WriteText(ar, thirdTexts.empty() ? std::wstring() : thirdTexts.back());
    } else {
        ar << static_cast<int32_t>(thirdTexts.size());
        for (const std::wstring& text : thirdTexts)
            WriteText(ar, text);
    }
    ar << time;
    if (v > 8)
        ar << edited;
    if (v > 4)
        ar << insertionPoint.x << insertionPoint.y << insertionPoint.z;
    if (v < 6)
        WriteList(ar, instances);
    // The behaviour is written inline, not through WriteReference, so it gets no class tag of its
    // own. Its fields are gated by the behaviour schema. At schema 5 they are: entity part, false,
    // cutsOpening, 0, the camera byte, 0.
    if (v > 1) {
        // The behaviour's record in place.
        const int32_t b = m_owner.m_schemas.behavior;
        m_owner.WriteEntityPart(ar);
        if (b >= 3)
            ar << false;  // does not glue
        ar << cutsOpening;
        if (b >= 2)
            ar << int32_t(0);
        if (b >= 4)
            ar << static_cast<uint8_t>(facesCamera ? 1 : 0);
        if (b >= 5)
            ar << uint32_t(0);
    }
    if (v > 7)
        ar << kind;
    if (v > 9)
        WriteReference(ar, nullptr);  // no thumbnail
}

void ComponentRecords::InstanceRecord::WriteBody(CArchive& ar) const
{
    // Groups and images are stored as instances, under the instance's schema.
    const int32_t v = m_owner.m_schemas.instance;
    // At schema 4 the instance body is: drawing element, definition reference, transform, name. At
    // Old's schema 2 it is the drawing element, definition reference and transform followed by one
    // zero. At schema 1 two zeros follow the transform.
    m_owner.WriteDrawingElementPart(ar);
    WriteReference(ar, definition);
    WriteTransform(ar, transform);
    if (v < 2)
        ar << int32_t(0);
    if (v == 1 || v == 2)
        ar << int32_t(0);  // no material
    if (v > 3)
        WriteText(ar, name);
}
