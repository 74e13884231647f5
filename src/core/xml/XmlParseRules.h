// The rules every parse of a management file follows, shared by XmlDocument::Parse and
// ParseXmlInParts (XmlDom.h): entities are never substituted, nothing outside the bytes is
// read, a document type declaration that declares entities is refused, and white-space-only
// text between markup is dropped. Internal to the XML layer.
#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/xml/XmlDiagnostics.h"
#include "core/xml/XmlDom.h"

namespace orvo::xmlparse {

struct FreeDoc {
    void operator()(xmlDocPtr p) const noexcept { xmlFreeDoc(p); }
};
using DocPtr = std::unique_ptr<xmlDoc, FreeDoc>;

// One parse under the rules. Create it, optionally replace SAX callbacks of ctxt() other than
// the entity declarations, and call Parse once. libxml2's diagnostics of the parse, and a line
// for every refused entity, go to `capture`, which must outlive the object.
class RuledParse {
public:
    explicit RuledParse(XmlDiagnosticsCapture& capture) noexcept;
    ~RuledParse();
    RuledParse(const RuledParse&) = delete;
    RuledParse& operator=(const RuledParse&) = delete;

    // Null when libxml2 had no memory for a parser context; Parse then fails.
    xmlParserCtxtPtr ctxt() const noexcept { return ctxt_; }
    // Parses `bytes` (`url` names them in diagnostics only). Ok with the document in `doc`
    // (the caller's), or why not, `doc` then empty: TooLarge, OutOfMemory, EntityDeclared,
    // ParseFailed or NoDocumentElement.
    XmlStatus Parse(std::string_view bytes, const std::string& url, DocPtr& doc) noexcept;

    // Stops the parse: the document declares entities (for a check made during the parse).
    void RefuseEntities() noexcept;

    // The parse running on this thread (inside Read), or null: for SAX callbacks.
    static RuledParse* Current() noexcept;
    // Free for the caller's SAX callbacks to reach their own state.
    void* user = nullptr;

private:
    friend struct RuledParseCallbacks;
    xmlParserCtxtPtr ctxt_ = nullptr;
    XmlDiagnosticsCapture& capture_;
    bool entityDeclared_ = false;
    RuledParse* previous_ = nullptr;
    std::string_view unparsed_;  // what libxml2 has not read yet
};

// What a document may hold before it is parsed. libxml2 compares each attribute of a start tag
// with every one before it, so a tag with a hundred thousand attributes takes minutes; and a
// tree costs up to 36 times the bytes of a file of tiny elements. Management files have a few
// attributes per element, and 20,000 photographs make about 60,000 elements.
inline constexpr std::size_t kMaxAttributesPerTag = 1000;
inline constexpr std::size_t kMaxElements = 2000000;

// The first place in `bytes` where a start tag has more than `maxAttributes` attributes or the
// start tags exceed `maxElements`: its line (0 when there is none) and which limit it is. Reads
// the bytes in the encoding libxml2 would detect (UTF-8 and other ASCII-based encodings,
// UTF-16, UTF-32, EBCDIC). Counts generously (text in comments and CDATA may be taken for
// tags), so a document it passes has no such place.
struct MarkupExcess {
    enum class Kind { None, Attributes, Elements };
    long line = 0;
    Kind kind = Kind::None;
};
MarkupExcess FindMarkupExcess(std::string_view bytes, std::size_t maxAttributes,
                              std::size_t maxElements) noexcept;

// XML's white space: space, tab, CR, LF.
constexpr bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
// True for a text node of white space only.
bool IsBlankText(xmlNodePtr node) noexcept;
// Drops the white-space-only text nodes below `root` that stand between markup (elements,
// comments, processing instructions) or between markup and a tag. A text node that is an
// element's only child, or that touches other text, is content and stays, as does text under
// xml:space="preserve". `root` itself stays.
void DropBlankText(xmlNodePtr root) noexcept;
// True when the document type declaration declares a general or parameter entity.
bool DeclaresEntities(xmlDtdPtr dtd) noexcept;

}  // namespace orvo::xmlparse
