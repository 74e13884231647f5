#include "core/xml/XmlDom.h"

#include <libxml/chvalid.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "core/base/AsciiCase.h"
#include "core/xml/XmlDiagnostics.h"
#include "core/xml/XmlEncodings.h"
#include "core/xml/XmlParseRules.h"
#include "core/xml/XmlPartsParser.h"

namespace orvo {

// ---------------------------------------------------------------------------------------------
// Owners of libxml2 objects

namespace {

struct FreeXmlString {
    void operator()(xmlChar* p) const noexcept { xmlFree(p); }
};
struct CloseSaveCtxt {
    void operator()(xmlSaveCtxtPtr p) const noexcept { xmlSaveClose(p); }
};

using XmlStringPtr = std::unique_ptr<xmlChar, FreeXmlString>;
using SaveCtxtPtr = std::unique_ptr<xmlSaveCtxt, CloseSaveCtxt>;

const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}
const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && xmlparse::IsXmlSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && xmlparse::IsXmlSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Valid UTF-8 made only of characters XML 1.0 allows.
bool IsValidXmlText(std::string_view text) {
    if (text.size() > INT_MAX) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        int len = static_cast<int>(left);
        const int c = xmlGetUTF8Char(p, &len);
        if (c < 0 || len <= 0 || !xmlIsCharQ(c)) return false;
        p += len;
        left -= static_cast<std::size_t>(len);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The document and the nodes it keeps alive

struct XmlDocumentImpl {
    xmlDocPtr doc = nullptr;
    // Nodes of this document that are out of the tree (created and not placed, or removed).
    // Each is the root of its own detached subtree; all are freed with the document.
    std::unordered_set<xmlNodePtr> detached;
    bool utf8Bom = false;         // the loaded bytes began with a UTF-8 byte order mark
    std::size_t parsedBytes = 0;  // the size of the bytes parsed, 0 for a new document
    // Encoding to save in when the declaration names none: UTF-16 for a UTF-16 file
    // (detected from its first bytes), else none (UTF-8).
    const char* undeclaredEncoding = nullptr;

    ~XmlDocumentImpl() {
        for (xmlNodePtr node : detached) xmlFreeNode(node);
        if (doc) {
            doc->_private = nullptr;
            xmlFreeDoc(doc);
        }
    }
};

namespace {

XmlDocumentImpl* ImplOf(xmlNodePtr node) {
    return node && node->doc ? static_cast<XmlDocumentImpl*>(node->doc->_private) : nullptr;
}

// Keeps an unlinked node alive until its document ends.
void KeepDetached(xmlNodePtr node) {
    XmlDocumentImpl* impl = ImplOf(node);
    if (impl) {
        try {
            impl->detached.insert(node);
            return;
        } catch (...) {
        }
    }
    xmlFreeNode(node);  // not one of ours, or no memory to remember it
}

void ForgetDetached(xmlNodePtr node) {
    if (XmlDocumentImpl* impl = ImplOf(node)) impl->detached.erase(node);
}

void AppendDiagnostics(XmlResult& result, std::string text) {
    if (text.empty()) return;
    if (result.diagnostics.empty())
        result.diagnostics = std::move(text);
    else
        result.diagnostics += text;
}

// UTF-8, UTF-16 and UTF-32 write every character and every piece of markup as itself. Others
// may not: UTF-7 even writes the declaration in base64, which no parser reads back.
bool HoldsEveryCharacter(std::string_view encoding) {
    std::string name;
    for (const char c : encoding)
        if (c != '-' && c != '_') name += ToUpperAscii(c);
    for (const char* full : {"UTF8", "UTF16", "UTF16LE", "UTF16BE", "UTF32", "UTF32LE", "UTF32BE"})
        if (name == full) return true;
    return false;
}

// xmlSaveToIO's writer: appends to the std::string given as its context. An allocation
// failure fails the write, and with it the save.
int AppendToString(void* context, const char* bytes, int length) noexcept {
    try {
        static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        return -1;
    }
}

}  // namespace

const char* ToString(XmlStatus status) {
    switch (status) {
        case XmlStatus::Ok:
            return "ok";
        case XmlStatus::ReadFailed:
            return "the file could not be read";
        case XmlStatus::TooLarge:
            return "the file is too large";
        case XmlStatus::ParseFailed:
            return "the file is not well-formed XML";
        case XmlStatus::EntityDeclared:
            return "the document declares entities";
        case XmlStatus::NoDocumentElement:
            return "the document has no root element";
        case XmlStatus::OutOfMemory:
            return "out of memory";
        case XmlStatus::WalkAborted:
            return "the handler stopped the walk";
        case XmlStatus::HandlerThrew:
            return "the handler failed";
        case XmlStatus::SerializeFailed:
            return "the document could not be written out";
        case XmlStatus::WriteFailed:
            return "the file could not be written";
    }
    return "unknown";
}

XmlDocument::XmlDocument() noexcept = default;
XmlDocument::XmlDocument(std::unique_ptr<XmlDocumentImpl> impl) noexcept : impl_(std::move(impl)) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&& other) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept = default;

XmlDocument::operator bool() const noexcept {
    return impl_ && impl_->doc;
}
xmlDocPtr XmlDocument::get() const noexcept {
    return impl_ ? impl_->doc : nullptr;
}

XmlNode XmlDocument::Node() const noexcept {
    return XmlNode(reinterpret_cast<xmlNodePtr>(get()));
}

XmlNode XmlDocument::DocumentElement() const noexcept {
    return XmlNode(get() ? xmlDocGetRootElement(get()) : nullptr);
}

XmlDocument XmlDocument::Create() {
    EnsureXmlLibraryReady();
    XmlDiagnosticsCapture capture;
    std::unique_ptr<XmlDocumentImpl> impl;
    try {
        impl = std::make_unique<XmlDocumentImpl>();
    } catch (...) {
        return XmlDocument();
    }
    impl->doc = xmlNewDoc(X("1.0"));
    if (!impl->doc) return XmlDocument();
    impl->doc->_private = impl.get();
    return XmlDocument(std::move(impl));
}

XmlDocument XmlDocument::Parse(std::string_view bytes, const std::string& url, XmlResult& result) {
    result = XmlResult{};
    XmlDiagnosticsCapture capture;
    xmlparse::DocPtr doc;
    {
        xmlparse::RuledParse parse(capture);
        result.status = parse.Parse(bytes, url, doc);
    }
    if (!result.ok()) {
        AppendDiagnostics(result, capture.Take());
        return XmlDocument();
    }

    xmlparse::DropBlankText(reinterpret_cast<xmlNodePtr>(doc.get()));

    std::unique_ptr<XmlDocumentImpl> impl;
    try {
        impl = std::make_unique<XmlDocumentImpl>();
    } catch (...) {
        result.status = XmlStatus::OutOfMemory;
        return XmlDocument();
    }
    impl->doc = doc.release();
    impl->doc->_private = impl.get();
    impl->utf8Bom = bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF";
    impl->parsedBytes = bytes.size();
    if (bytes.size() >= 4) {
        const xmlCharEncoding detected =
            xmlDetectCharEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), 4);
        if (detected == XML_CHAR_ENCODING_UTF16LE || detected == XML_CHAR_ENCODING_UTF16BE)
            impl->undeclaredEncoding = "UTF-16";
    }
    AppendDiagnostics(result, capture.Take());
    return XmlDocument(std::move(impl));
}

bool ReadXmlBytes(IFileSystem& fs, const std::string& path, std::string& bytes, XmlResult& result) {
    const int err = ReadFileUpTo(fs, path, kMaxXmlFileBytes, bytes);
    if (err == 0) return true;
    result.status = err == EFBIG ? XmlStatus::TooLarge : XmlStatus::ReadFailed;
    result.error = err;
    return false;
}

XmlDocument XmlDocument::Load(IFileSystem& fs, const std::string& path, XmlResult& result) {
    result = XmlResult{};
    std::string bytes;
    if (!ReadXmlBytes(fs, path, bytes, result)) return XmlDocument();
    return Parse(bytes, path, result);
}

bool XmlDocument::Serialize(std::string& out, XmlResult& result) const {
    out.clear();
    result = XmlResult{};
    if (!*this) {
        result.status = XmlStatus::SerializeFailed;
        return false;
    }
    XmlDiagnosticsCapture capture;
    const char* encoding =
        impl_->doc->encoding ? C(impl_->doc->encoding) : impl_->undeclaredEncoding;
    // Without an encoding libxml2 writes every non-ASCII character of the text as a character
    // reference. A document that names no encoding is UTF-8: it is written through the UTF-8
    // encoder instead, and its declaration, which must not gain an encoding, is ours.
    const bool ownDeclaration = !encoding;
    int options = XML_SAVE_AS_XML;  // never XHTML rules; no XML_SAVE_FORMAT: no indentation
    if (ownDeclaration) options |= XML_SAVE_NO_DECL;
    bool ok = false;
    try {
        // Room for a document of about the size it was read at, written in one piece.
        out.reserve(impl_->parsedBytes + impl_->parsedBytes / 8 + 64);
        const bool utf8 = !encoding || EqualsIgnoreAsciiCase(encoding, "UTF-8");
        if (impl_->utf8Bom && utf8) out = "\xEF\xBB\xBF";
        if (ownDeclaration) {
            const xmlDocPtr doc = impl_->doc;
            out += "<?xml version=\"";
            out += doc->version ? C(doc->version) : "1.0";
            out += '"';
            if (doc->standalone == 1) out += " standalone=\"yes\"";
            if (doc->standalone == 0) out += " standalone=\"no\"";
            out += "?>\n";
        }
        SaveCtxtPtr save(
            xmlSaveToIO(AppendToString, nullptr, &out, encoding ? encoding : "UTF-8", options));
        if (save) {
            const long written = xmlSaveDoc(save.get(), impl_->doc);
            // Closing flushes through the encoder; conversion and write errors surface here.
            const int closed = xmlSaveClose(save.release());
            ok = written >= 0 && closed >= 0;
        }
        if (!ok) result.status = XmlStatus::SerializeFailed;
    } catch (...) {
        result.status = XmlStatus::OutOfMemory;
    }
    if (!ok) {
        out.clear();
        AppendDiagnostics(result, capture.Take());
        return false;
    }
    AppendDiagnostics(result, capture.Take());
    if (encoding && !HoldsEveryCharacter(encoding)) {
        // A name (element, attribute, instruction target) that the encoding cannot hold comes
        // out as a character reference, which breaks the markup; and libxml2 itself fails to
        // read back some well-formed files of such encodings (a long instruction target of
        // double-byte characters, for one). Bytes that do not parse again are never saved.
        // The check needs no tree.
        XmlResult check;
        if (!CheckXmlParses(out, "(saved form)", check)) {
            out.clear();
            result.status = XmlStatus::SerializeFailed;
            AppendDiagnostics(result, std::string("markup cannot be written in ") + encoding +
                                          "\n" + check.diagnostics);
            return false;
        }
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// XmlNode

bool XmlNode::IsElement() const noexcept {
    return node_ && node_->type == XML_ELEMENT_NODE;
}

bool XmlNode::IsText() const noexcept {
    return node_ && (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE);
}

XmlNode XmlNode::FirstChild() const noexcept {
    // An entity reference's children pointer leads into the document type declaration.
    if (!node_ || node_->type == XML_ENTITY_REF_NODE || node_->type == XML_ATTRIBUTE_NODE)
        return XmlNode();
    return XmlNode(node_->children);
}

XmlNode XmlNode::NextSibling() const noexcept {
    if (!node_ || node_->type == XML_DOCUMENT_NODE) return XmlNode();
    return XmlNode(node_->next);
}

XmlNode XmlNode::FirstChildElement() const noexcept {
    const XmlNode child = FirstChild();
    return child.IsElement() ? child : XmlNode();
}

XmlNode XmlNode::NextSiblingElement() const noexcept {
    const XmlNode next = NextSibling();
    return next.IsElement() ? next : XmlNode();
}

XmlNode XmlNode::Parent() const noexcept {
    return XmlNode(node_ ? node_->parent : nullptr);
}

XmlNode XmlNode::OwnerDocument() const noexcept {
    return XmlNode(node_ ? reinterpret_cast<xmlNodePtr>(node_->doc) : nullptr);
}

std::string XmlNode::Name() const {
    if (!IsElement() || !node_->name) return {};
    std::string name;
    if (node_->ns && node_->ns->prefix) {
        name = C(node_->ns->prefix);
        name += ':';
    }
    name += C(node_->name);
    return name;
}

bool XmlNode::NameIs(std::string_view name) const noexcept {
    if (!IsElement() || !node_->name) return false;
    if (node_->ns && node_->ns->prefix) {
        const std::string_view prefix = C(node_->ns->prefix);
        if (name.size() <= prefix.size() || name[prefix.size()] != ':' ||
            !EqualsIgnoreAsciiCase(name.substr(0, prefix.size()), prefix))
            return false;
        name.remove_prefix(prefix.size() + 1);
    }
    return EqualsIgnoreAsciiCase(name, C(node_->name));
}

std::string XmlNode::Text() const {
    if (!node_) return {};
    XmlStringPtr content(xmlNodeGetContent(node_));
    if (!content) return {};
    return std::string(Trim(C(content.get())));
}

bool XmlNode::SetText(std::string_view text) {
    if (!IsElement() || !IsValidXmlText(text)) return false;
    xmlNodePtr textNode = nullptr;
    if (!text.empty()) {
        // Stored verbatim (no entity parsing); the serializer escapes & < > on output.
        textNode = xmlNewDocTextLen(node_->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                    static_cast<int>(text.size()));
        if (!textNode) return false;
    }
    while (xmlNodePtr child = node_->children) {
        xmlUnlinkNode(child);
        KeepDetached(child);
    }
    if (textNode) {
        textNode->parent = node_;
        node_->children = node_->last = textNode;
    }
    return true;
}

namespace {

// A new element of `doc` named `name`, linked nowhere; null for a name XML does not allow.
// A parsed document interns its names: the name is looked up in its dictionary, which the
// element then shares, instead of being copied for each element.
xmlNodePtr NewElementNode(xmlDocPtr doc, std::string_view name) {
    if (!doc || name.empty() || name.size() > INT_MAX ||
        std::memchr(name.data(), '\0', name.size()) || !IsValidXmlText(name))
        return nullptr;
    if (doc->dict) {
        const xmlChar* interned =
            xmlDictLookup(doc->dict, X(name.data()), static_cast<int>(name.size()));
        if (!interned || xmlValidateName(interned, 0) != 0) return nullptr;
        return xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(interned), nullptr);
    }
    std::string nulTerminated;
    try {
        nulTerminated.assign(name);
    } catch (...) {
        return nullptr;
    }
    if (xmlValidateName(X(nulTerminated.c_str()), 0) != 0) return nullptr;
    return xmlNewDocNode(doc, nullptr, X(nulTerminated.c_str()), nullptr);
}

xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text) {
    if (!doc || !IsValidXmlText(text) || text.size() > INT_MAX) return nullptr;
    return xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()),
                            static_cast<int>(text.size()));
}

// Links `child`, which has no parent, as the last child of `parent`.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

}  // namespace

XmlNode XmlNode::CreateElement(std::string_view name) const {
    xmlNodePtr element = NewElementNode(node_ ? node_->doc : nullptr, name);
    if (!element) return XmlNode();
    KeepDetached(element);
    return XmlNode(element);
}

XmlNode XmlNode::CreateTextNode(std::string_view text) const {
    xmlNodePtr textNode = NewTextNode(node_ ? node_->doc : nullptr, text);
    if (!textNode) return XmlNode();
    KeepDetached(textNode);
    return XmlNode(textNode);
}

XmlNode XmlNode::AppendNewElement(std::string_view name, std::string_view text) {
    if (!IsElement()) return XmlNode();
    xmlNodePtr element = NewElementNode(node_->doc, name);
    if (!element) return XmlNode();
    if (!text.empty()) {
        xmlNodePtr textNode = NewTextNode(node_->doc, text);
        if (!textNode) {
            xmlFreeNode(element);
            return XmlNode();
        }
        LinkLast(element, textNode);
    }
    LinkLast(node_, element);
    return XmlNode(element);
}

namespace {

// A node that may be placed under `parent`: detached, of the same document, not the parent
// or one of its ancestors, and of a kind that can be a child of an element.
bool CanPlace(xmlNodePtr parent, xmlNodePtr child) {
    if (!parent || !child || parent->type != XML_ELEMENT_NODE) return false;
    if (child->parent || child->doc != parent->doc) return false;
    switch (child->type) {
        case XML_ELEMENT_NODE:
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            break;
        default:
            return false;
    }
    for (xmlNodePtr p = parent; p; p = p->parent) {
        if (p == child) return false;
    }
    return true;
}

}  // namespace

// Nodes are linked by hand rather than with xmlAddChild/xmlAddPrevSibling, which merge
// adjacent text nodes and free the node being placed; here every handle stays valid.
XmlNode XmlNode::AppendChild(XmlNode child) {
    xmlNodePtr c = child.node_;
    if (!CanPlace(node_, c)) return XmlNode();
    ForgetDetached(c);
    LinkLast(node_, c);
    return child;
}

XmlNode XmlNode::InsertBefore(XmlNode child, XmlNode reference) {
    xmlNodePtr c = child.node_;
    xmlNodePtr ref = reference.node_;
    if (!ref) return AppendChild(child);
    if (ref->parent != node_ || !CanPlace(node_, c)) return XmlNode();
    ForgetDetached(c);
    c->parent = node_;
    c->next = ref;
    c->prev = ref->prev;
    if (ref->prev)
        ref->prev->next = c;
    else
        node_->children = c;
    ref->prev = c;
    return child;
}

xmlNodePtr XmlNode::UnlinkChild(XmlNode child) {
    xmlNodePtr c = child.node_;
    if (!node_ || !c || c->parent != node_ || c->type == XML_ATTRIBUTE_NODE) return nullptr;
    xmlUnlinkNode(c);
    return c;
}

bool XmlNode::RemoveChild(XmlNode child) {
    xmlNodePtr c = UnlinkChild(child);
    if (c) KeepDetached(c);
    return c != nullptr;
}

bool XmlNode::DeleteChild(XmlNode child) {
    xmlNodePtr c = UnlinkChild(child);
    if (c) xmlFreeNode(c);
    return c != nullptr;
}

std::vector<XmlNode> XmlNode::SelectChildren(std::string_view name) const {
    std::vector<XmlNode> out;
    for (XmlNode child = FirstChild(); child; child = child.NextSibling()) {
        if (child.NameIs(name)) out.push_back(child);
    }
    return out;
}

std::vector<XmlNode> XmlNode::SelectPath(std::string_view path) const {
    std::vector<XmlNode> current{*this};
    if (path.empty() || !node_) return {};
    while (true) {
        const auto slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        if (step.empty()) return {};
        std::vector<XmlNode> next;
        for (const XmlNode& node : current) {
            for (const XmlNode& child : node.SelectChildren(step)) next.push_back(child);
        }
        current.swap(next);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

}  // namespace orvo
