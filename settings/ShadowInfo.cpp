/*
 * Implements the shadow settings entity. The rows of settings/ShadowInfoTable.inc expand here into
 * the copy constructor, the defaults, the plain setters, the copies and exchanges and the
 * model-file record. Each change to the place, the zone, the time or north recomputes the derived
 * values in a fixed order: the zone first, then the sun direction from the UTC instant of the
 * local shadow time, and the sunrise and sunset found on the shadow day. Whatever turns the sun
 * drops the cached ground-shadow arrays and the volume list, and setters post the change through
 * the notification center.
 */
#include "settings/ShadowInfo.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <type_traits>

#include "database/ArchiveSchema.h"
#include "geometry/Tolerance.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Time.h"
#include "settings/SunPositionFinder.h"
#include "support/ArchiveOperators.h"
#include "support/NotificationCenter.h"

// VERSIONABLE_SCHEMA lets records of older schemas load, and 7 is the schema written;
// SerializeRecord branches on the version read.
IMPLEMENT_SERIAL(CShadowInfo, CEntity, VERSIONABLE_SCHEMA | 7)

using orbisk::geometry::CUnitVector3d;
using orbisk::geometry::CVector3d;

const wchar_t* const kDefaultShadowCity = L"Oslo";
const wchar_t* const kDefaultShadowCountry = L"Norway";
const double kDefaultShadowLongitude = 10.75;
const double kDefaultShadowLatitude = 59.91;
const double kDefaultShadowTimeZone = 1.0;

// Ascending and looked up by exact equality; the entry at kUtcTimeZoneIndex (17) is 0.
const double CShadowInfo::kTimeZones[kTimeZoneCount] = {
    -12, -11,  -10, -9.5, -9,   -8.5, -8,   -7,  -6,   -5,  -4.5, -4,    -3.5, -3,    -2.5, -2,
    -1,  0,    1,   2,    3,    3.5,  4,    4.5, 5,    5.5, 5.75, 6,     6.5,  6.75,  7,    7.5,
    8,   8.75, 9,   9.5,  9.75, 10,   10.5, 11,  11.5, 12,  12.5, 12.75, 13,   13.75, 14,   15};

namespace {

constexpr int kEdgeSegmentRoom = 100;
// The shadow times a record may hold: 1900-01-01 00:00:00 up to the end of 9999.
constexpr int64_t kFirstReadTime = -2208988800;
// Half-open: a read time equal to this value is rejected.
constexpr int64_t kEndReadTime = 253402300800;
// Beyond any zone: keeps the minute arithmetic of a damaged zone in range.
constexpr double kMaxZoneMinutes = 100000.0;
using orbisk::geometry::kDegreesPerRadian;
using orbisk::geometry::kRadiansPerDegree;

// Zero means no list, so a second call does nothing; glDeleteLists needs the drawing's context
// current.
void DeleteList(uint32_t& list)
{
    if (list != 0)
        glDeleteLists(list, 1);
    list = 0;
}

CUtcTime DefaultShadowTime()
{
    return CUtcTime::FromFields(CTime::GetCurrentTime().GetYear(), 6, 21, 13, 30, 0);
}

// The machine's offset from UTC in the runtime library's terms: whole hours of its standard
// zone, plus one hour when the zone has daylight saving.
int64_t MachineZoneSeconds()
{
    // timezone is seconds west of UTC, so dividing by -3600 gives hours east, truncated toward
    // zero: timezone -19800 gives 5.5, then 5, so 18000 seconds. The daylight hour is added
    // whenever the zone has daylight saving at all, whatever the season.
    tzset();
    const auto hours = static_cast<int64_t>(static_cast<double>(timezone) / -3600.0);
    return hours * 3600 + (daylight ? 3600 : 0);
}

bool IsValidUnit(const CUnitVector3d& v)
{
    // Finite, and the squared length within 1e-6 of 1.
    return CVector3d(v).IsValid() && std::abs(v.x * v.x + v.y * v.y + v.z * v.z - 1.0) <= 1e-6;
}

bool SameDate(CUtcTime a, CUtcTime b)
{
    // Compares calendar days only, ignoring the clock time.
    return a.GetDayNumber() == b.GetDayNumber();
}

template <class T>
void TransferShadowValue(CArchive& ar, T& value)
{
    if (ar.IsLoading())
        ar >> value;
    else
        ar << value;
}

}  // namespace

CShadowInfo::CShadowInfo()
{
    SetDefaults();
}

// clang-format off
CShadowInfo::CShadowInfo(const CShadowInfo& other)
    : CEntity(other)
#define SHADOW_SETTING(name, ...) , m_##name(other.m_##name)
#include "settings/ShadowInfoTable.inc"
{}
// clang-format on

CShadowInfo::~CShadowInfo()
{
    DeleteGroundShadowList();
    DeleteVolumeList();
}

void CShadowInfo::SetDefaults()
{
// The derived values below read the place, zone, time and north, so the table must be applied
// first.
#define SHADOW_SETTING(name, Type, def, ...) m_##name = def;
#include "settings/ShadowInfoTable.inc"
    ComputeSunDirection();
    ComputeSunrise();
    ComputeSunset();
    m_edgeSegments.clear();
    m_edgeSegments.reserve(kEdgeSegmentRoom);
}

void CShadowInfo::Announce(int32_t code)
{
    CShadowNotification notification{code, this};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kShadowNotification, &notification);
}

template <class T>
bool CShadowInfo::Change(T& field, const T& value, int32_t code)
{
    // Exact operator== comparison, so for doubles any difference counts as a change.
    if (field == value)
        return false;
    field = value;
    Announce(code);
    return true;
}

IModelContext* CShadowInfo::GetModel() const
{
    return m_owner ? m_owner : CEntity::GetModel();
}

// Time and place.

int64_t CShadowInfo::ZoneMinutes() const
{
    // A NaN or infinite zone counts as 0; the clamp keeps the cast in range. Zone 5.75 gives 345
    // minutes, or 405 with daylight saving; zone -3.5 gives -210.
    const double minutes = std::isfinite(m_timeZone) ? std::trunc(m_timeZone * 60) : 0.0;
    return static_cast<int64_t>(std::clamp(minutes, -kMaxZoneMinutes, kMaxZoneMinutes)) +
           (m_daylightSaving ? 60 : 0);
}

CUtcTime CShadowInfo::ToUniversal(CUtcTime local) const
{
    // For zone 1 with daylight saving, 120 minutes: local 13:30 is 11:30 UTC.
    return local - ZoneMinutes() * 60;
}

CUtcTime CShadowInfo::ToLocal(CUtcTime universal) const
{
    return universal + ZoneMinutes() * 60;
}

void CShadowInfo::ComputeSunDirection()
{
    m_sunDirection = CUnitVector3d(
        CSunPositionFinder::SunDirection(m_longitude, m_latitude, ToUniversal(m_shadowTime), m_north));
    // The cached shadows were cast by the old sun.
    DeleteGroundShadowList();
    DeleteVolumeList();
}

CUtcTime CShadowInfo::FindEventOnShadowDay(double windowStart, double windowEnd, int hour, int minute,
                                           int second) const
{
    const int64_t shadowDay = m_shadowTime.GetDayNumber();
    CUtcTime event = ToUniversal(m_shadowTime);
    // FindSunEvent starts from the UTC instant of the shadow time and leaves its result in event;
    // on failure the fallback clock time is placed on the shadow day.
    if (!CSunPositionFinder::FindSunEvent(event, m_longitude, m_latitude, windowStart, windowEnd, m_timeZone))
        return CUtcTime(shadowDay * CUtcTime::kSecondsPerDay + (hour * 60 + minute) * 60 + second);
    // Whole days between the dates, not days of the year, so that a window reaching into the
    // next or the previous year lands on the shadow day too.
    const CUtcTime local = ToLocal(event);
    // For example, a local event that falls on day D+1 while the shadow day is D is moved back by
    // one day, keeping its clock time.
    return local + (shadowDay - local.GetDayNumber()) * CUtcTime::kSecondsPerDay;
}

void CShadowInfo::ComputeSunrise()
{
    // Sunrise is looked for in the first half of the day, with midnight as the fallback.
    m_sunrise = FindEventOnShadowDay(0.0, 0.5, 0, 0, 0);
}

void CShadowInfo::ComputeSunset()
{
    // Sunset is looked for in the second half, with 23:59:59 as the fallback.
    m_sunset = FindEventOnShadowDay(0.5, 1.0, 23, 59, 59);
}

void CShadowInfo::SetShadowTime(CUtcTime time)
{
    if (time == m_shadowTime)
        return;
    // Sunrise and sunset depend on the day but not on the clock time, so they are recomputed only
    // when the date changes.
    const bool newDay = !SameDate(time, m_shadowTime);
    m_shadowTime = time;
    ComputeSunDirection();
    if (newDay) {
        ComputeSunrise();
        ComputeSunset();
    }
    Announce(CShadowNotification::kShadowTime);
}

void CShadowInfo::SetTimeZone(double hours)
{
    // The zone is compared within the geometry tolerance, unlike the exact compare in Change.
    if (std::abs(hours - m_timeZone) < orbisk::geometry::kGeomTolerance)
        return;
    m_timeZone = hours;
    // The new zone's sunrise and sunset come first, then the time is clamped, then the sun
    // direction is taken from the clamped time. With sunset at 21:00 and a shadow time of 22:00,
    // the time becomes 20:59.
    ComputeSunrise();
    ComputeSunset();
    // The clock time keeps within the new zone's daylight.
    if (m_shadowTime.GetDayFraction() > m_sunset.GetDayFraction())
        m_shadowTime = m_sunset - 60;
    if (m_shadowTime.GetDayFraction() < m_sunrise.GetDayFraction())
        m_shadowTime = m_sunrise + 60;
    ComputeSunDirection();
    // The announcement is kShadowTime, because the clock time may have moved.
    Announce(CShadowNotification::kShadowTime);
}

void CShadowInfo::SetTimeZoneByIndex(int index)
{
    SetTimeZone(index >= 0 && index < kTimeZoneCount ? kTimeZones[index] : 0.0);
}

int CShadowInfo::GetTimeZoneIndex() const
{
    // Exact match, so a zone taken from a longitude that is not in the list reports the UTC index.
    const double* found = std::find(std::begin(kTimeZones), std::end(kTimeZones), m_timeZone);
    return found == std::end(kTimeZones) ? kUtcTimeZoneIndex
                                         : static_cast<int>(found - std::begin(kTimeZones));
}

void CShadowInfo::SetLocation(const CString& country, const CString& city, double longitude, double latitude)
{
    if (country == m_country && city == m_city && longitude == m_longitude && latitude == m_latitude)
        return;
    m_country = country;
    m_city = city;
    m_longitude = longitude;
    m_latitude = latitude;
    // The zone is set before ComputeSunDirection because ToUniversal reads it; unlike SetTimeZone,
    // this does not move the shadow time.
    m_timeZone = CSunPositionFinder::TimeZoneFromLongitude(longitude);
    ComputeSunDirection();
    ComputeSunrise();
    ComputeSunset();
    Announce(CShadowNotification::kLocation);
}

void CShadowInfo::SetNorthDirection(const CVector3d& north)
{
    // The tolerance compare is done on the raw vector; the value stored is normalized.
    if (CVector3d(m_north).IsEqual(north, orbisk::geometry::kGeomTolerance))
        return;
    m_north = CUnitVector3d(north);
    ComputeSunDirection();
    Announce(CShadowNotification::kNorthDirection);
}

void CShadowInfo::SetNorthAngle(double degrees)
{
    // 0 degrees gives +y and 90 gives +x.
    const double a = degrees * kRadiansPerDegree;
    SetNorthDirection(CVector3d(std::sin(a), std::cos(a), 0.0));
}

double CShadowInfo::GetNorthAngle() const
{
    // atan2(x, y) measures clockwise from +y: north (-1, 0, 0) gives -90, which wraps to 270.
    // Angles within tolerance of 0 or 360 answer 0.
    double angle = std::atan2(m_north.x, m_north.y) * kDegreesPerRadian;
    if (std::abs(angle) < orbisk::geometry::kGeomTolerance)
        return 0.0;
    if (angle < 0)
        angle += 360.0;
    return std::abs(angle - 360.0) < orbisk::geometry::kGeomTolerance ? 0.0 : angle;
}

// The plain setters, one per row of the table that has one. Intensities are taken as unsigned:
// negative values are out of range too.

#define SHADOW_SETTING_SETTER_SET(name, Type, Setter, code) \
    void CShadowInfo::Setter(Type value)                    \
    {                                                       \
        Change(m_##name, value, CShadowNotification::code); \
    }
// Casting to uint32_t turns a negative value into a very large one, so a single compare rejects
// both: -1 becomes 4294967295.
#define SHADOW_SETTING_SETTER_PERCENT(name, Type, Setter, code) \
    void CShadowInfo::Setter(Type value)                        \
    {                                                           \
        if (static_cast<uint32_t>(value) <= 100)                \
            Change(m_##name, value, CShadowNotification::code); \
    }
// The caches are dropped only when the value changed, after the announcement.
#define SHADOW_SETTING_SETTER_RECAST(name, Type, Setter, code)   \
    void CShadowInfo::Setter(Type value)                         \
    {                                                            \
        if (!Change(m_##name, value, CShadowNotification::code)) \
            return;                                              \
        DeleteGroundShadowList();                                \
        DeleteVolumeList();                                      \
    }
// No comparison: it stores and announces every time.
#define SHADOW_SETTING_SETTER_ALWAYS(name, Type, Setter, code) \
    void CShadowInfo::Setter(Type value)                       \
    {                                                          \
        m_##name = value;                                      \
        Announce(CShadowNotification::code);                   \
    }
// Defines nothing: it only checks at compile time that the hand-written setter exists as a member
// function and that its code is a non-negative Code.
#define SHADOW_SETTING_SETTER_CUSTOM(name, Type, Setter, code)                         \
    static_assert(std::is_member_function_pointer_v<decltype(&CShadowInfo::Setter)> && \
                  CShadowNotification::code >= 0);
#define SHADOW_SETTING_SETTER_NONE(name, Type, Setter, code)
// The setter column picks which of the shapes above each row expands into.
#define SHADOW_SETTING(name, Type, def, code, Getter, getter, Setter, setter, ...) \
    SHADOW_SETTING_SETTER_##setter(name, Type, Setter, code)
#include "settings/ShadowInfoTable.inc"
#undef SHADOW_SETTING_SETTER_SET
#undef SHADOW_SETTING_SETTER_PERCENT
#undef SHADOW_SETTING_SETTER_RECAST
#undef SHADOW_SETTING_SETTER_ALWAYS
#undef SHADOW_SETTING_SETTER_CUSTOM
#undef SHADOW_SETTING_SETTER_NONE

// The cached ground shadows and volumes.

void CShadowInfo::DeleteGroundShadowList()
{
    // Destroying the arrays deletes their GL buffer, so the drawing's context must be current.
    m_groundShadowList.reset();
}

void CShadowInfo::DeleteVolumeList()
{
    DeleteList(m_volumeList);
}

// Copies and exchanges.

CEntity* CShadowInfo::CreateCopy() const
{
    // The copy constructor leaves the owner null and the caches and edge segments empty.
    return new CShadowInfo(*this);
}

#define SHADOW_SETTING_COPY_PLACE(name)
#define SHADOW_SETTING_COPY_SETTING(name) m_##name = other.m_##name;
#define SHADOW_SETTING_COPY_DERIVED(name)
#define SHADOW_SETTING(name, Type, def, code, Getter, getter, Setter, setter, record, from, copy) \
    SHADOW_SETTING_COPY_##copy(name)
void CShadowInfo::CopySettings(const CShadowInfo& other)
{
#include "settings/ShadowInfoTable.inc"
    // The arrays are destroyed but the volume list is only forgotten. Because it is set to 0
    // first, the DeleteVolumeList inside ComputeSunDirection finds nothing to delete.
    m_groundShadowList.reset();
    m_volumeList = 0;
    ComputeSunDirection();
    ComputeSunrise();
    ComputeSunset();
}
#undef SHADOW_SETTING_COPY_PLACE
#undef SHADOW_SETTING_COPY_SETTING
#undef SHADOW_SETTING_COPY_DERIVED

// Only PLACE rows are copied here; CopySettings then copies the SETTING rows and recomputes the
// DERIVED ones.
#define SHADOW_SETTING_ASSIGN_PLACE(name) m_##name = other.m_##name;
#define SHADOW_SETTING_ASSIGN_SETTING(name)
#define SHADOW_SETTING_ASSIGN_DERIVED(name)
#define SHADOW_SETTING(name, Type, def, code, Getter, getter, Setter, setter, record, from, copy) \
    SHADOW_SETTING_ASSIGN_##copy(name)
void CShadowInfo::Assign(const CShadowInfo& other)
{
#include "settings/ShadowInfoTable.inc"
    CopySettings(other);
}
#undef SHADOW_SETTING_ASSIGN_PLACE
#undef SHADOW_SETTING_ASSIGN_SETTING
#undef SHADOW_SETTING_ASSIGN_DERIVED

void CShadowInfo::SwapContents(CEntity& other)
{
    // Assumes other is a CShadowInfo.
    auto& that = static_cast<CShadowInfo&>(other);
    CEntity::SwapContents(other);
    using std::swap;
#define SHADOW_SETTING(name, ...) swap(m_##name, that.m_##name);
#include "settings/ShadowInfoTable.inc"
    // The cached shadows were cast by the other sun.
    DeleteGroundShadowList();
    DeleteVolumeList();
    that.DeleteGroundShadowList();
    that.DeleteVolumeList();
    // Only this object announces.
    Announce(CShadowNotification::kLocation);
}

void CShadowInfo::Erase()
{
    // The GL caches go before the entity's own erase.
    DeleteGroundShadowList();
    DeleteVolumeList();
    CEntity::Erase();
}

// The model-file record.

void CShadowInfo::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        SerializeRecord(ar);
    });
}

// Both directions walk the rows in record order; a row travels when the schema carries it.
void CShadowInfo::SerializeRecord(CArchive& ar)
{
    // The class version picks which rows travel and how the time is converted.
    const int32_t v = GetClassVersion(RUNTIME_CLASS(CShadowInfo));
    const bool loading = ar.IsLoading();
    // The shadow time travels in 64 bits, unlike the archive's own time values; older records
    // stored a real instant, and the settings keep the local clock time.
    int64_t seconds = 0;
    if (!loading)
        seconds = m_shadowTime.GetTime() - (v <= 6 ? MachineZoneSeconds() : 0);
#define SHADOW_SETTING_RECORD_FIELD(name, from) SerializeField(Field::name, m_##name, from, ar, v);
// The shadow-time row travels through the local seconds value, not the field.
#define SHADOW_SETTING_RECORD_SECONDS(name, from) SerializeField(Field::name, seconds, from, ar, v);
#define SHADOW_SETTING_RECORD_NONE(name, from)
#define SHADOW_SETTING(name, Type, def, code, Getter, getter, Setter, setter, record, from, copy) \
    SHADOW_SETTING_RECORD_##record(name, from)
#include "settings/ShadowInfoTable.inc"
#undef SHADOW_SETTING_RECORD_FIELD
#undef SHADOW_SETTING_RECORD_SECONDS
#undef SHADOW_SETTING_RECORD_NONE
    if (!loading)
        return;
    // The range is checked on the stored value, before the machine zone is added back.
    if (seconds < kFirstReadTime || seconds >= kEndReadTime)
        AfxThrowArchiveException(CArchiveException::genericException);
    if (v <= 6)
        seconds += MachineZoneSeconds();
    m_shadowTime = CUtcTime(seconds);
    // Records of schema 0 skip the sun-direction recompute; sunrise and sunset are always
    // recomputed.
    if (v >= 1)
        ComputeSunDirection();
    ComputeSunrise();
    ComputeSunset();
}

template <class T>
void CShadowInfo::SerializeField(Field id, T& field, int32_t from, CArchive& ar, int32_t v)
{
    // Schema 3 alone ends with a flag that nothing reads where later ones have the shadow flags.
    if (id == Field::onFaces && v == 3) {
        bool unused = false;
        TransferShadowValue(ar, unused);
    }
    // A row first carried in schema from is skipped for older records and keeps its current value.
    if (v >= from)
        TransferShadowValue(ar, field);
}

// The self-check.

int CShadowInfo::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CShadowInfo), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level); });
}

int CShadowInfo::CheckOwnValidity(int level)
{
    // At this level nothing is checked.
    if (level == kValidityCheckIgnoringIds)
        return 0;
    const char* problem = nullptr;
    // The checks run in order, and only the first failure is reported.
    if (!IsValidUnit(m_sunDirection))
        problem = "The sun direction for %s is not valid\n";
    else if (!std::isfinite(m_longitude) || !std::isfinite(m_latitude) || !std::isfinite(m_timeZone))
        problem = "The longitude, latitude or time zone for %s is not valid\n";
    else if (!IsValidUnit(m_north))
        problem = "The north direction for %s is not valid\n";
    else if (!std::isfinite(kDefaultShadowLongitude) || !std::isfinite(kDefaultShadowLatitude) ||
             !std::isfinite(kDefaultShadowTimeZone))
        problem = "The default longitude, latitude or time zone for %s is not valid\n";
    if (!problem)
        return 0;
    AppendValidityMessage(problem, DescribeEntity(this).GetString());
    // 2 marks a problem; 0 means none was found.
    return 2;
}
