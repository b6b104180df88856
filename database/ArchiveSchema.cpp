/*
 * Holds the schema table of every persistent class and builds the six class-version registries
 * from it during static initialisation. During a read, GetClassVersion asks the map installed in
 * the current read session and falls back to the class's declared number; the slot overload keeps
 * that answer until the class or the map epoch changes. IsVersionMapIncompatible compares a file's
 * map only against registry 1. The save format is one process-wide integer that the format test
 * reads.
 */
#include "database/ArchiveSchema.h"

#include <array>
#include <memory>
#include <utility>

#include "database/ReadSession.h"
#include "platform/mfc/RuntimeClass.h"

namespace {

constexpr int32_t kNo = ClassSchema::kAbsent;

// Each row gives the class name, the number the class declares, then its number in registries 1 to
// 6; a kNo leaves the class out of that registry, so CAttributeNamed, with five numbers and a
// final kNo, is entered in registries 1 to 5 only.
constexpr ClassSchema kClassSchemas[] = {
    {"CZephyronModel", 22, {22, 22, 18, 12, 12, 10}},
    {"CDimension", 1, {1, 1, 1, 0, 0, 0}},
    {"CDimensionStyle", 4, {4, 4, 4, 4, 4, 4}},
    {"CZpFont", 1, {1, 1, 1, 0, 0, 0}},
    {"CRenderingOptions", 35, {36, 35, 32, 28, 25, 22}},
    {"CShadowInfo", 7, {7, 7, 7, 7, 7, 7}},
    {"CComponentBehavior", 5, {5, 5, 4, 4, 4, 3}},
    {"CDib", 3, {3, 3, 3, 2, 2, 2}},
    {"CCamera", 5, {5, 5, 5, 4, 4, kNo}},
    {"CZephyronPage", 1, {1, 1, 1, 1, 1, 1}},
    {"CPageList", 1, {1, 1, 1, 1, 1, kNo}},
    {"CViewPage", 11, {12, 11, 11, 9, 9, 6}},
    {"CWatermark", 1, {1, 1, 1, 1, 1, 1}},
    {"CText", 9, {9, 9, 9, 9, 9, 9}},
    {"CTextStyle", 5, {5, 5, 5, 4, 4, 4}},
    {"CMaterial", 12, {12, 12, 12, 12, 12, 12}},
    {"CZphStyleManager", 2, {2, 2, 2, kNo, kNo, kNo}},
    {"CZphStyle", 1, {1, 1, 1, kNo, kNo, kNo}},
    {"CWatermarkManager", 2, {2, 2, 2, kNo, kNo, kNo}},
    {"CComponentInstance", 4, {4, 4, 4, 4, 3, 3}},
    {"CComponentDefinition", 10, {10, 10, 10, 10, 10, 10}},
    {"CComponent", 11, {11, 11, 11, 11, 11, 11}},
    {"CAttributeContainer", 0, {0, 0, 0, 0, 0, kNo}},
    {"CEntity", 3, {3, 3, 3, 3, 3, 2}},
    {"CAttributeNamed", 1, {1, 1, 0, 0, 0, kNo}},
    {"CBackgroundImage", 9, {10, 9, 1, kNo, kNo, kNo}},
    {"CEdge", 2, {2, 2, 2, 2, 2, 2}},
    {"CDimensionRadial", 2, {2, 2, 2, 2, 2, 2}},
    {"CDimensionLinear", 6, {6, 6, 6, 4, 4, 4}},
    {"CArcCurve", 1, {1, 1, 1, 1, 1, 1}},
    {"CSectionPlane", 2, {2, 2, 2, 2, 2, 2}},
    {"CGroup", 1, {1, 1, 1, 1, 1, 1}},
    {"CImage", 1, {1, 1, 1, 1, 1, 1}},
    {"CConstructionLine", 1, {1, 1, 1, 1, 1, 0}},
    {"CConstructionPoint", 0, {0, 0, 0, 0, 0, 0}},
    {"CPolyline3d", 0, {0, 0, 0, 0, 0, 0}},
    {"CFontManager", 0, {0, 0, 0, 0, 0, 0}},
    {"CZphCS", 0, {0, 0, 0, 0, 0, 0}},
    {"CLayerManager", 4, {4, 4, 4, 4, 4, 4}},
    {"CLayer", 2, {2, 2, 2, 2, 2, 1}},
    {"CDrawingElement", 9, {9, 9, 9, 9, 8, 8}},
    {"CDefinitionList", 0, {0, 0, 0, 0, 0, 0}},
    {"CMaterialManager", 4, {4, 4, 4, 4, 4, 4}},
    {"CVertex", 0, {0, 0, 0, 0, 0, 0}},
    {"CEdgeUse", 1, {1, 1, 1, 1, 1, 1}},
    {"CFace", 3, {3, 3, 3, 3, 3, 3}},
    {"CLoop", 1, {1, 1, 1, 1, 1, 1}},
    {"CTexture", 6, {6, 6, 6, 4, 4, 4}},
    {"CRelationship", 0, {0, 0, 0, 0, 0, 0}},
    {"CRelationshipMap", 0, {0, 0, 0, 0, 0, 0}},
    {"CThumbnail", 1, {1, 1, 1, 1, 1, 0}},
    {"CCurve", 4, {4, 4, 4, 4, 4, 3}},
    {"CFaceTextureCoords", 4, {4, 4, 4, 4, 4, kNo}},
    {"CAttribute", 0, {0, 0, 0, 0, 0, kNo}},
    {"CConstructionGeometry", 0, {0, 0, 0, 0, 0, 0}},
};

// Matched by exact, case-sensitive name.
constexpr std::string_view kAcceptedUnknownClasses[] = {"CHiddenEntities", "CExportOptions"};
// A class of older files that later formats dropped; files naming it are still read.
constexpr std::string_view kIgnoredClass = "CCircularArc";

// A function-local static exists by its first call, so registration run from another static
// initialiser still finds the array; each map inside is created only when a registration names its
// registry.
std::array<std::unique_ptr<CVersionMap>, kClassVersionRegistryCount>& Registries()
{
    static std::array<std::unique_ptr<CVersionMap>, kClassVersionRegistryCount> registries;
    return registries;
}

int g_saveFormat = 8000;

// The comma expression runs the registration once, when this unit is initialised; the flag itself
// is never read.
[[maybe_unused]] const bool g_schemaTableRegistered = (RegisterClassSchemaTable(), true);

}  // namespace

std::span<const ClassSchema> GetClassSchemaTable()
{
    return kClassSchemas;
}

void RegisterClassSchemaTable()
{
    // Registry k + 1 takes column k: the CDimension row, with numbers 1, 1, 1, 0, 0, 0, enters 1
    // in registries 1 to 3 and 0 in registries 4 to 6.
    for (const ClassSchema& row : kClassSchemas) {
        for (int k = 0; k < kClassVersionRegistryCount; ++k) {
            if (row.registry[k] != ClassSchema::kAbsent)
                RegisterClassVersion(k + 1, row.className, row.registry[k]);
        }
    }
}

void RegisterClassVersion(int registry, std::string_view className, int32_t schema)
{
    // Numbers outside 1 to 6 are dropped without an error.
    if (registry < 1 || registry > kClassVersionRegistryCount)
        return;
    auto& map = Registries()[registry - 1];
    if (!map)
        map = std::make_unique<CVersionMap>();
    map->Set(className, schema);
}

void RegisterClassVersion(int registry, const CRuntimeClass* runtimeClass, int32_t schema)
{
    RegisterClassVersion(registry, runtimeClass->m_lpszClassName, schema);
}

const CVersionMap* GetClassVersionRegistry(int registry)
{
    if (registry < 1 || registry > kClassVersionRegistryCount)
        return nullptr;
    return Registries()[registry - 1].get();
}

void FreeClassVersionRegistries()
{
    for (auto& map : Registries())
        map.reset();
}

void SetCurrentVersionMap(CVersionMap* map)
{
    CReadSession::Current().InstallVersionMap(map);
}

CVersionMap* GetCurrentVersionMap()
{
    return CReadSession::Current().GetVersionMap();
}

CVersionMap* TakeCurrentVersionMap()
{
    return CReadSession::Current().TakeVersionMap();
}

int32_t GetClassVersion(const CRuntimeClass* runtimeClass)
{
    if (const CVersionMap* map = CReadSession::Current().GetVersionMap())
        return map->GetVersion(runtimeClass);
    // Without an installed map, the answer is the number the class itself declares.
    return static_cast<int32_t>(runtimeClass->GetSchemaNumber());
}

int32_t GetClassVersion(const CRuntimeClass* runtimeClass, int slot)
{
    CReadSession::KeptVersion* kept = CReadSession::FindKeptVersion(slot);
    if (!kept)
        return GetClassVersion(runtimeClass);
    const uint64_t epoch = CVersionMap::GetEpoch();
    // A slot shared by another class, or a map that may have changed since the answer was kept,
    // forces a fresh lookup; otherwise the kept number is returned without asking the session.
    if (kept->runtimeClass != runtimeClass || kept->epoch != epoch) {
        kept->version = GetClassVersion(runtimeClass);
        kept->runtimeClass = runtimeClass;
        kept->epoch = epoch;
    }
    return kept->version;
}

bool IsAcceptedUnknownClass(std::string_view className)
{
    for (std::string_view accepted : kAcceptedUnknownClasses) {
        if (className == accepted)
            return true;
    }
    return false;
}

bool IsVersionMapIncompatible(const CVersionMap* map)
{
    if (!map)
        return false;
    // With no registry 1, every class the file names counts as unknown, so only the accepted names
    // and the ignored class can pass.
    const CVersionMap* newest = GetClassVersionRegistry(1);
    for (const auto& [className, number] : map->GetEntries()) {
        // The ignored class passes whatever number it carries.
        if (className == kIgnoredClass)
            continue;
        int32_t known = 0;
        // For example, a file giving CEntity 4 is refused against a known 3, while 3 or lower
        // passes; an accepted unknown class skips the number comparison entirely.
        if (!newest || !newest->Lookup(className, known)) {
            if (!IsAcceptedUnknownClass(className))
                return true;
            continue;
        }
        // Unsigned, so that a negative number in the file counts as newer than any.
        if (static_cast<uint32_t>(number) > static_cast<uint32_t>(known))
            return true;
    }
    return false;
}

int GetSaveFormat()
{
    return g_saveFormat;
}

void SetSaveFormat(int format)
{
    g_saveFormat = format;
}

bool IsSaveFormat4000OrLater()
{
    // Both ends count: 4000 and 8000 give true, while 3000 gives false, as does any value above
    // 8000.
    return g_saveFormat >= 4000 && g_saveFormat <= 8000;
}
