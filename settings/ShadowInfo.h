#pragma once
// CShadowInfo: the sun and shadow settings of a model or a scene: the place (city, country,
// longitude, latitude, time zone), the date and local clock time of the shadows with their
// daylight-saving flag, north in model coordinates, what casts and receives shadows, the light
// and dark intensities, and what follows from them: the direction of the sun and the shadow
// day's sunrise and sunset (local clock times).
//
// Setters announce their change by posting "ShadowNotification" with a CShadowNotification
// record, whether or not the settings have an owner: observers compare the record's settings
// with the ones they follow. They record nothing for undo. The drawing caches its ground shadows
// here as vertex arrays in a GL buffer (the ground-shadow list: Mesa compiles a display list of
// that many vertices at several times the cost of a buffer's copy) and its shadow volumes as a
// GL display list; whatever changes the sun's direction drops them.
//
// The fields are the rows of one table, settings/ShadowInfoTable.inc: their declarations,
// getters and plain setters are made from it, and the defaults, copies, exchanges and the
// model-file record walk its rows. A new field is one new row.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "database/Entity.h"
#include "geometry/Point3d.h"
#include "geometry/UnitVector3d.h"
#include "settings/ShadowGeometryArrays.h"
#include "settings/UtcTime.h"
#include "support/NotificationNames.h"

class CShadowInfo;
class IModelContext;

// The payload of "ShadowNotification".
struct CShadowNotification {
    enum Code : int32_t {
        kShadowTime = 0,
        kShadowsShown = 1,
        kIntensity = 2,
        kLocation = 3,
        kNorthDirection = 4,
        kNorthShown = 5,
        kReplacedByModel = 6,
        kUseSunForShading = 7,
        kFromEdges = 8,
        kOnGround = 9,
        kOnFaces = 10,
    };
    int32_t code;
    CShadowInfo* shadowInfo;
};

// The place new settings start at.
extern const wchar_t* const kDefaultShadowCity;
extern const wchar_t* const kDefaultShadowCountry;
extern const double kDefaultShadowLongitude;
extern const double kDefaultShadowLatitude;
extern const double kDefaultShadowTimeZone;

class CShadowInfo : public CEntity {
    DECLARE_SERIAL(CShadowInfo)
public:
    using CPoint3d = orbisk::geometry::CPoint3d;
    using CUnitVector3d = orbisk::geometry::CUnitVector3d;
    using CVector3d = orbisk::geometry::CVector3d;
    using Segment = std::pair<CPoint3d, CPoint3d>;

    // The time zones offered, standard offsets from UTC in hours, westmost first.
    static constexpr int kTimeZoneCount = 48;
    static const double kTimeZones[kTimeZoneCount];
    // UTC itself.
    static constexpr int kUtcTimeZoneIndex = 17;

    // The defaults: the default place, June 21 13:30 of the current year, derived values
    // computed.
    CShadowInfo();
    // Every field but the owner, the cached ground shadows and volumes and the edge segments;
    // nothing recomputed.
    CShadowInfo(const CShadowInfo& other);
    CShadowInfo& operator=(const CShadowInfo&) = delete;
    // Deletes the cached ground shadows and volumes.
    ~CShadowInfo() override;

    // After the entity record: the shadow time (64-bit seconds), the daylight flag, city and
    // country, then what each schema adds. Records of schema 6 and older stored an instant,
    // turned into the machine's local clock here. A time outside the years 1900 to 9999
    // raises the archive's genericException. Whether shadows are shown is not part of the
    // record. Storing writes the record of the schema that GetClassVersion answers.
    void Serialize(CArchive& ar) override;
    // Deletes the cached ground shadows and volumes, then the entity's erase.
    void Erase() override;
    CEntity* CreateCopy() const override;
    // Exchanges the place, the daylight flag, the times, the sun direction, north and every
    // flag and intensity; drops the cached ground shadows and volumes; announces kLocation.
    void SwapContents(CEntity& other) override;
    IModelContext* GetModel() const override;
    // Reports the first bad number with result 2; repairs nothing.
    int CheckValidity(int level, CCheckedObjectMap* map) override;
    static constexpr int kEntityType = kEntityShadowInfo;
    int GetEntityType() const override { return kEntityType; }
    virtual bool AreShadowsShown() const { return m_shadowsShown; }

    IModelContext* GetOwner() const { return m_owner; }
    void SetOwner(IModelContext* owner) { m_owner = owner; }

    // Every default, then the derived values; no announcement.
    void SetDefaults();
    // Everything but the place and the owner; the cached ground shadows and volumes are
    // forgotten (the caller deletes them first); derived values recomputed; no announcement.
    void CopySettings(const CShadowInfo& other);
    // The place too, then CopySettings.
    void Assign(const CShadowInfo& other);

    // The getter of every field and the setter of those with one, as the table names them
    // (settings/ShadowInfoTable.inc gives the rules): getters read the stored value; setters
    // compare, store and announce their code. SetFromEdges drops the cached ground shadows and
    // volumes after the announcement; the intensity setters ignore values outside 0 to 100;
    // SetUseSunForShading announces even when unchanged. GetTimeZone answers hours ahead of UTC
    // (standard time).
#define SHADOW_SETTING_GETTER_VALUE(Type, Getter, name) \
    Type Getter() const { return m_##name; }
#define SHADOW_SETTING_GETTER_REF(Type, Getter, name) \
    const Type& Getter() const { return m_##name; }
#define SHADOW_SETTING_SETTER_SET(Type, Setter) void Setter(Type value);
#define SHADOW_SETTING_SETTER_PERCENT(Type, Setter) void Setter(Type value);
#define SHADOW_SETTING_SETTER_RECAST(Type, Setter) void Setter(Type value);
#define SHADOW_SETTING_SETTER_ALWAYS(Type, Setter) void Setter(Type value);
#define SHADOW_SETTING_SETTER_CUSTOM(Type, Setter)
#define SHADOW_SETTING_SETTER_NONE(Type, Setter)
#define SHADOW_SETTING(name, Type, def, code, Getter, getter, Setter, setter, ...) \
    SHADOW_SETTING_GETTER_##getter(Type, Getter, name) SHADOW_SETTING_SETTER_##setter(Type, Setter)
#include "settings/ShadowInfoTable.inc"
#undef SHADOW_SETTING_GETTER_VALUE
#undef SHADOW_SETTING_GETTER_REF
#undef SHADOW_SETTING_SETTER_SET
#undef SHADOW_SETTING_SETTER_PERCENT
#undef SHADOW_SETTING_SETTER_RECAST
#undef SHADOW_SETTING_SETTER_ALWAYS
#undef SHADOW_SETTING_SETTER_CUSTOM
#undef SHADOW_SETTING_SETTER_NONE

    // Hand-written, with rules of their own (the CUSTOM rows of the table) and their helpers.
    // The silent switch: while models and scenes are read, and for the display override.
    void SetShadowsShownSilently(bool shown) { m_shadowsShown = shown; }
    // Also sets the time zone from the longitude.
    void SetLocation(const CString& country, const CString& city, double longitude, double latitude);
    // Keeps the shadow time within the new zone's daylight.
    void SetTimeZone(double hours);
    // An index outside the list means UTC.
    void SetTimeZoneByIndex(int index);
    // The list index of the zone; UTC's for a zone not in the list.
    int GetTimeZoneIndex() const;
    void SetShadowTime(CUtcTime time);
    void SetNorthDirection(const CVector3d& north);
    // Degrees clockwise from the model's +y axis.
    void SetNorthAngle(double degrees);
    // 0 to 360 degrees.
    double GetNorthAngle() const;

    // The derived values; no announcement.
    void ComputeSunDirection();
    void ComputeSunrise();
    void ComputeSunset();
    // The UTC instant of a local clock time of these settings and back.
    CUtcTime ToUniversal(CUtcTime local) const;
    CUtcTime ToLocal(CUtcTime universal) const;

    // The drawing's ground-shadow arrays (null none) and volume display list (0 none). The
    // setters take ownership.
    CShadowGeometryArrays* GetGroundShadowList() const { return m_groundShadowList.get(); }
    void SetGroundShadowList(std::unique_ptr<CShadowGeometryArrays> arrays)
    {
        m_groundShadowList = std::move(arrays);
    }
    uint32_t GetVolumeList() const { return m_volumeList; }
    void SetVolumeList(uint32_t list) { m_volumeList = list; }
    // Delete the arrays or the list (with the drawing's context current) and forget them.
    void DeleteGroundShadowList();
    void DeleteVolumeList();
    // "ShadowNotification" code 6: the model took new settings into these as a whole.
    void AnnounceReplacedByModel() { Announce(CShadowNotification::kReplacedByModel); }
    // Free edges stored while the volumes are compiled.
    std::vector<Segment>& GetEdgeSegments() { return m_edgeSegments; }

private:
    // One id per row of the table.
    enum class Field : uint8_t {
#define SHADOW_SETTING(name, ...) name,
#include "settings/ShadowInfoTable.inc"
    };

    void Announce(int32_t code);
    // Stores a changed value and announces the code; false when nothing changed.
    template <class T>
    bool Change(T& field, const T& value, int32_t code);
    // Both directions of the record after the entity part.
    void SerializeRecord(CArchive& ar);
    // One field of the record of schema v, if the schema carries it from `from` on, with the
    // bytes some schemas put before it.
    template <class T>
    void SerializeField(Field id, T& field, int32_t from, CArchive& ar, int32_t v);
    int CheckOwnValidity(int level);
    // The zone offset in minutes: hours x 60 truncated, daylight saving adding an hour.
    int64_t ZoneMinutes() const;
    // The event found in the window, brought onto the shadow day, or the fallback clock time.
    CUtcTime FindEventOnShadowDay(double windowStart, double windowEnd, int hour, int minute,
                                  int second) const;

    IModelContext* m_owner = nullptr;
    // The table's fields; SetDefaults gives them their values.
#define SHADOW_SETTING(name, Type, ...) Type m_##name{};
#include "settings/ShadowInfoTable.inc"
    std::unique_ptr<CShadowGeometryArrays> m_groundShadowList;
    uint32_t m_volumeList = 0;
    std::vector<Segment> m_edgeSegments;
};
static_assert(IsEntityClassOf<CShadowInfo, CEntity>);
