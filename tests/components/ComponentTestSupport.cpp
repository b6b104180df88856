#include "tests/components/ComponentTestSupport.h"
#include "tests/support/VersionMaps.h"

#include "database/ArchiveSchema.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/Validity.h"

ComponentTest::ComponentTest()
{
    ClearValidityReport();
}

ComponentTest::~ComponentTest()
{
    // Roots first; the model frees what reading left in its pool after them, as it frees itself.
    // The newest root first: a later one may place the definitions an earlier one lists, and its
    // instances leave those lists as they go, as a model's components free their instances
    // before the root's definitions.
    while (!m_roots.empty())
        m_roots.pop_back();
    SetCurrentVersionMap(nullptr);
}

void ComponentTest::UseSchemas(const ModelFileWriter::VersionMap& entries)
{
    InstallVersionMap(entries);
}

CObject* ComponentTest::ReadObject(const Bytes& bytes)
{
    CObject* object = nullptr;
    EXPECT_EQ(BytesLeftAfter(bytes, [&](CArchive& ar) { object = ar.ReadObject(nullptr); }), 0u);
    if (auto* component = dynamic_cast<CComponent*>(object); component && !component->GetParent())
        Own(component);
    return object;
}

int ComponentTest::ReadFailure(const Bytes& bytes)
{
    return ArchiveCause([&] {
        ReadFrom(bytes, [&](CArchive& ar) {
            CObject* object = ar.ReadObject(nullptr);
            if (auto* component = dynamic_cast<CComponent*>(object))
                Own(component);
        });
    });
}

CComponent* ComponentTest::NewRoot()
{
    auto* root = new CComponent;
    Own(root);
    return root;
}

CComponentDefinition* ComponentTest::NewDefinition(CComponent& root, const wchar_t* name, int32_t kind)
{
    auto* definition = new CComponentDefinition;
    definition->SetName(name);
    definition->SetKind(kind);
    definition->EnsureThumbnail();
    root.GetDefinitionList()->Add(definition);
    return definition;
}

CComponentInstance* ComponentTest::Place(CComponent& component, CComponentDefinition& definition)
{
    auto* instance = new CComponentInstance;
    definition.AddInstance(instance);
    component.Add(instance);
    return instance;
}

void MakeCutting(CComponentDefinition& definition)
{
    CComponentBehavior cutting;
    InstallVersionMap(ModelFileWriter::VersionMap{{"CEntity", 3}, {"CComponentBehavior", 2}});
    ReadFrom(LittleEndian(uint16_t{0}) + Bytes{1} + LittleEndian(int32_t{0}), [&](CArchive& ar) { cutting.Serialize(ar); });
    definition.GetBehavior()->SwapContents(cutting);
    EXPECT_TRUE(definition.GetBehavior()->CutsOpening());
    // Whatever is read afterwards (copies among them) reads with each class's own schema.
    SetCurrentVersionMap(nullptr);
}
