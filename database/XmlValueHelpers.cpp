/*
 * Converts typed attribute values and named attribute dictionaries to and from XML elements in a
 * types namespace, and builds the namespace-rewriting map used when reading. Writing runs from
 * WriteAttributeDictionariesXML through WriteAttributeDictionaryXML for each persistent dictionary
 * to WriteTypedValueXML for each entry, and reading mirrors that path, adding each dictionary read
 * to an entity. Names, keys and string values are escaped on write, and on read only &lt; and &gt;
 * are turned back. The conversion map is built lazily into a file-level pointer and lives until
 * ReleaseZephyronNamespaceMap.
 */
#include "database/XmlValueHelpers.h"

#include <memory>

#include "database/AttributeContainer.h"
#include "database/AttributeNamed.h"
#include "database/Entity.h"
#include "geometry/Point3d.h"
#include "geometry/Transform3d.h"
#include "geometry/UnitVector3d.h"
#include "support/StringUtils.h"
#include "support/TypedValue.h"
#include "support/XMLNamespaces.h"
#include "support/XMLOutput.h"
#include "support/XMLValueElements.h"

using orbisk::IXMLInput;
using orbisk::IXMLOutput;
using orbisk::utils::CTypedValue;
namespace geometry = orbisk::geometry;
namespace utils = orbisk::utils;

namespace {

const std::wstring& TypesNamespace()
{
    // Converted once, on the first call, and then reused by every element name built here.
    static const std::wstring uri = utils::WideFromUtf8(orbisk::kTypesNamespace);
    return uri;
}

std::wstring TypesName(const char* localName)
{
    // The result is the namespace URI, a colon, then the local name; for "Attribute" it is the URI
    // followed by ":Attribute".
    return WStringPlusAscii(TypesNamespace(), ":") + utils::WideFromUtf8(localName);
}

// Created by GetNamespaceConversionMap and destroyed by ReleaseZephyronNamespaceMap, so a map
// reference obtained before a release must not be used after it.
std::unique_ptr<ZephyronNamespaceConversionMap> conversionMap;

}  // namespace

IXMLSettingsInput* AsSettingsInput(IXMLInput& input)
{
    // Null when the input does not also implement the settings interface;
    // ReadAttributeDictionaryXML then reads nothing.
    return dynamic_cast<IXMLSettingsInput*>(&input);
}

std::wstring UnescapeXMLText(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    // Only the two entities below are recognised and any other is copied as is; adding 3 plus the
    // loop's increment skips all four characters, so "a&lt;b" becomes "a<b".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 4, L"&lt;") == 0) {
            result += L'<';
            i += 3;
        } else if (text.compare(i, 4, L"&gt;") == 0) {
            result += L'>';
            i += 3;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::wstring WStringPlusAscii(const std::wstring& wide, const char* ascii)
{
    std::wstring result = wide;
    // Each byte is widened as unsigned, so bytes 0x80 to 0xFF become U+0080 to U+00FF rather than
    // negative values; a null pointer appends nothing.
    for (const char* c = ascii; c && *c; ++c)
        result += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return result;
}

void WriteTypedValueXML(IXMLOutput& output, const CTypedValue& value)
{
    const int32_t type = value.GetType();
    // The type code comes first so that ReadTypedValueXML can choose the reader from it before
    // touching the text.
    output.WriteAttribute(L"type", static_cast<int>(type));
    switch (type) {
        case utils::kTypeByte: output.WriteText(static_cast<unsigned char>(value.GetByte())); break;
        case utils::kTypeShort: {
            int16_t v = 0;
            // If the value does not yield a short, the 0 set above is written.
            value.TryGetShort(v);
            output.WriteText(static_cast<short>(v));
            break;
        }
        case utils::kTypeInt: output.WriteText(static_cast<long>(value.GetInt())); break;
        case utils::kTypeFloat: output.WriteText(value.GetFloat()); break;
        case utils::kTypeDouble:
        case 12:
        case 13:
        case 14:
        case 15:
        // These type codes share the double's text form here and in ReadTypedValueXML.
        case 16: output.WriteText(value.GetDouble()); break;
        case utils::kTypeBool: output.WriteText(value.GetBool()); break;
        case utils::kTypeColor: {
            utils::CColor color;
            value.TryGetColor(color);
            output.WriteText(static_cast<unsigned long>(color.GetPacked()));
            break;
        }
        case utils::kTypeTime: {
            int64_t seconds = 0;
            value.TryGetTime(seconds);
            // The form keeps 32 bits only: the low word, read back sign-extended.
            output.WriteText(static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(seconds))));
            break;
        }
        case utils::kTypeString:
            output.WriteText(orbisk::XMLEscapedText{value.GetString().GetString()});
            break;
        case utils::kTypePoint:
        case utils::kTypeVector:
        case utils::kTypeUnitVector: {
            double x = 0, y = 0, z = 0;
            // The three kinds differ only in where the coordinates come from and in the element
            // name, which must match the name ReadTypedValueXML reads for the same type.
            if (type == utils::kTypePoint) {
                geometry::CPoint3d p;
                value.TryGetPoint(p);
                x = p.x, y = p.y, z = p.z;
            } else if (type == utils::kTypeVector) {
                geometry::CVector3d v;
                value.TryGetVector(v);
                x = v.x, y = v.y, z = v.z;
            } else {
                geometry::CUnitVector3d v;
                value.TryGetUnitVector(v);
                x = v.x, y = v.y, z = v.z;
            }
            const wchar_t* name = type == utils::kTypePoint    ? L"point"
                                  : type == utils::kTypeVector ? L"vector"
                                                               : L"unitVector";
            orbisk::WritePoint3dXML(output, name, x, y, z);
            break;
        }
        case utils::kTypeTransform: {
            geometry::CTransform3d transform;
            value.TryGetTransform(transform);
            orbisk::WriteTransformXML(output, L"transform", transform);
            break;
        }
        // Any other type gets only its type attribute; reading it back leaves the value untouched.
        default: break;
    }
}

bool ReadTypedValueXML(IXMLInput& input, CTypedValue& value)
{
    int32_t type = 0;
    // A missing type attribute is not an error: the value stays as it was and true is returned, as
    // it is when a payload fails to read.
    if (!input.ReadAttribute(L"type", type))
        return true;
    switch (type) {
        case utils::kTypeByte: {
            uint8_t v = 0;
            // In every scalar case a failed read leaves the value unchanged.
            if (input.ReadByte(v))
                value.SetByte(v);
            break;
        }
        case utils::kTypeShort: {
            int16_t v = 0;
            if (input.ReadShort(v))
                value.SetShort(v);
            break;
        }
        case utils::kTypeInt: {
            int32_t v = 0;
            if (input.ReadInt(v))
                value.SetInt(v);
            break;
        }
        case utils::kTypeFloat: {
            float v = 0;
            if (input.ReadFloat(v))
                value.SetFloat(v);
            break;
        }
        case utils::kTypeDouble:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: {
            double v = 0;
            if (input.ReadDouble(v))
                value.SetDouble(v);
            break;
        }
        case utils::kTypeBool: {
            bool v = false;
            if (input.ReadBool(v))
                value.SetBool(v);
            break;
        }
        case utils::kTypeColor: {
            // Written as the unsigned 32-bit word; read as the same bits.
            int64_t v = 0;
            if (input.ReadInt64(v))
                value.SetColor(utils::CColor(static_cast<uint32_t>(v)));
            break;
        }
        case utils::kTypeTime: {
            int32_t v = 0;
            if (input.ReadInt(v))
                value.SetTime(static_cast<int64_t>(v));
            break;
        }
        case utils::kTypeString: {
            std::wstring text;
            if (input.ReadText(text))
                value.SetString(CString(UnescapeXMLText(text).c_str()));
            break;
        }
        case utils::kTypePoint: {
            // The reader's result is not checked, so the value is always set, from these starting
            // coordinates wherever the reader leaves them.
            geometry::CPoint3d p(0, 0, 0);
            orbisk::ReadPoint3dXML(input, L"point", p);
            value.SetPoint(p);
            break;
        }
        case utils::kTypeVector: {
            geometry::CVector3d v(0, 0, 0);
            orbisk::ReadVector3dXML(input, L"vector", v);
            value.SetVector(v);
            break;
        }
        case utils::kTypeUnitVector: {
            // The starting value is +Z rather than zero, so the fallback is still a unit vector.
            geometry::CUnitVector3d v(0, 0, 1);
            orbisk::ReadUnitVector3dXML(input, L"unitVector", v);
            value.SetUnitVector(v);
            break;
        }
        case utils::kTypeTransform: {
            geometry::CTransform3d t;
            orbisk::ReadTransformXML(input, L"transform", t);
            value.SetTransform(t);
            break;
        }
        default: break;
    }
    return true;
}

bool WriteAttributeDictionaryXML(IXMLOutput& output, const CAttributeNamed& dictionary)
{
    const std::wstring element = TypesName("AttributeDictionary");
    // On failure nothing is written and false is returned, which keeps this dictionary out of the
    // caller's count.
    if (!output.BeginElement(element))
        return false;
    output.WriteAttribute(L"name", orbisk::XMLEscapedText{dictionary.GetName().GetString()});
    // This is the dictionary's full size; the reader stops at the first missing entry, so a
    // skipped entry below only shortens what is read back.
    output.WriteAttribute(L"count", static_cast<int>(dictionary.GetDictionary().size()));
    const std::wstring entry = TypesName("Attribute");
    for (const auto& [key, value] : dictionary.GetDictionary()) {
        if (!output.BeginElement(entry))
            continue;
        output.WriteAttribute(L"key", orbisk::XMLEscapedText{key.GetString()});
        WriteTypedValueXML(output, value);
        output.EndElement(entry);
    }
    output.EndElement(element);
    return true;
}

bool WriteAttributeDictionariesXML(IXMLOutput& output, const CAttributeContainer* container)
{
    const std::wstring element = TypesName("AttributeDictionaries");
    if (!output.BeginElement(element))
        return false;
    int written = 0;
    // A null container gives an empty wrapper whose count is 0.
    for (int i = 0; container && i < container->GetCount(); ++i) {
        const auto* dictionary = As<CAttributeNamed>(container->GetAt(i));
        // Items that are not dictionaries, and dictionaries that are not persistent, are skipped
        // and not counted.
        if (!dictionary || !dictionary->IsPersistent())
            continue;
        if (WriteAttributeDictionaryXML(output, *dictionary))
            ++written;
    }
    // Written after the loop, since only then is the number actually written known.
    output.WriteAttribute(L"count", written);
    output.EndElement(element);
    return true;
}

CAttributeNamed* ReadAttributeDictionaryXML(IXMLInput& input)
{
    IXMLSettingsInput* settingsInput = AsSettingsInput(input);
    // Returns null without entering anything when the input lacks the settings interface or the
    // next element is not a dictionary.
    if (!settingsInput || !input.EnterElement(TypesName("AttributeDictionary")))
        return nullptr;
    std::wstring name;
    int32_t count = 0;
    settingsInput->ReadAttribute(L"name", name);
    input.ReadAttribute(L"count", count);
    // Held by unique_ptr until the end, so an exception from a nested read frees it; release hands
    // it to the caller.
    auto dictionary = std::make_unique<CAttributeNamed>(CString(UnescapeXMLText(name).c_str()));
    const std::wstring entry = TypesName("Attribute");
    // The entries are walked one element at a time, so a hostile count costs nothing.
    for (int32_t i = 0; i < count; ++i) {
        if (!input.EnterElement(entry))
            break;
        std::wstring key;
        settingsInput->ReadAttribute(L"key", key);
        CTypedValue value;
        ReadTypedValueXML(input, value);
        // The entry is stored under its un-escaped key even when its value read nothing, leaving a
        // default-constructed value.
        dictionary->SetValue(CString(UnescapeXMLText(key).c_str()), value);
        // Each entered entry is left before the next one, so the input stays at sibling level.
        input.LeaveElement();
    }
    input.LeaveElement();
    return dictionary.release();
}

bool ReadAttributeDictionariesXML(IXMLInput& input, CEntity& owner)
{
    // A missing wrapper is not an error: true is returned and nothing is added.
    if (!input.EnterElement(TypesName("AttributeDictionaries")))
        return true;
    int32_t count = 0;
    // Without a count attribute no dictionary is read, the wrapper is still left, and false is
    // returned.
    const bool result = input.ReadAttribute(L"count", count);
    for (int32_t i = 0; result && i < count; ++i) {
        CAttributeNamed* dictionary = ReadAttributeDictionaryXML(input);
        // Reading stops at the first dictionary that fails; those already added stay on the
        // entity.
        if (!dictionary)
            break;
        // The pointer released by ReadAttributeDictionaryXML is passed on here, and nothing in
        // this function frees it.
        owner.AddAttributeDictionary(dictionary);
    }
    input.LeaveElement();
    return result;
}

ZephyronNamespaceConversionMap::ZephyronNamespaceConversionMap()
    : m_map(orbisk::GetOrbiskNamespaceConversionMap().GetMap())
{
    const auto uri = [](const char* host, const char* path) {
        return utils::WideFromUtf8(host) + utils::WideFromUtf8(path);
    };
    using orbisk::kCurrentSchemaHost;
    using orbisk::kFormerProductHost;
    using orbisk::kMakerHost;
    const char* const kinds[] = {"material", "npr", "style", "wmlist"};
    for (const char* kind : kinds) {
        const std::string path = std::string("/schemas/zephyron/1.0/") + kind;
        const std::wstring current = uri(kCurrentSchemaHost, path.c_str());
        // Both older URIs map to the current one; for "style" the maker host's
        // "/schemas/orbisk/style", which has no version, maps to the current host's
        // "/schemas/zephyron/1.0/style".
        m_map[uri(kFormerProductHost, path.c_str())] = current;
        m_map[uri(kMakerHost, (std::string("/schemas/orbisk/") + kind).c_str())] = current;
        // The current URI maps to itself, so a document already using it passes through unchanged.
        m_map[current] = current;
    }
    const std::wstring metadata = uri(kCurrentSchemaHost, "/schemas/zephyron/1.0/metadata");
    // Metadata and schema-instance URIs have no older forms and only map to themselves.
    m_map[metadata] = metadata;
    const std::wstring schemaInstance = utils::WideFromUtf8(orbisk::kXMLSchemaInstanceNamespace);
    m_map[schemaInstance] = schemaInstance;
}

const ZephyronNamespaceConversionMap::Map& GetNamespaceConversionMap()
{
    // Built on the first call and reused until a release; the next call after a release builds a
    // new map.
    if (!conversionMap)
        conversionMap = std::make_unique<ZephyronNamespaceConversionMap>();
    return conversionMap->GetMap();
}

void ReleaseZephyronNamespaceMap()
{
    conversionMap.reset();
    // Also releases the general namespace maps this map was copied from.
    orbisk::ReleaseXMLNamespaceMaps();
}
