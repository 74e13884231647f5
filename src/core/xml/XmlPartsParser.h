// Parsing a large management file without holding its whole tree.
//
// ParseXmlInParts parses under the rules of XmlDocument::Parse (XmlDom.h) but hands each
// child of the document element to a visitor as soon as it is complete and frees it after the
// call, so memory stays at the document element and one child however long the file is.
#pragma once

#include <string>
#include <string_view>

#include "core/xml/XmlDom.h"

namespace orvo {

// Receives the parts of a document. Every node handed over belongs to a partial tree that
// lives only during the parse: keep no handle after the call returns. The calls come from
// inside libxml2 and must not throw.
class XmlPartsVisitor {
public:
    virtual ~XmlPartsVisitor() = default;
    // The document element has begun: its name and attributes are known, its children not.
    virtual void OnDocumentElementBegin(XmlNode element) noexcept = 0;
    // A complete child of the document element, in document order: an element (with blank
    // text below it dropped as XmlDocument::Parse drops it), or text, a comment, a processing
    // instruction. White-space-only text directly under the document element is not handed
    // over unless xml:space="preserve" keeps it.
    virtual void OnDocumentElementChild(XmlNode child) noexcept = 0;
    // The document element has ended; its children are gone.
    virtual void OnDocumentElementEnd(XmlNode element) noexcept = 0;
};

// True when `bytes` is a well-formed document with a document element, as XmlDocument::Parse
// would accept it. The visitor is called while the parse goes on, so it may have seen parts
// of a document that turns out not to be well-formed further on: on false, `result` says why,
// as Parse would, and whatever the visitor did with the parts must be discarded. A document
// that declares entities is refused before any call. `url` names it in diagnostics only.
bool ParseXmlInParts(std::string_view bytes, const std::string& url, XmlPartsVisitor& visitor,
                     XmlResult& result) noexcept;

// True when XmlDocument::Parse would accept `bytes`; builds no node on the way, so it costs
// the parser's own work only. `result` says why not, as Parse would.
bool CheckXmlParses(std::string_view bytes, const std::string& url, XmlResult& result) noexcept;

}  // namespace orvo
