// Asking an entity for its class by its type code: every entity class answers the code it
// states, the codes' tree follows the classes, and Is<T> and As<T> answer as dynamic_cast does
// for an object of every class and every class asked for.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "components/Component.h"
#include "components/ComponentDefinition.h"
#include "components/ComponentInstance.h"
#include "components/Dimension.h"
#include "components/DimensionStyle.h"
#include "components/Group.h"
#include "components/Image.h"
#include "components/LinearDimension.h"
#include "components/RadialDimension.h"
#include "components/Text.h"
#include "components/TextStyle.h"
#include "components/ZpFont.h"
#include "database/Attribute.h"
#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/ComponentBehavior.h"
#include "database/DefinitionList.h"
#include "database/DrawingElement.h"
#include "database/FontManager.h"
#include "database/Layer.h"
#include "database/LayerManager.h"
#include "database/Material.h"
#include "database/MaterialManager.h"
#include "database/Relationship.h"
#include "database/RelationshipMap.h"
#include "database/Texture.h"
#include "database/Thumbnail.h"
#include "settings/BackgroundImage.h"
#include "settings/PageList.h"
#include "settings/RenderingOptions.h"
#include "settings/ShadowInfo.h"
#include "settings/ViewPage.h"
#include "settings/Watermark.h"
#include "settings/WatermarkManager.h"
#include "settings/ZephyronPage.h"
#include "settings/ZphStyle.h"
#include "settings/ZphStyleManager.h"
#include "topology/ArcCurve.h"
#include "topology/ComponentCS.h"
#include "topology/ConstructionGeometry.h"
#include "topology/ConstructionLine.h"
#include "topology/ConstructionPoint.h"
#include "topology/Curve.h"
#include "topology/Edge.h"
#include "topology/EdgeUse.h"
#include "topology/Face.h"
#include "topology/FaceTextureCoords.h"
#include "topology/Loop.h"
#include "topology/Polyline3d.h"
#include "topology/SectionPlane.h"
#include "topology/Vertex.h"
#include "settings/ZphCS.h"

namespace {

// Checks entity type codes against the C++ class tree. An empty pack type carries the class list,
// so comma folds can build one object of each class through its CreateObject and hold it next to
// the code its class states. The first test compares each object's virtual GetEntityType with that
// code and checks that the codes are distinct and fill the range below kEntityTypeLimit, except
// four excluded codes. The other tests check Is<T> and As<T> against dynamic_cast for each object
// with each listed class, IsEntityTypeOf on chosen pairs and out-of-range codes, and both
// templates on null.
template <class... T>
struct Classes {};

// Every class with a code of its own.
using EntityClasses =
    Classes<CEntity, CArcCurve, CAttribute, CAttributeContainer, CAttributeNamed, CBackgroundImage,
            CComponent, CComponentBehavior, CComponentDefinition, CComponentInstance, CConstructionGeometry,
            CConstructionLine, CConstructionPoint, CCurve, CDefinitionList, CDimension, CDimensionLinear,
            CDimensionRadial, CDimensionStyle, CDrawingElement, CEdge, CEdgeUse, CFace, CFaceTextureCoords,
            CFontManager, CGroup, CImage, CLayer, CLayerManager, CLoop, CMaterial, CMaterialManager,
            CPageList, CPolyline3d, CRelationship, CRelationshipMap, CRenderingOptions, CSectionPlane,
            CShadowInfo, CText, CTextStyle, CTexture, CThumbnail, CVertex, CViewPage, CWatermark,
            CWatermarkManager, CZephyronPage, CZpFont, CZphCS, CZphStyle, CZphStyleManager>;

// Pairs an owned object with the code its class declares, so that the code read back through the
// object can be compared with the static one.
struct Made {
    std::unique_ptr<CEntity> entity;
    // Taken from T::kEntityType when the object is made, not from the object itself.
    int statedType;
};

// One object of each class, made by its run-time class as a reader makes it.
template <class... T>
std::vector<Made> MakeEach(Classes<T...>)
{
    // The comma fold pushes one entry per class in pack order. CreateObject's result is cast to T*
    // first, so the unique_ptr<CEntity> receives it through T's own conversion to CEntity.
    std::vector<Made> made;
    (made.push_back(
         {std::unique_ptr<CEntity>(static_cast<T*>(T::CreateObject())), T::kEntityType}),
     ...);
    return made;
}

// Checks three answers for one class T on one object. A failed Is check is reported with the
// object's run-time class name and the mangled name of the class asked for.
template <class T>
void ExpectAnswersAsDynamicCast(CEntity* entity)
{
    // A const view of the same object, so that the const overload of As is tested separately from
    // the non-const one.
    const CEntity* constEntity = entity;
    EXPECT_EQ(Is<T>(entity), dynamic_cast<T*>(entity) != nullptr)
        << entity->GetClassName().GetString() << " asked for " << typeid(T).name();
    // As must give back the very pointer dynamic_cast gives, including null when the object is not
    // a T.
    EXPECT_EQ(As<T>(entity), dynamic_cast<T*>(entity));
    EXPECT_EQ(As<T>(constEntity), dynamic_cast<const T*>(constEntity));
}

// Runs the single-class check for each class of the pack against one object, so a call covers one
// row of the object-by-class grid.
template <class... T>
void ExpectEveryClassAnswersAsDynamicCast(CEntity* entity, Classes<T...>)
{
    (ExpectAnswersAsDynamicCast<T>(entity), ...);
}

}  // namespace

TEST(EntityType, EveryEntityClassAnswersTheCodeItStates)
{
    // Gathers the stated codes. insert reports false on a repeat, which catches two classes
    // stating one code.
    std::set<int> codes;
    for (const Made& made : MakeEach(EntityClasses{})) {
        EXPECT_EQ(made.entity->GetEntityType(), made.statedType) << made.entity->GetClassName().GetString();
        EXPECT_TRUE(codes.insert(made.statedType).second) << made.statedType << " is stated twice";
    }
    // Every code but those of the image, the model and the camera (not entities) and 51.
    for (int type = 0; type < kEntityTypeLimit; ++type) {
        // For each code in [0, kEntityTypeLimit), the four excluded codes must be stated by no
        // listed class and must not count as a kind of kEntityEntity. Every other code must be
        // stated by exactly one class and be such a kind.
        const bool entityCode =
            type != kEntityDib && type != kEntityModel && type != kEntityCamera && type != 51;
        EXPECT_EQ(codes.count(type) == 1, entityCode) << type;
        EXPECT_EQ(IsEntityTypeOf(type, kEntityEntity), entityCode) << type;
    }
}

TEST(EntityType, IsAndAsAnswerAsDynamicCastForEveryClassPair)
{
    // Each object here is tested only against the listed classes. statedType is not read in this
    // test.
    std::vector<Made> made = MakeEach(EntityClasses{});
    // The component axes answer the drawing axes' code, of which they are a kind.
    made.push_back({std::make_unique<CComponentCS>(), kEntityCoordinateSystem});
    // The extra CComponentCS object is not in the class list, so it is checked only as an object
    // asked for each listed class.
    for (Made& each : made)
        ExpectEveryClassAnswersAsDynamicCast(each.entity.get(), EntityClasses{});
}

TEST(EntityType, KindsFollowTheClassTree)
{
    // IsEntityTypeOf(type, base) must answer kindOf.
    struct Case {
        int type;
        int base;
        bool kindOf;
    };
    // Derived-to-base pairs must hold. Base-to-derived and unrelated pairs must not. An excluded
    // code is not even a kind of itself. The codes just outside the range on each side, -1 and
    // kEntityTypeLimit, are not a kind of kEntityEntity.
    const Case cases[] = {
        {kEntityFace, kEntityDrawingElement, true},
        {kEntityComponentDefinition, kEntityComponent, true},
        {kEntityGroup, kEntityComponentInstance, true},
        {kEntityImage, kEntityComponentInstance, true},
        {kEntityDimensionLinear, kEntityDimension, true},
        {kEntityDimensionRadial, kEntityDrawingElement, true},
        {kEntityAttributeNamed, kEntityAttribute, true},
        {kEntityFaceTextureCoords, kEntityAttribute, true},
        {kEntityViewPage, kEntityZephyronPage, true},
        {kEntityArcCurve, kEntityCurve, true},
        {kEntityComponent, kEntityComponentDefinition, false},
        {kEntityComponentInstance, kEntityComponent, false},
        {kEntityEdgeUse, kEntityDrawingElement, false},
        {kEntityDib, kEntityDib, false},
        {-1, kEntityEntity, false},
        {kEntityTypeLimit, kEntityEntity, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEntityTypeOf(c.type, c.base), c.kindOf) << c.type << " of " << c.base;
}

// A null pointer is no kind of anything, and As turns it into null for both the const and
// non-const overloads.
TEST(EntityType, NullIsNoKindAndBecomesNull)
{
    CEntity* none = nullptr;
    const CEntity* constNone = nullptr;
    EXPECT_FALSE(Is<CEntity>(none));
    EXPECT_FALSE(Is<CFace>(none));
    EXPECT_EQ(As<CFace>(none), nullptr);
    EXPECT_EQ(As<CComponent>(constNone), nullptr);
}
