/*
 * Implements the style entity. Construction gives a new GUID; copying and Assign take the other's
 * GUID, text and style document. Renaming and swapping post a style notice through the parent when
 * it is a style manager. Reading fills the GUID, text and style record from the archive, and
 * writing is refused with an archive exception.
 */
#include "settings/ZphStyle.h"

#include "database/ArchiveSchema.h"
#include "platform/mfc/ArchiveException.h"
#include "settings/StyleRecord.h"
#include "settings/ZphStyleManager.h"

IMPLEMENT_SERIAL(CZphStyle, CEntity, VERSIONABLE_SCHEMA | 1)

CZphStyle::CZphStyle()
{
    orbisk::utils::CGuid guid;
    guid.Create();
    MarkChanged();
    m_guid = guid;
}

CZphStyle::CZphStyle(const CZphStyle& other) : CEntity(other), m_guid(other.m_guid), m_text(other.m_text)
{
    // The document is reset before it takes the other's content, the same order Assign uses.
    m_style.Reset();
    m_style.Assign(other.m_style);
}

CZphStyle::~CZphStyle() = default;

void CZphStyle::Assign(const CZphStyle& other)
{
    // Without this guard, Reset would clear the document that Assign is about to copy from,
    // leaving this style with a reset document.
    if (this == &other)
        return;
    m_guid = other.m_guid;
    m_text = other.m_text;
    m_style.Reset();
    m_style.Assign(other.m_style);
}

CEntity* CZphStyle::CreateCopy() const
{
    return new CZphStyle(*this);
}

CZphStyleManager* CZphStyle::GetManager() const
{
    return As<CZphStyleManager>(GetParent());
}

void CZphStyle::SetName(const std::wstring& name)
{
    // An unchanged name returns before the change mark, so renaming to the same name posts
    // nothing.
    if (name == m_style.GetName())
        return;
    MarkChanged();
    m_style.SetName(name);
    // A style with no parent, or whose parent is not a style manager, is renamed without a notice.
    if (CZphStyleManager* manager = GetManager())
        manager->PostStyleNotification(this, CStyleNotification::kChanged);
}

void CZphStyle::SwapContents(CEntity& other)
{
    CEntity::SwapContents(other);
    auto* that = As<CZphStyle>(&other);
    // With an entity of another class, only the entity part is exchanged.
    if (!that)
        return;
    std::swap(m_guid, that->m_guid);
    std::swap(m_text, that->m_text);
    // The documents are exchanged through a copy of this one. Only this style is posted as the
    // payload, and only when its own parent is a manager.
    const orbisk::Style mine(m_style);
    m_style = that->m_style;
    that->m_style = mine;
    if (CZphStyleManager* manager = GetManager())
        manager->PostStyleNotification(this, CStyleNotification::kSwapped);
}

void CZphStyle::Serialize(CArchive& ar)
{
    SerializeGuarded(ar, [&] {
        CEntity::Serialize(ar);
        // The entity part has already gone through the archive when storing is refused.
        if (!ar.IsLoading()) {
            // Nothing in this program stores a style; the record is read only.
            AfxThrowArchiveException(CArchiveException::genericException);
        }
        GUID& guid = m_guid.value;
        // The GUID is read field by field: Data1, Data2 and Data3, then each byte of Data4.
        ar >> guid.Data1 >> guid.Data2 >> guid.Data3;
        for (unsigned char& byte : guid.Data4)
            ar >> byte;
        // The reset makes the record replace the whole document, not merge into it.
        m_style.Reset();
        CString text;
        ar >> text;
        m_text = text.GetString();
        ReadStyleRecord(ar, m_style);
    });
}

int CZphStyle::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CZphStyle), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] {
            // A name with at least one character passes with 0; an empty name adds a message and
            // gives 2.
            if (!m_style.GetName().empty())
                return 0;
            AppendValidityMessage("The name for %s is not valid.\n", DescribeEntity(this).GetString());
            return 2;
        });
}
