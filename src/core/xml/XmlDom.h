// A small DOM over libxml2: the operations the handlers of the management files need.
//
// XmlDocument owns one libxml2 document and everything in it; it is move-only. XmlNode is a
// non-owning handle to a node of a document (an element, a text node, the document node
// itself), valid as long as its document lives. A node that is removed from the tree, or
// created and not yet placed, stays owned by its document until the document ends, so a
// handle to it never dangles while the document lives.
//
// All text is UTF-8. Element names are compared ignoring ASCII case. No operation throws or
// prints: a failure (no memory, an invalid name or text, a null handle, a node of another
// document) gives a null handle, false or an empty text, and leaves the tree as it was.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo {

// Why an XML operation failed.
enum class XmlStatus {
    Ok,
    ReadFailed,         // the file could not be read; `error` holds the errno
    TooLarge,           // the file is larger than kMaxXmlFileBytes
    ParseFailed,        // not well-formed, or an encoding the converter does not know
    EntityDeclared,     // the document type declaration declares entities: refused
    NoDocumentElement,  // parsed, but without a root element
    OutOfMemory,
    WalkAborted,      // a handler returned false
    HandlerThrew,     // a handler threw; the exception was caught
    SerializeFailed,  // the document could not be written out in its encoding
    WriteFailed,      // the file could not be replaced; `error` holds the errno
};

const char* ToString(XmlStatus status);

// The outcome of a load, save or driver call, with libxml2's diagnostics for callers to show
// or log (empty when there were none).
// The largest XML file read: far above any real management file (SURV_TSK.XML of 20,000
// photographs is about 6 MB) and below the parser's own 2 GiB, so a huge or sparse file is
// refused before it costs memory.
inline constexpr std::size_t kMaxXmlFileBytes = std::size_t{256} << 20;

struct XmlResult {
    XmlStatus status = XmlStatus::Ok;
    int error = 0;  // errno of ReadFailed / WriteFailed
    std::string diagnostics;

    bool ok() const noexcept { return status == XmlStatus::Ok; }
};

// Reads the bytes of the XML file at `path` (at most kMaxXmlFileBytes). False with `result`
// ReadFailed (and its errno) or TooLarge.
bool ReadXmlBytes(IFileSystem& fs, const std::string& path, std::string& bytes, XmlResult& result);

class XmlNode {
public:
    XmlNode() noexcept = default;
    explicit XmlNode(xmlNodePtr node) noexcept : node_(node) {}

    explicit operator bool() const noexcept { return node_ != nullptr; }
    xmlNodePtr get() const noexcept { return node_; }
    friend bool operator==(XmlNode a, XmlNode b) noexcept { return a.node_ == b.node_; }

    bool IsElement() const noexcept;
    bool IsText() const noexcept;  // a text or CDATA node

    // Navigation. The "Element" forms give the node only when it is an element, else null:
    // they do not skip other nodes.
    XmlNode FirstChild() const noexcept;
    XmlNode NextSibling() const noexcept;
    XmlNode FirstChildElement() const noexcept;
    XmlNode NextSiblingElement() const noexcept;
    XmlNode Parent() const noexcept;
    // The document node of the node's document (null for a null handle).
    XmlNode OwnerDocument() const noexcept;

    // The tag name, with its prefix if it has one ("p:name"); empty for other nodes.
    std::string Name() const;
    // True when the node is an element whose name equals `name` ignoring ASCII case.
    bool NameIs(std::string_view name) const noexcept;

    // The concatenated text of the node and its descendants, with leading and trailing white
    // space (space, tab, CR, LF) removed.
    std::string Text() const;
    // Replaces the element's children by one text node holding `text` (none when `text` is
    // empty). The text is stored as it is and escaped when saved, so "&" and "<" are safe.
    // False (tree unchanged) for a non-element, invalid UTF-8 or characters XML forbids.
    bool SetText(std::string_view text);

    // New nodes of this node's document, not yet placed in the tree.
    XmlNode CreateElement(std::string_view name) const;
    XmlNode CreateTextNode(std::string_view text) const;

    // Places `child` (a node of the same document that has no parent) as the last child of
    // this node, or immediately before `reference`, a child of this node. Returns the placed
    // node; a text node placed next to a text node is merged into it, and the merged node is
    // returned. Null on failure.
    XmlNode AppendChild(XmlNode child);
    XmlNode InsertBefore(XmlNode child, XmlNode reference);
    // Takes `child` out of this node. The removed node stays valid (detached) until the
    // document ends, so it is safe to remove the element a walk is at.
    bool RemoveChild(XmlNode child);
    // Takes `child` out of this node and frees it with its descendants at once: no handle to
    // any of them may be used again. For large edits, where removed nodes kept to the end
    // would double the document's memory.
    bool DeleteChild(XmlNode child);
    // A new element `name` holding `text` (no content when empty), placed as the last child
    // of this element in one step; null (tree unchanged) when either is invalid.
    XmlNode AppendNewElement(std::string_view name, std::string_view text);

    // The child elements whose name equals `name` ignoring ASCII case, in document order.
    std::vector<XmlNode> SelectChildren(std::string_view name) const;
    // The elements a path of child names ("a/b/c") selects relative to this node, each step
    // compared ignoring ASCII case, in document order. An empty path selects nothing.
    std::vector<XmlNode> SelectPath(std::string_view path) const;

private:
    // Takes `child` out of this node; null (nothing done) when it is not a child.
    xmlNodePtr UnlinkChild(XmlNode child);

    xmlNodePtr node_ = nullptr;
};

struct XmlDocumentImpl;  // internal state of XmlDocument

class XmlDocument {
public:
    XmlDocument() noexcept;  // holds no document
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // A new, empty document (version 1.0, no encoding: saved as UTF-8). Empty on failure.
    static XmlDocument Create();
    // Parses `bytes`. `url` names the document in diagnostics only. Entities are never
    // substituted and nothing outside the bytes is read; a document type declaration that
    // declares entities is refused. White-space-only text between elements is dropped.
    static XmlDocument Parse(std::string_view bytes, const std::string& url, XmlResult& result);
    // Reads the file through `fs` and parses it.
    static XmlDocument Load(IFileSystem& fs, const std::string& path, XmlResult& result);

    explicit operator bool() const noexcept;
    xmlDocPtr get() const noexcept;

    XmlNode Node() const noexcept;  // the document node
    XmlNode DocumentElement() const noexcept;
    XmlNode CreateElement(std::string_view name) const { return Node().CreateElement(name); }
    XmlNode CreateTextNode(std::string_view text) const { return Node().CreateTextNode(text); }

    // The whole document in the encoding its declaration names, with the declaration,
    // processing instructions and document type declaration as loaded and no indentation
    // added. A character the encoding cannot hold is written as a character reference.
    bool Serialize(std::string& out, XmlResult& result) const;

private:
    explicit XmlDocument(std::unique_ptr<XmlDocumentImpl> impl) noexcept;
    std::unique_ptr<XmlDocumentImpl> impl_;
};

// CreateXmlDocument: a new, empty document; empty on failure.
inline XmlDocument CreateXmlDocument() {
    return XmlDocument::Create();
}

}  // namespace orvo
