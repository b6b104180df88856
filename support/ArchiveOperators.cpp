/*
 * Implements the archive operators and string helpers declared alongside. Colours go out as their
 * four raw bytes, and geometry goes out as runs of doubles in field order. Readers of constrained
 * types (unit vectors, planes, line directions, arcs, transforms) read into locals and then pass
 * them through the type's setter, so that normalisation or recomputation runs once the values are
 * in. The field order of each writer must match its reader exactly, because nothing in the stream
 * marks where one field ends.
 */
#include "support/ArchiveOperators.h"

#include <string_view>

namespace orbisk::utils {

CString ToCString(const std::wstring& text)
{
    return CString(std::wstring_view(text));
}

std::wstring FromCString(const CString& text)
{
    // The explicit length copies every character the CString holds, including embedded nulls,
    // instead of stopping at the first null.
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

CString StripQuotes(const CString& text)
{
    std::wstring_view view(text.GetString(), static_cast<size_t>(text.GetLength()));
    // Each end is checked separately, so for `"abc"` the result is `abc`, for `"abc` it is `abc`,
    // and a lone `"` becomes empty because the suffix check then finds nothing.
    if (!view.empty() && view.front() == L'"')
        view.remove_prefix(1);
    if (!view.empty() && view.back() == L'"')
        view.remove_suffix(1);
    return CString(view);
}

CArchive& operator<<(CArchive& ar, const CColor& color)
{
    // The raw four bytes in member order (red, green, blue, alpha), which the size assertion on
    // CColor keeps at exactly 4.
    ar.Write(&color, sizeof color);
    return ar;
}

CArchive& operator>>(CArchive& ar, CColor& color)
{
    ar.Read(&color, sizeof color);
    return ar;
}

void WriteMatrix3x3(CArchive& ar, const double (&matrix)[9])
{
    for (double value : matrix)
        ar << value;
}

void ReadMatrix3x3(CArchive& ar, double (&matrix)[9])
{
    for (double& value : matrix)
        ar >> value;
}

void SerializeArc3d(CArchive& ar, geometry::CArc3d& arc, bool hasYAxis)
{
    if (ar.IsStoring()) {
        // The y axis is always written, so records produced here must be read back with `hasYAxis`
        // true. The normal comes from the plane, not from a stored field.
        ar << arc.center << arc.plane.GetNormal() << arc.xAxis << arc.startAngle << arc.endAngle << arc.yAxis;
        return;
    }
    geometry::CUnitVector3d normal;
    ar >> arc.center >> normal;
    // The normal is applied before the remaining fields are read, and `Recompute` runs last with
    // all fields in place, deriving the y axis only when the record lacked it.
    arc.SetNormal(normal);
    ar >> arc.xAxis >> arc.startAngle >> arc.endAngle;
    if (hasYAxis)
        ar >> arc.yAxis;
    arc.Recompute(!hasYAxis);
}

}  // namespace orbisk::utils

namespace orbisk::geometry {

CArchive& operator<<(CArchive& ar, const CPoint3d& point)
{
    return ar << point.x << point.y << point.z;
}

namespace {

// A point's or a vector's three coordinates, read as one run.
template <class Coordinates>
CArchive& ReadCoordinates(CArchive& ar, Coordinates& coordinates)
{
    double xyz[3];
    // One run of three doubles goes straight into the fields with no normalisation, which suits
    // points and plain vectors only.
    ar.ReadValues(xyz, 3);
    coordinates.x = xyz[0];
    coordinates.y = xyz[1];
    coordinates.z = xyz[2];
    return ar;
}

}  // namespace

CArchive& operator>>(CArchive& ar, CPoint3d& point)
{
    return ReadCoordinates(ar, point);
}

CArchive& operator<<(CArchive& ar, const CVector3d& vector)
{
    return ar << vector.x << vector.y << vector.z;
}

CArchive& operator>>(CArchive& ar, CVector3d& vector)
{
    return ReadCoordinates(ar, vector);
}

CArchive& operator<<(CArchive& ar, const CUnitVector3d& vector)
{
    return ar << vector.x << vector.y << vector.z;
}

CArchive& operator>>(CArchive& ar, CUnitVector3d& vector)
{
    double xyz[3];
    ar.ReadValues(xyz, 3);
    // Goes through `Set` so that the unit-length rule of the type is enforced on read.
    vector.Set(xyz[0], xyz[1], xyz[2]);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CPlane3d& plane)
{
    return ar << plane.a << plane.b << plane.c << plane.d;
}

CArchive& operator>>(CArchive& ar, CPlane3d& plane)
{
    double abcd[4];
    ar.ReadValues(abcd, 4);
    // `Set` receives all four coefficients at once so that the plane can normalise them together.
    plane.Set(abcd[0], abcd[1], abcd[2], abcd[3]);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CRay3d& ray)
{
    return ar << ray.origin << ray.direction;
}

CArchive& operator>>(CArchive& ar, CRay3d& ray)
{
    return ar >> ray.origin >> ray.direction;
}

CArchive& operator<<(CArchive& ar, const CLine3d& line)
{
    return ar << line.origin << line.direction << line.t0 << line.t1;
}

CArchive& operator>>(CArchive& ar, CLine3d& line)
{
    CUnitVector3d direction;
    // The origin lands in `line` directly, while the direction goes through `SetDirection`.
    ar >> line.origin >> direction;
    line.SetDirection(direction);
    // The parameters as stored, whatever the direction setter made of them.
    return ar >> line.t0 >> line.t1;
}

CArchive& operator<<(CArchive& ar, const CTransform3d& transform)
{
    utils::WriteMatrix3x3(ar, transform.m);
    return ar << transform.t << transform.scale;
}

CArchive& operator>>(CArchive& ar, CTransform3d& transform)
{
    double matrix[9];
    CVector3d translation;
    // The whole record is read into locals first, so a read that throws part-way leaves
    // `transform` unchanged.
    double scale = 1;
    utils::ReadMatrix3x3(ar, matrix);
    ar >> translation >> scale;
    // A single `Set` call installs matrix, translation and scale together, and the
    // transformation's flags are recomputed from them.
    transform.Set(matrix, translation, scale);
    return ar;
}

}  // namespace orbisk::geometry
