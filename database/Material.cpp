/*
 * Keeps a material's name, colour, optional texture and transparency, and reads and writes them in
 * binary archives up to schema 12 and in XML. Each setter returns early on no change, marks the
 * change, pushes tint and transparency into the texture through UpdateTextureColorize, then posts
 * a material notification through Announce. ReadRecord fills defaults for the fields an older
 * schema lacks and then fixes up type and colour. WriteRecord writes the newest layout in full.
 * Drawing goes ApplyToView, then ApplyTexturePlanes, then EndTexture, and each touches the texture
 * only while HasTextureImage holds.
 */
#include "database/Material.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "database/ArchiveReading.h"
#include "database/ArchiveSchema.h"
#include "database/AttributeContainer.h"
#include "database/Dib.h"
#include "database/EntityDisposal.h"
#include "database/IModelContext.h"
#include "database/IModelView.h"
#include "database/IRenderingOptions.h"
#include "database/MaterialManager.h"
#include "database/MaterialNotification.h"
#include "database/Texture.h"
#include "database/XmlValueHelpers.h"
#include "platform/mfc/Archive.h"
#include "support/ArchiveOperators.h"
#include "support/StringUtils.h"
#include "support/XMLInput.h"
#include "support/XMLNamespaces.h"
#include "support/XMLOutput.h"
#include "support/XMLSerializableClassInfo.h"

IMPLEMENT_SERIAL(CMaterial, CEntity, VERSIONABLE_SCHEMA | 12)

using orbisk::utils::CColor;

namespace {

// Transparencies closer than this are equal.
constexpr double kTransparencyTolerance = 0.001;

// True when the strings differ even ignoring case, so "Oak" and "OAK" count as the same second
// name.
bool DifferNoCase(const CString& a, const CString& b)
{
    return orbisk::utils::CompareNoCase(a.GetString(), b.GetString()) != 0;
}

orbisk::IXMLSerializableObject* CreateMaterialForXML()
{
    return new CMaterial;
}

// Registers the element "material" of the material namespace, with CreateMaterialForXML as its
// factory.
const orbisk::XMLSerializableClassInfo g_materialClassInfo("CMaterial", "material",
                                                           orbisk::kMaterialNamespace, 0, 0,
                                                           CreateMaterialForXML);

// Clamps an integer attribute into a byte: 300 becomes 255 and -4 becomes 0. When the attribute
// cannot be read, value is left as it was and false is returned.
bool ReadByteAttribute(orbisk::IXMLInput& input, const wchar_t* name, uint8_t& value)
{
    int32_t number = 0;
    if (!input.ReadAttribute(name, number))
        return false;
    value = static_cast<uint8_t>(std::clamp(number, 0, 255));
    return true;
}

}  // namespace

CMaterial::CMaterial() = default;

CMaterial::CMaterial(const CString& name, bool managed) : m_name(name), m_managed(managed) {}

CMaterial::CMaterial(const CMaterial& other)
    : CEntity(other),
      m_name(other.m_name),
      m_texture(other.m_texture),
      m_color(other.m_color),
      m_useTransparency(other.m_useTransparency),
      m_transparency(other.m_transparency),
      m_managed(other.m_managed),
      m_secondName(other.m_secondName),
      m_type(other.m_type),
      m_colorizeType(other.m_colorizeType),
      m_useCount(other.m_useCount)
{}

void CMaterial::Serialize(CArchive& ar)
{
    SerializeGuarded(
        ar,
        [&] {
            // The entity record comes first in both directions, so ReadRecord and WriteRecord both
            // start at the same place in the stream.
            CEntity::Serialize(ar);
            if (ar.IsLoading())
                ReadRecord(ar);
            else
                WriteRecord(ar);
        },
        // A material read in place keeps no texture of the failed record.
        [&] { m_texture.Reset(); });
}

void CMaterial::ReadRecord(CArchive& ar)
{
    // The schema the archive was written with, not the 12 this class writes; every branch below
    // tests it.
    const int32_t schema = GetClassVersion(RUNTIME_CLASS(CMaterial));
    ar >> m_name;
    // Schemas before 3 stored a flag and an optional 32-bit value after the name; both are
    // consumed only to keep the stream in step.
    if (schema < 3) {
        bool hasValue = false;
        ar >> hasValue;
        if (hasValue) {
            int32_t ignored = 0;
            ar >> ignored;
        }
    }
    bool hasTexture = false;
    ar >> hasTexture;
    if (hasTexture)
        ReadTexture(ar, schema);
    // Only schemas 2, 3 and 4 carry the use count; for other schemas it keeps the value it already
    // had.
    if (schema >= 2 && schema <= 4)
        ar >> m_useCount;
    if (schema >= 6)
        ar >> m_managed;
    if (schema >= 7)
        ar >> m_color;
    if (schema >= 8)
        ar >> m_secondName;
    // Records without a type count as textured; the checks after the reads may still turn that
    // into plain colour.
    m_type = kTextured;
    if (schema >= 9)
        ar >> m_type;
    m_colorizeType = 0;
    if (schema >= 10)
        ar >> m_colorizeType;
    // Reset to 0 rather than the constructor's 0.5, so a record without transparency reads as
    // opaque.
    m_transparency = 0.0;
    if (schema >= 11)
        ar >> m_transparency;
    // Before schema 12 the switch is derived from the value: a stored 0.0005 gives false and 0.3
    // gives true.
    if (schema >= 12)
        ar >> m_useTransparency;
    else
        m_useTransparency = std::fabs(m_transparency) >= kTransparencyTolerance;

    // With no texture or no image the type drops to plain colour, so a record typed 2 without an
    // image reads as 0.
    if (!m_texture || !m_texture->GetImage())
        m_type = kPlainColor;
    // Runs after the type fix-up, so only a texture that has an image replaces the stored colour
    // with its average.
    if (m_texture && m_type == kTextured)
        SetColor(m_texture->GetAverageColor());
    if (IsNoColor(m_color))
        m_color = kDefaultReadColor;
    // Called last, once type, colour and transparency are final, so the texture gets the tint they
    // imply.
    UpdateTextureColorize();
}

void CMaterial::ReadTexture(CArchive& ar, int32_t schema)
{
    // From schema 4 the texture record is inline: a texture already held is reused and read over,
    // and its parent is reset.
    if (schema >= 4) {
        if (!m_texture)
            m_texture.Reset(new CTexture);
        m_texture->SetParent(this);
        m_texture->Serialize(ar);
        return;
    }
    // Older schemas store an object reference, and madeHere tells whether this read created the
    // object.
    bool madeHere = false;
    CTexture* texture = ReadReference<CTexture>(ar, madeHere);
    if (!texture)
        return;
    // A texture belongs to one material: a reference back to one read before would share it.
    if (!madeHere)
        AfxThrowArchiveException(CArchiveException::genericException);
    m_texture.Reset(texture);
    m_texture->SetParent(this);
}

// Writes every field in schema-12 order, which is the order ReadRecord takes them in at that
// schema. The use count is not written.
void CMaterial::WriteRecord(CArchive& ar) const
{
    ar << m_name;
    ar << static_cast<bool>(m_texture);
    if (m_texture)
        m_texture->Serialize(ar);
    ar << m_managed << m_color << m_secondName << m_type << m_colorizeType << m_transparency
       << m_useTransparency;
}

void CMaterial::Erase()
{
    m_texture.Erase();
    CEntity::Erase();
}

CEntity* CMaterial::CreateCopy() const
{
    return new CMaterial(*this);
}

// The static_cast requires other to be a CMaterial. Both difference flags are computed before
// anything is swapped, because afterwards the two sides hold each other's values. Textures count
// as unchanged when the pointers match or IsSameAs finds them alike.
void CMaterial::SwapContents(CEntity& other)
{
    auto& that = static_cast<CMaterial&>(other);
    CEntity::SwapContents(other);
    std::swap(m_name, that.m_name);
    const bool texturesDiffer = m_texture.Get() != that.m_texture.Get() &&
                                !(m_texture && that.m_texture && m_texture->IsSameAs(*that.m_texture.Get()));
    const bool settingsDiffer = m_color != that.m_color || DifferNoCase(m_secondName, that.m_secondName) ||
                                m_type != that.m_type || m_colorizeType != that.m_colorizeType ||
                                std::fabs(m_transparency - that.m_transparency) >= kTransparencyTolerance ||
                                m_useTransparency != that.m_useTransparency;
    m_texture.Swap(that.m_texture);
    std::swap(m_managed, that.m_managed);
    std::swap(m_color, that.m_color);
    // Second names that are equal apart from case are not swapped, so each side keeps its own
    // spelling.
    if (DifferNoCase(m_secondName, that.m_secondName))
        std::swap(m_secondName, that.m_secondName);
    std::swap(m_type, that.m_type);
    std::swap(m_colorizeType, that.m_colorizeType);
    // Transparencies within 0.001 of each other stay in place: 0.5 and 0.5004 are not swapped.
    if (std::fabs(m_transparency - that.m_transparency) >= kTransparencyTolerance)
        std::swap(m_transparency, that.m_transparency);
    std::swap(m_useTransparency, that.m_useTransparency);
    std::swap(m_useCount, that.m_useCount);
    // Only this side is tinted again, and only when it ends up with a texture and the texture or a
    // setting differed.
    if ((texturesDiffer || settingsDiffer) && m_texture)
        ApplyColorizeToTexture();
    Announce(kMaterialSwapped);
}

int CMaterial::CheckValidity(int level, CCheckedObjectMap* map)
{
    return CheckAsClass(
        RUNTIME_CLASS(CMaterial), map, [&] { return CEntity::CheckValidity(level, map); },
        [&] { return CheckOwnValidity(level, map); });
}

// A texture of the wrong class returns 3 at once, and a texture result above 1 is returned as it
// is. An empty name, a type outside 0 to 2 or a colorize type other than 0 or 1 gives 2. A
// transparency out of range is reset to 0 when ShouldFix allows it, and otherwise raises the
// result to at least 1.
int CMaterial::CheckOwnValidity(int level, CCheckedObjectMap* map)
{
    int result = 0;
    if (level != kValidityCheckIgnoringIds && m_texture) {
        if (!m_texture->IsKindOf(RUNTIME_CLASS(CTexture))) {
            AppendValidityMessage("The texture for %s is not valid\n", DescribeEntity(this).GetString());
            RecordValidity(m_texture.Get(), 3, map);
            return 3;
        }
        const int textureResult = m_texture->CheckValidity(level, map);
        if (textureResult > 1)
            return textureResult;
        result = textureResult;
    }
    if (m_name.IsEmpty()) {
        AppendValidityMessage("The name for %s is not valid\n", DescribeEntity(this).GetString());
        result = 2;
    }
    // The accepted range is -0.001 to 1.001. NaN and infinities fail isfinite.
    if (!std::isfinite(m_transparency) || m_transparency < -kTransparencyTolerance ||
        m_transparency > 1.0 + kTransparencyTolerance) {
        AppendValidityMessage("The transparency value for %s is not valid", DescribeEntity(this).GetString());
        if (ShouldFix(level)) {
            MarkChanged();
            m_transparency = 0.0;
        } else {
            result = std::max(result, 1);
        }
    }
    // The colorize type is checked only when the type itself is in range.
    if (m_type < kPlainColor || m_type > kColorizedTexture) {
        AppendValidityMessage("The type for %s is not valid", DescribeEntity(this).GetString());
        result = 2;
    } else if (m_colorizeType != 0 && m_colorizeType != 1) {
        AppendValidityMessage("The colorize type for %s is not valid\n", DescribeEntity(this).GetString());
        result = 2;
    }
    return result;
}

CString CMaterial::GetName() const
{
    if (m_name.IsEmpty() || m_name.GetAt(0) != L'*')
        return m_name;
    return CString(kMaterialDisplayPrefix) + CString(m_name.GetString() + 1);
}

void CMaterial::SetName(const CString& name)
{
    if (name == m_name)
        return;
    MarkChanged();
    m_name = name;
    Announce(kMaterialChanged);
}

void CMaterial::SetSecondName(const CString& name)
{
    if (!DifferNoCase(name, m_secondName))
        return;
    MarkChanged();
    m_secondName = name;
}

void CMaterial::SetManaged(bool managed)
{
    if (managed == m_managed)
        return;
    MarkChanged();
    m_managed = managed;
}

bool CMaterial::IsManaged() const
{
    if (!m_managed)
        return false;
    const auto* manager = As<CMaterialManager>(GetParent());
    return manager && manager->Contains(this);
}

void CMaterial::SetTexture(CTexture* texture)
{
    // Handing back the held pointer does nothing, so the texture is never erased from under
    // itself.
    if (texture == m_texture.Get())
        return;
    MarkChanged();
    // The texture held before goes as erased: an open operation keeps it.
    m_texture.Erase();
    m_texture.Reset(texture);
    // A null texture is accepted and leaves the material without one.
    if (m_texture)
        m_texture->SetParent(this);
    UpdateTextureColorize();
    Announce(kMaterialChanged);
}

void CMaterial::DeleteTexture()
{
    m_texture.Reset();
}

void CMaterial::SetColor(CColor color)
{
    if (color == m_color)
        return;
    MarkChanged();
    m_color = color;
    UpdateTextureColorize();
    Announce(kMaterialChanged);
}

void CMaterial::SetUseTransparency(bool use)
{
    if (use == m_useTransparency)
        return;
    MarkChanged();
    m_useTransparency = use;
    UpdateTextureColorize();
    Announce(kMaterialChanged);
}

void CMaterial::SetTransparency(double transparency)
{
    if (std::fabs(transparency - m_transparency) < kTransparencyTolerance)
        return;
    MarkChanged();
    m_transparency = transparency;
    UpdateTextureColorize();
    Announce(kMaterialChanged);
}

void CMaterial::SetType(int32_t type)
{
    if (type == m_type)
        return;
    MarkChanged();
    m_type = type;
    // With a texture, type 0 frees it through DeleteTexture. Types 1 and 2 tint again through
    // ApplyColorizeToTexture, bypassing the skip in UpdateTextureColorize, so going from 2 to 1
    // hands the texture a default colour as its tint.
    if (m_texture) {
        if (type == kPlainColor)
            DeleteTexture();
        else
            ApplyColorizeToTexture();
    }
    Announce(kMaterialChanged);
}

void CMaterial::SetColorizeType(int32_t colorizeType)
{
    if (colorizeType == m_colorizeType)
        return;
    MarkChanged();
    m_colorizeType = colorizeType;
    UpdateTextureColorize();
    Announce(kMaterialChanged);
}

void CMaterial::AddUse(bool notify)
{
    MarkChanged();
    ++m_useCount;
    if (notify)
        Announce(kMaterialUseCountChanged);
}

void CMaterial::RemoveUse(bool notify)
{
    MarkChanged();
    if (m_useCount > 0)
        --m_useCount;
    if (notify)
        Announce(kMaterialUseCountChanged);
}

void CMaterial::ClearUseCount()
{
    MarkChanged();
    m_useCount = 0;
}

bool CMaterial::IsPlainColor() const
{
    return m_type == kPlainColor || !HasTextureImage();
}

bool CMaterial::HasTextureImage() const
{
    // Type 1 or 2 with a texture that has an image. Every use of m_texture below that needs an
    // image checks this first.
    return (m_type == kTextured || m_type == kColorizedTexture) && m_texture && m_texture->GetImage();
}

int CMaterial::ApplyToView(IModelView* view)
{
    if (!view)
        return 0;
    if (HasTextureImage() && !view->IsFaded()) {
        // These defaults hold when the view has no model or the model has no rendering options:
        // mipmaps on, transparency on, no X-ray, full opacity.
        bool mipmap = true;
        bool transparencyEnabled = true;
        bool xRay = false;
        double xRayOpacity = 1.0;
        if (const IModelContext* model = view->GetModelContext()) {
            mipmap = model->AreMipmapsEnabled();
            if (const IRenderingOptions* options = model->GetRenderingOptions()) {
                transparencyEnabled = options->GetTransparencyEnabled();
                xRay = options->GetXRay();
                xRayOpacity = options->GetXRayOpacity();
            }
        }
        return m_texture->BindGLTexture(mipmap, transparencyEnabled, xRay, xRayOpacity) ? 1 : 0;
    }
    // A default-constructed CColor counts as no colour: nothing is set and the answer is 0.
    if (m_color == CColor())
        return 0;
    CColor color = m_color;
    if (m_useTransparency)
        color.alpha = orbisk::utils::UnitToByte(1.0 - m_transparency);
    view->SetColor(color);
    return 1;
}

int CMaterial::ApplyTexturePlanes(const orbisk::geometry::CPlane3d& sPlane,
                                  const orbisk::geometry::CPlane3d& tPlane)
{
    if (!HasTextureImage())
        return 0;
    m_texture->BeginTexGen(sPlane, tPlane);
    return 1;
}

void CMaterial::EndTexture()
{
    if (HasTextureImage())
        m_texture->EndTexture();
}

bool CMaterial::HasImage(const CDib* image) const
{
    return m_texture ? m_texture->GetImage() == image : image == nullptr;
}

CColor CMaterial::GetDisplayColor() const
{
    return HasTextureImage() ? m_texture->GetAverageColor() : m_color;
}

bool CMaterial::IsTextureOpaque() const
{
    return !HasTextureImage() || m_texture->GetImage()->IsOpaque();
}

bool CMaterial::IsOpaque() const
{
    // Transparency counts only while it is switched on and at least 0.001 in size. Past that, the
    // texture pixels decide, or else the colour's alpha must be 255.
    if (m_useTransparency && std::fabs(m_transparency) >= kTransparencyTolerance)
        return false;
    if (HasTextureImage())
        return m_texture->GetImage()->HasOpaquePixels();
    return m_color.alpha == 255;
}

bool CMaterial::HasTransparentPart() const
{
    // Within 0.001 of 1 counts as fully transparent: 0.9995 does and 0.99 does not.
    if (m_useTransparency && std::fabs(m_transparency - 1.0) < kTransparencyTolerance)
        return true;
    if (HasTextureImage())
        return m_texture->GetImage()->HasTransparentPixels();
    return m_color.alpha == 0;
}

bool CMaterial::IsTransparent() const
{
    // Any non-opaque texture image makes the material transparent. A switched-on transparency
    // counts only from 0.001 upward.
    return !IsTextureOpaque() || (m_useTransparency && m_transparency >= kTransparencyTolerance);
}

void CMaterial::UpdateTextureColorize()
{
    // Does nothing without a texture, or when neither the tint (type 2) nor transparency is in
    // use.
    if (!m_texture || (m_type != kColorizedTexture && !m_useTransparency))
        return;
    ApplyColorizeToTexture();
}

void CMaterial::ApplyColorizeToTexture()
{
    // Types other than 2 pass a default CColor as the tint. Colorize type 0 turns the second
    // argument on. The transparency is passed only while switched on, and 0.0 otherwise.
    const CColor tint = m_type == kColorizedTexture ? m_color : CColor();
    m_texture->SetColorize(tint, m_colorizeType == 0, m_useTransparency ? m_transparency : 0.0);
}

const orbisk::XMLSerializableClassInfo& CMaterial::ClassInfo()
{
    return g_materialClassInfo;
}

bool CMaterial::WriteXML(orbisk::IXMLOutput& output)
{
    // Colour channels, type and colorize type are written as int; the transparency and its switch
    // keep their own types. The texture is nested as an object with an empty name.
    output.WriteAttribute(L"name", orbisk::XMLEscapedText{m_name.GetString()});
    output.WriteAttribute(L"type", static_cast<int>(m_type));
    output.WriteAttribute(L"colorRed", static_cast<int>(m_color.red));
    output.WriteAttribute(L"colorGreen", static_cast<int>(m_color.green));
    output.WriteAttribute(L"colorBlue", static_cast<int>(m_color.blue));
    output.WriteAttribute(L"colorizeType", static_cast<int>(m_colorizeType));
    output.WriteAttribute(L"trans", m_transparency);
    output.WriteAttribute(L"useTrans", m_useTransparency);
    output.WriteAttribute(L"hasTexture", m_texture ? 1 : 0);
    if (m_texture)
        output.WriteObject(m_texture.Get(), L"");
    const CAttributeContainer* attributes = GetAttributeContainer();
    if (attributes && attributes->GetCount() > 0)
        WriteAttributeDictionariesXML(output, attributes);
    return true;
}

bool CMaterial::ReadXML(orbisk::IXMLInput& input)
{
    bool complete = true;
    // The name is read only through the settings interface. Without that interface or the
    // attribute, the name stays as it was and the read counts as incomplete.
    IXMLSettingsInput* settings = AsSettingsInput(input);
    std::wstring name;
    if (settings && settings->ReadAttribute(L"name", name))
        m_name = CString(UnescapeXMLText(name).c_str());
    else
        complete = false;
    complete &= input.ReadAttribute(L"type", m_type);
    // Starts from the current colour, so a channel that cannot be read keeps its old value. Alpha
    // is forced to 255 because WriteXML does not store it.
    CColor color = m_color;
    complete &= ReadByteAttribute(input, L"colorRed", color.red);
    complete &= ReadByteAttribute(input, L"colorGreen", color.green);
    complete &= ReadByteAttribute(input, L"colorBlue", color.blue);
    color.alpha = 255;
    m_color = color;
    complete &= input.ReadAttribute(L"colorizeType", m_colorizeType);
    complete &= input.ReadAttribute(L"trans", m_transparency);
    // useTrans is read as an integer, and any nonzero value means true.
    int32_t flag = 0;
    if (input.ReadAttribute(L"useTrans", flag))
        m_useTransparency = flag != 0;
    else
        complete = false;
    int32_t hasTexture = 0;
    complete &= input.ReadAttribute(L"hasTexture", hasTexture);
    // A flag of 0 drops any texture held: it is erased, released, the colorize state is updated
    // and the change is announced.
    if (hasTexture != 0) {
        complete &= ReadTextureXML(input);
    } else if (m_texture) {
        m_texture.Erase();
        m_texture.Reset();
        UpdateTextureColorize();
        Announce(kMaterialChanged);
    }
    // The dictionaries read replace the material's own: the container is emptied in place,
    // since the entity keeps pointing at it.
    if (CAttributeContainer* attributes = GetAttributeContainer())
        attributes->ReleaseAll();
    // Dictionaries are read even when earlier attributes failed; their result only lowers
    // complete.
    complete &= ReadAttributeDictionariesXML(input, *this);
    return complete;
}

// Owns whatever ReadObject made. An object that is not a CTexture is deleted and the read fails. A
// texture goes through SetTexture, which erases the old one, takes the new one as a child and
// announces the change.
bool CMaterial::ReadTextureXML(orbisk::IXMLInput& input)
{
    orbisk::IXMLSerializableObject* object = nullptr;
    if (!input.ReadObject(object))
        return false;
    auto* texture = dynamic_cast<CTexture*>(object);
    if (!texture) {
        delete object;
        return false;
    }
    SetTexture(texture);
    return true;
}

CString CMaterial::StripTrailingDigits(const CString& text)
{
    int length = text.GetLength();
    // Scans back from the end: "Brick12" gives "Brick", "12" gives an empty string, and "B2b" is
    // unchanged.
    while (length > 0 && text.GetAt(length - 1) >= L'0' && text.GetAt(length - 1) <= L'9')
        --length;
    return CString(text.GetString(), length);
}

void CMaterial::Announce(int32_t code)
{
    // Every notification this class sends goes through here and carries the material itself.
    PostMaterialNotification(this, code);
}
