/*
 * Builds an XML document in memory with the Xerces-C DOM and serialises it as UTF-8 to a stream, a
 * file or a returned text. Element and attribute names may be given as "namespaceURI:localName".
 * Resolve splits such a name at its last colon and finds or generates a prefix. Declarations live
 * in a stack of scopes that runs parallel to the stack of open elements. Output is written once,
 * by ReleaseXercesXMLOutput or by the destructor, whichever runs first. Each writer made by
 * CreateWriter calls XMLPlatformUtils::Initialize, and only ReleaseXercesXMLOutput calls the
 * matching Terminate.
 */
#include "support/XercesXMLOutput.h"

#include "platform/mfc/TextEncoding.h"
#include "support/StringUtils.h"
#include "support/SystemQueries.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace orbisk {

namespace {

namespace xml = XERCES_CPP_NAMESPACE;

// The initial capacity of the memory buffers; MemBufFormatTarget grows beyond it as needed.
constexpr XMLSize_t kInitialBufferSize = 1023;
// setAttributeNS requires every xmlns attribute to be in this namespace.
constexpr XMLCh kXmlnsNamespace[] = u"http://www.w3.org/2000/xmlns/";
constexpr XMLCh kUtf8[] = u"UTF-8";

// Xerces takes a null URI, not an empty one, for a name in no namespace.
const XMLCh* OrNull(const std::u16string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Objects from Xerces create calls are freed by release(), not delete; this deleter lets
// unique_ptr do that.
template <typename T>
struct XercesRelease {
    void operator()(T* object) const { object->release(); }
};
template <typename T>
using XercesPtr = std::unique_ptr<T, XercesRelease<T>>;

void TraceException(const xml::XMLException& exception)
{
    // The message is UTF-16, so it is transcoded before it goes into the narrow trace format.
    const xml::TranscodeToStr message(exception.getMessage(), "UTF-8");
    utils::DebugTrace("%s:%llu: %s\n", exception.getSrcFile(),
                      static_cast<unsigned long long>(exception.getSrcLine()),
                      reinterpret_cast<const char*>(message.str()));
}

// The element stack and the scope stack always have the same length and at least one entry, the
// root, which EndElement never pops.
class xerces_xml_output final : public IXMLOutput {
public:
    xerces_xml_output(xml::DOMDocument* document, std::ostream* stream, std::wstring targetFileName,
                      const std::wstring& namespaceURI, const std::wstring& prefix);
    ~xerces_xml_output() override;
    xerces_xml_output(const xerces_xml_output&) = delete;
    xerces_xml_output& operator=(const xerces_xml_output&) = delete;

    bool BeginElement(const std::wstring& name) override;
    void EndElement(const std::wstring& name) override;
    void WriteAttribute(const std::wstring& name, const std::wstring& value) override;
    void WriteText(const std::wstring& text) override;
    std::wstring DeclareNamespace(const std::wstring& namespaceURI, const std::wstring& prefix) override;
    std::wstring GetText() override;

    // Writes the document to the stream and the file, the first time it is called only;
    // true when it reached them.
    bool WriteOutput();

private:
    // The declarations made on one open element.
    struct NamespaceScope {
        std::map<std::wstring, std::wstring> prefixOfUri;
        std::map<std::wstring, std::wstring> uriOfPrefix;  // "" is the default namespace
    };
    struct ResolvedName {
        std::wstring qualifiedName;
        std::wstring namespaceURI;  // empty for none
    };

    ResolvedName Resolve(const std::wstring& name, bool attribute);
    std::optional<std::wstring> FindPrefix(const std::wstring& namespaceURI, bool attribute) const;
    const std::wstring* BoundNamespace(const std::wstring& prefix) const;
    std::wstring GeneratePrefix(const std::wstring& namespaceURI);
    bool Serialize(xml::XMLFormatTarget& target) const;
    bool WriteToStream();
    bool WriteToFile();
    xml::DOMElement* Current() const { return m_elements.back(); }

    // Owned by the writer and released in the destructor.
    xml::DOMDocument* m_document;
    std::vector<xml::DOMElement*> m_elements;  // the root first, the current element last
    std::ostream* m_stream;
    std::wstring m_targetFileName;
    std::vector<NamespaceScope> m_scopes;  // one per entry of m_elements
    // Only grows, so a generated prefix is not reused after its element closes.
    std::uint32_t m_generatedPrefixes = 0;
    // Set before the first write attempt, so a failed write is not retried and later calls return
    // true.
    bool m_outputWritten = false;
};

xerces_xml_output::xerces_xml_output(xml::DOMDocument* document, std::ostream* stream,
                                     std::wstring targetFileName, const std::wstring& namespaceURI,
                                     const std::wstring& prefix)
    : m_document(document), m_stream(stream), m_targetFileName(std::move(targetFileName))
{
    // The document made by CreateWriter already holds the root element.
    m_elements.push_back(m_document->getDocumentElement());
    m_scopes.emplace_back();
    // Declared on the root, so that unprefixed descendants are in it too.
    if (!namespaceURI.empty())
        DeclareNamespace(namespaceURI, prefix);
}

xerces_xml_output::~xerces_xml_output()
{
    // Writes unless ReleaseXercesXMLOutput already did; WriteOutput catches exceptions from
    // writing.
    WriteOutput();
    m_document->release();
}

const std::wstring* xerces_xml_output::BoundNamespace(const std::wstring& prefix) const
{
    // Searches from the innermost open element outward, so an inner declaration of a prefix hides
    // an outer one.
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const auto found = scope->uriOfPrefix.find(prefix);
        if (found != scope->uriOfPrefix.end())
            return &found->second;
    }
    return nullptr;
}

// The innermost prefix recorded for the URI that no inner declaration has bound to
// another URI since. Attributes need a non-empty one: the default namespace does not
// apply to them.
std::optional<std::wstring> xerces_xml_output::FindPrefix(const std::wstring& namespaceURI,
                                                          bool attribute) const
{
    for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
        const auto found = scope->prefixOfUri.find(namespaceURI);
        if (found == scope->prefixOfUri.end())
            continue;
        const std::wstring& prefix = found->second;
        if (attribute && prefix.empty())
            continue;
        // Example: the root binds p to A and a child rebinds p to B. A lookup of A inside the
        // child finds p in the root's scope, but p now means B, so it is skipped and a new prefix
        // is made.
        const std::wstring* bound = BoundNamespace(prefix);
        if (bound && *bound == namespaceURI)
            return prefix;
    }
    return std::nullopt;
}

std::wstring xerces_xml_output::GeneratePrefix(const std::wstring& namespaceURI)
{
    std::wstring prefix;
    do {
        // Candidates are "n" followed by the counter's text; a candidate already bound in any open
        // scope is skipped.
        prefix = L"n" + XMLValueText(m_generatedPrefixes++);
    } while (BoundNamespace(prefix));
    // The declaration goes on the current element. For an element name that is the parent of the
    // element being created, so the prefix also serves later siblings; for an attribute it is the
    // element itself.
    return DeclareNamespace(namespaceURI, prefix);
}

xerces_xml_output::ResolvedName xerces_xml_output::Resolve(const std::wstring& name, bool attribute)
{
    // The split is at the last colon, so "urn:a:item" gives the URI "urn:a" and the local name
    // "item".
    const size_t colon = name.rfind(L':');
    if (colon == std::wstring::npos) {
        // A name without a colon takes the innermost default namespace when it is an element and
        // no namespace when it is an attribute.
        const std::wstring* defaultNamespace = attribute ? nullptr : BoundNamespace(L"");
        return {name, defaultNamespace ? *defaultNamespace : std::wstring()};
    }
    const std::wstring namespaceURI = name.substr(0, colon);
    const std::wstring localName = name.substr(colon + 1);
    // Declare nothing for a name that cannot be valid.
    if (localName.empty())
        return {name, {}};
    // "urn:a:" keeps the whole text as the name, in no namespace; ":item" gives "item", in no
    // namespace.
    if (namespaceURI.empty())
        return {localName, {}};
    std::optional<std::wstring> prefix = FindPrefix(namespaceURI, attribute);
    if (!prefix)
        prefix = GeneratePrefix(namespaceURI);
    // An empty prefix means the URI is the default namespace here, so the name stays unprefixed.
    return {prefix->empty() ? localName : *prefix + L":" + localName, namespaceURI};
}

bool xerces_xml_output::BeginElement(const std::wstring& name)
{
    const ResolvedName resolved = Resolve(name, false);
    const std::u16string namespaceURI = WideToValidUtf16(resolved.namespaceURI);
    xml::DOMElement* element = nullptr;
    // If Xerces rejects the name, the call returns false and leaves both stacks unchanged, so the
    // current element is still the parent.
    try {
        element =
            m_document->createElementNS(OrNull(namespaceURI), WideToValidUtf16(resolved.qualifiedName).c_str());
    } catch (const xml::DOMException&) {
        return false;
    }
    Current()->appendChild(element);
    m_elements.push_back(element);
    m_scopes.emplace_back();
    return true;
}

void xerces_xml_output::EndElement(const std::wstring&)
{
    // The name is not checked against the open element.
    if (m_elements.size() < 2)
        return;
    m_elements.pop_back();
    m_scopes.pop_back();
}

void xerces_xml_output::WriteAttribute(const std::wstring& name, const std::wstring& value)
{
    const ResolvedName resolved = Resolve(name, true);
    const std::u16string namespaceURI = WideToValidUtf16(resolved.namespaceURI);
    // A rejected attribute is dropped without a report; writing the same name again replaces the
    // value.
    try {
        Current()->setAttributeNS(OrNull(namespaceURI), WideToValidUtf16(resolved.qualifiedName).c_str(),
                                  WideToValidUtf16(value).c_str());
    } catch (const xml::DOMException&) {}
}

void xerces_xml_output::WriteText(const std::wstring& text)
{
    // Each call appends a separate text node, and the serialiser escapes markup characters.
    Current()->appendChild(m_document->createTextNode(WideToValidUtf16(text).c_str()));
}

std::wstring xerces_xml_output::DeclareNamespace(const std::wstring& namespaceURI, const std::wstring& prefix)
{
    // A prefix with an empty URI cannot be declared, nor can the reserved prefixes xml and xmlns.
    // These cases, and an attribute Xerces rejects, return an empty string, as a default-namespace
    // declaration does.
    if (namespaceURI.empty() && !prefix.empty())
        return {};
    if (prefix == L"xml" || prefix == L"xmlns")
        return {};
    const std::wstring attribute = prefix.empty() ? L"xmlns" : L"xmlns:" + prefix;
    try {
        Current()->setAttributeNS(kXmlnsNamespace, WideToValidUtf16(attribute).c_str(),
                                  WideToValidUtf16(namespaceURI).c_str());
    } catch (const xml::DOMException&) {
        return {};
    }
    // Recorded only after the attribute is set, and in the current element's scope.
    NamespaceScope& scope = m_scopes.back();
    scope.prefixOfUri[namespaceURI] = prefix;
    scope.uriOfPrefix[prefix] = namespaceURI;
    return prefix;
}

bool xerces_xml_output::Serialize(xml::XMLFormatTarget& target) const
{
    // "LS" asks for an implementation that offers the load-and-save serialiser.
    xml::DOMImplementation* implementation = xml::DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return false;
    XercesPtr<xml::DOMLSSerializer> serializer(implementation->createLSSerializer());
    xml::DOMConfiguration* config = serializer->getDomConfig();
    // Each feature is set only where the serialiser supports it, so an unsupported one keeps its
    // default instead of raising an error.
    for (const XMLCh* feature :
         {xml::XMLUni::fgDOMWRTDiscardDefaultContent, xml::XMLUni::fgDOMWRTFormatPrettyPrint})
        if (config->canSetParameter(feature, true))
            config->setParameter(feature, true);
    // Xerces's own pretty-printing puts a blank line between elements.
    if (config->canSetParameter(xml::XMLUni::fgDOMWRTXercesPrettyPrint, false))
        config->setParameter(xml::XMLUni::fgDOMWRTXercesPrettyPrint, false);
    XercesPtr<xml::DOMLSOutput> output(implementation->createLSOutput());
    output->setByteStream(&target);
    // The encoding declaration and the bytes are UTF-8 for every target.
    output->setEncoding(kUtf8);
    // XercesPtr releases the serialiser and the output on every return path.
    return serializer->write(m_document, output.get());
}

bool xerces_xml_output::WriteToStream()
{
    xml::MemBufFormatTarget target(kInitialBufferSize);
    if (!Serialize(target))
        return false;
    // Bytes reach the stream only after serialisation has succeeded into memory, so a failed
    // serialisation leaves the stream untouched.
    m_stream->write(reinterpret_cast<const char*>(target.getRawBuffer()),
                    static_cast<std::streamsize>(target.getLen()));
    m_stream->flush();
    return m_stream->good();
}

bool xerces_xml_output::WriteToFile()
{
    // The file name is passed in UTF-8.
    xml::LocalFileFormatTarget target(utils::ToUtf8(m_targetFileName).c_str());
    if (!Serialize(target))
        return false;
    target.flush();
    return true;
}

bool xerces_xml_output::WriteOutput()
{
    if (m_outputWritten)
        return true;
    m_outputWritten = true;
    try {
        // The file is tried even when the stream write fails, and a missing target counts as
        // written.
        const bool streamWritten = !m_stream || WriteToStream();
        const bool fileWritten = m_targetFileName.empty() || WriteToFile();
        return streamWritten && fileWritten;
    } catch (const xml::XMLException& exception) {
        TraceException(exception);
    } catch (...) {
        utils::DebugTrace("Error: Unable to write file\n");
    }
    return false;
}

std::wstring xerces_xml_output::GetText()
{
    // Serialises again on each call, independently of WriteOutput.
    xml::MemBufFormatTarget target(kInitialBufferSize);
    try {
        if (!Serialize(target))
            return {};
    } catch (const xml::XMLException& exception) {
        TraceException(exception);
        return {};
    }
    // getLen counts the bytes without the buffer's terminator.
    return utils::WideFromUtf8Bytes(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

IXMLOutput* CreateWriter(std::ostream* stream, std::wstring fileName, const std::wstring& rootName,
                         const std::wstring& namespaceURI, const std::wstring& prefix)
{
    try {
        // Called once per writer; ReleaseXercesXMLOutput balances each call with Terminate.
        xml::XMLPlatformUtils::Initialize();
    } catch (const xml::XMLException&) {
        return nullptr;
    }
    // The root gets a prefix only when both a prefix and a URI are given: root "doc", prefix "p"
    // and URI "urn:a" give "p:doc".
    const std::wstring rootQualifiedName =
        prefix.empty() || namespaceURI.empty() ? rootName : prefix + L":" + rootName;
    const std::u16string rootNamespace = WideToValidUtf16(namespaceURI);
    xml::DOMDocument* document = nullptr;
    try {
        if (xml::DOMImplementation* core = xml::DOMImplementationRegistry::getDOMImplementation(u"Core"))
            document =
                core->createDocument(OrNull(rootNamespace), WideToValidUtf16(rootQualifiedName).c_str(), nullptr);
    } catch (const xml::DOMException&) {}
    if (!document) {
        // Balances the Initialize above when no document could be made.
        xml::XMLPlatformUtils::Terminate();
        return nullptr;
    }
    // The constructor declares the URI on the root, as xmlns:p or, without a prefix, as xmlns.
    return new xerces_xml_output(document, stream, std::move(fileName), namespaceURI, prefix);
}

}  // namespace

IXMLOutput* CreateXercesXMLOutput(std::ostream* stream, const std::wstring& rootName,
                                  const std::wstring& namespaceURI, const std::wstring& prefix)
{
    // With no file name, output goes only to the stream.
    return CreateWriter(stream, {}, rootName, namespaceURI, prefix);
}

IXMLOutput* CreateXercesXMLFileOutput(const std::wstring& fileName, const std::wstring& rootName,
                                      const std::wstring& namespaceURI, const std::wstring& prefix)
{
    // With a null stream, output goes only to the file.
    return CreateWriter(nullptr, fileName, rootName, namespaceURI, prefix);
}

bool ReleaseXercesXMLOutput(IXMLOutput*& writer)
{
    if (!writer)
        return true;
    // A writer of another kind is deleted without writing and without Terminate, and counts as
    // written.
    auto* xercesWriter = dynamic_cast<xerces_xml_output*>(writer);
    // Writing before the delete captures the result; the destructor's own WriteOutput then returns
    // at once.
    const bool written = !xercesWriter || xercesWriter->WriteOutput();
    delete writer;
    // Reset through the reference so the caller is left with null rather than the deleted pointer.
    writer = nullptr;
    if (!xercesWriter)
        return written;
    try {
        // Exceptions from Terminate are discarded.
        xml::XMLPlatformUtils::Terminate();
    } catch (...) {}
    return written;
}

}  // namespace orbisk
