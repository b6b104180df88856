#pragma once
// The entity type codes that CEntity::GetEntityType answers, one fixed number per class, and the
// tree of the classes by their codes. Code that needs an entity's class asks Is<T> or As<T>
// (database/Entity.h), which walk the tree, or switches on the codes. CDib, the model and
// CCamera are not entities but answer codes of the same kind; code 51 belongs to no class.

enum EntityType : int {
    kEntityEntity = 0,
    kEntityArcCurve = 1,
    kEntityComponent = 2,
    kEntityComponentBehavior = 3,
    kEntityComponentDefinition = 4,
    kEntityComponentInstance = 5,
    kEntityConstructionGeometry = 6,
    kEntityConstructionLine = 7,
    kEntityConstructionPoint = 8,
    kEntityCurve = 9,
    kEntityDefinitionList = 10,
    kEntityDib = 11,
    kEntityDimension = 12,
    kEntityDimensionLinear = 13,
    kEntityDimensionRadial = 14,
    kEntityDrawingElement = 15,
    kEntityEdge = 16,
    kEntityEdgeUse = 17,
    kEntityFace = 18,
    kEntityFont = 19,
    kEntityGroup = 20,
    kEntityImage = 21,
    kEntityLayer = 22,
    kEntityLayerManager = 23,
    kEntityLoop = 24,
    kEntityMaterial = 25,
    kEntityMaterialManager = 26,
    kEntityPolyline3d = 27,
    kEntityRelationship = 28,
    kEntityRelationshipMap = 29,
    kEntityRenderingOptions = 30,
    kEntitySectionPlane = 31,
    kEntityShadowInfo = 32,
    kEntityCoordinateSystem = 33,  // CZphCS and CComponentCS
    kEntityModel = 34,
    kEntityZephyronPage = 35,
    kEntityText = 36,
    kEntityTexture = 37,
    kEntityThumbnail = 38,
    kEntityVertex = 39,
    kEntityViewPage = 40,
    kEntityWatermark = 41,
    kEntityFontManager = 42,
    kEntityDimensionStyle = 43,
    kEntityTextStyle = 44,
    kEntityCamera = 45,
    kEntityAttribute = 46,
    kEntityAttributeNamed = 47,
    kEntityAttributeContainer = 48,
    kEntityPageList = 49,
    kEntityFaceTextureCoords = 50,
    kEntityBackgroundImage = 52,
    kEntityStyle = 53,
    kEntityStyleManager = 54,
    kEntityWatermarkManager = 55,
};

// A CComponent: a component or a component definition, which is a kind of component.
constexpr bool IsComponentType(int type)
{
    return type == kEntityComponent || type == kEntityComponentDefinition;
}

// Every code of an entity class with the code of the class it derives from: the one statement
// of the class tree that asking an entity's class by its code (Is<T>, database/Entity.h) walks.
// kEntityEntity is the root, with no base (-1); the codes of the non-entities and 51 are not
// listed.
struct EntityTypeBase {
    int type;
    int base;
};

inline constexpr EntityTypeBase kEntityTypeBases[] = {
    {kEntityEntity, -1},
    {kEntityArcCurve, kEntityCurve},
    {kEntityComponent, kEntityDrawingElement},
    {kEntityComponentBehavior, kEntityEntity},
    {kEntityComponentDefinition, kEntityComponent},
    {kEntityComponentInstance, kEntityDrawingElement},
    {kEntityConstructionGeometry, kEntityDrawingElement},
    {kEntityConstructionLine, kEntityConstructionGeometry},
    {kEntityConstructionPoint, kEntityConstructionGeometry},
    {kEntityCurve, kEntityEntity},
    {kEntityDefinitionList, kEntityEntity},
    {kEntityDimension, kEntityDrawingElement},
    {kEntityDimensionLinear, kEntityDimension},
    {kEntityDimensionRadial, kEntityDimension},
    {kEntityDrawingElement, kEntityEntity},
    {kEntityEdge, kEntityDrawingElement},
    {kEntityEdgeUse, kEntityEntity},
    {kEntityFace, kEntityDrawingElement},
    {kEntityFont, kEntityEntity},
    {kEntityGroup, kEntityComponentInstance},
    {kEntityImage, kEntityComponentInstance},
    {kEntityLayer, kEntityEntity},
    {kEntityLayerManager, kEntityEntity},
    {kEntityLoop, kEntityEntity},
    {kEntityMaterial, kEntityEntity},
    {kEntityMaterialManager, kEntityEntity},
    {kEntityPolyline3d, kEntityDrawingElement},
    {kEntityRelationship, kEntityEntity},
    {kEntityRelationshipMap, kEntityEntity},
    {kEntityRenderingOptions, kEntityEntity},
    {kEntitySectionPlane, kEntityDrawingElement},
    {kEntityShadowInfo, kEntityEntity},
    {kEntityCoordinateSystem, kEntityDrawingElement},
    {kEntityZephyronPage, kEntityEntity},
    {kEntityText, kEntityDrawingElement},
    {kEntityTexture, kEntityEntity},
    {kEntityThumbnail, kEntityEntity},
    {kEntityVertex, kEntityEntity},
    {kEntityViewPage, kEntityZephyronPage},
    {kEntityWatermark, kEntityEntity},
    {kEntityFontManager, kEntityEntity},
    {kEntityDimensionStyle, kEntityEntity},
    {kEntityTextStyle, kEntityEntity},
    {kEntityAttribute, kEntityEntity},
    {kEntityAttributeNamed, kEntityAttribute},
    {kEntityAttributeContainer, kEntityEntity},
    {kEntityPageList, kEntityEntity},
    {kEntityFaceTextureCoords, kEntityAttribute},
    {kEntityBackgroundImage, kEntityEntity},
    {kEntityStyle, kEntityEntity},
    {kEntityStyleManager, kEntityEntity},
    {kEntityWatermarkManager, kEntityEntity},
};

// One past the largest code; codes fit the bits of a 64-bit mask.
inline constexpr int kEntityTypeLimit = kEntityWatermarkManager + 1;
static_assert(kEntityTypeLimit <= 64);

// The code's base code, or -1 for the root and for codes no entity class has.
constexpr int GetEntityBaseType(int type)
{
    for (const EntityTypeBase& entry : kEntityTypeBases) {
        if (entry.type == type)
            return entry.base;
    }
    return -1;
}

namespace entity_types_detail {

struct AncestorMasks {
    unsigned long long bits[kEntityTypeLimit] = {};
};

// Bit b of a code's mask: the class of code b is the code's class or one it derives from.
constexpr AncestorMasks MakeAncestorMasks()
{
    AncestorMasks masks;
    for (const EntityTypeBase& entry : kEntityTypeBases) {
        unsigned long long bits = 0;
        for (int type = entry.type; type >= 0; type = GetEntityBaseType(type))
            bits |= 1ull << type;
        masks.bits[entry.type] = bits;
    }
    return masks;
}

inline constexpr AncestorMasks kAncestorMasks = MakeAncestorMasks();

}  // namespace entity_types_detail

// An entity answering `type` is an object of the class of `base` (itself or one derived from it).
// False for codes no entity class has.
constexpr bool IsEntityTypeOf(int type, int base)
{
    return type >= 0 && type < kEntityTypeLimit && base >= 0 && base < kEntityTypeLimit &&
           (entity_types_detail::kAncestorMasks.bits[type] >> base & 1) != 0;
}

static_assert(IsEntityTypeOf(kEntityFace, kEntityDrawingElement) &&
              IsEntityTypeOf(kEntityImage, kEntityComponentInstance) &&
              !IsEntityTypeOf(kEntityComponent, kEntityComponentDefinition) &&
              !IsEntityTypeOf(kEntityDib, kEntityEntity));
