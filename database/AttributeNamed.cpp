/*
 * Stores a named dictionary attribute. The archive carries its name, its key and value entries,
 * and a second word. Keys are kept in a map ordered by UTF-16 code units. The entity is marked
 * changed before its entries are edited. Loading always reads the entries, while writing happens
 * only for save format 4000 and later.
 */
#include "database/AttributeNamed.h"

#include <algorithm>

#include "database/ArchiveSchema.h"
#include "support/NotificationCenter.h"
#include "support/NotificationNames.h"
#include "support/StringUtils.h"

IMPLEMENT_SERIAL(CAttributeNamed, CAttribute, VERSIONABLE_SCHEMA | 1)

using orbisk::utils::CTypedValue;

namespace {

constexpr const wchar_t* kDynamicAttributes = L"dynamic_attributes";

// The position of a code point in UTF-16 code-unit order: the units E000 to FFFF come after
// every supplementary character, which UTF-16 writes with leading units D800 to DBFF.
uint32_t Utf16Rank(wchar_t c)
{
    const auto value = static_cast<uint32_t>(c);
    // Where wchar_t holds a whole code point, U+1F600 is 0x1F600, but UTF-16 writes it starting
    // with D83D, which is below E000. Shifting E000 to FFFF up by 0x110000 (E000 becomes 0x11E000)
    // restores that order. Where wchar_t is a UTF-16 unit, surrogates already sort below E000, and
    // the shift keeps that order.
    return value >= 0xE000 && value <= 0xFFFF ? value + 0x110000 : value;
}

}  // namespace

bool CAttributeNamed::Utf16Less::operator()(const CString& a, const CString& b) const
{
    return std::lexicographical_compare(a.GetString(), a.GetString() + a.GetLength(), b.GetString(),
                                        b.GetString() + b.GetLength(),
                                        [](wchar_t x, wchar_t y) { return Utf16Rank(x) < Utf16Rank(y); });
}

void CAttributeNamed::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CAttribute::Serialize(ar);
        if (ar.IsLoading())
            ReadEntries(ar);
        else if (IsSaveFormat4000OrLater())
            WriteEntries(ar);
    });
}

void CAttributeNamed::ReadEntries(CArchive& ar)
{
    // The schema of CAttributeNamed recorded in the file being read decides whether the second
    // word follows the entries.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CAttributeNamed));
    ar.ReadString(m_name);
    for (;;) {
        CString key;
        ar.ReadString(key);
        if (key.IsEmpty())
            break;
        CTypedValue value;
        ar >> value;
        // A key that appears more than once in the file keeps its last value.
        m_dictionary.insert_or_assign(key, std::move(value));
    }
    if (schema > 0)
        ar >> m_secondValue;
}

void CAttributeNamed::WriteEntries(CArchive& ar) const
{
    ar.WriteString(m_name);
    for (const auto& [key, value] : m_dictionary) {
        ar.WriteString(key);
        ar << value;
    }
    // The empty key ends the list that ReadEntries loops over.
    ar.WriteString(CString());
    if (GetSaveFormat() >= 7000)
        ar << m_secondValue;
}

void CAttributeNamed::Erase()
{
    MarkChanged();
    m_dictionary.clear();
    CEntity::Erase();
}

void CAttributeNamed::Transform(const orbisk::geometry::CTransform3d& transform)
{
    // The change is marked at most once, and not at all when no value holds geometry.
    bool marked = false;
    for (auto& [key, value] : m_dictionary) {
        if (!value.IsGeometric())
            continue;
        if (!marked) {
            MarkChanged();
            marked = true;
        }
        value.TransformBy(transform);
    }
}

CEntity* CAttributeNamed::CreateCopy() const
{
    return new CAttributeNamed(*this);
}

void CAttributeNamed::SwapContents(CEntity& other)
{
    CAttribute::SwapContents(other);
    // When the other entity is not a named dictionary, only the attribute part is exchanged, but
    // the notice is still posted.
    if (auto* dictionary = As<CAttributeNamed>(&other))
        std::swap(m_dictionary, dictionary->m_dictionary);
    CAttributeNamedNotification payload{0, this};
    orbisk::utils::CNotificationCenter::GetInstance().PostNotification(kAttributeNamedNotification,
                                                                       &payload);
}

int CAttributeNamed::CheckValidity(int level, CCheckedObjectMap* map)
{
    // This class adds no check of its own beyond the attribute's.
    return CheckAsClass(
        RUNTIME_CLASS(CAttributeNamed), map, [&] { return CAttribute::CheckValidity(level, map); },
        [] { return 0; });
}

bool CAttributeNamed::IsPersistent() const
{
    // For example, a dictionary named Dynamic_Attributes is not persistent at format 6000 but is
    // at 7000. Any other name is persistent at every format.
    return GetSaveFormat() >= 7000 ||
           orbisk::utils::CompareNoCase(std::wstring_view(m_name.GetString(), m_name.GetLength()),
                                        kDynamicAttributes) != 0;
}

CTypedValue CAttributeNamed::GetValue(const CString& key) const
{
    auto found = m_dictionary.find(key);
    return found == m_dictionary.end() ? CTypedValue() : found->second;
}

void CAttributeNamed::SetValue(const CString& key, const CTypedValue& value)
{
    MarkChanged();
    m_dictionary.insert_or_assign(key, value);
}

CTypedValue CAttributeNamed::RemoveValue(const CString& key)
{
    auto found = m_dictionary.find(key);
    // An absent key neither marks a change nor alters the map.
    if (found == m_dictionary.end())
        return CTypedValue();
    MarkChanged();
    CTypedValue removed = std::move(found->second);
    m_dictionary.erase(found);
    return removed;
}
