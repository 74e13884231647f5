// Looking at a parsed management file beyond its content: what its prolog names (document type
// declaration, style sheets), whether it agrees with a DTD given as bytes, and where its text
// stands. Nothing here reads a file: the DTD's bytes come from the caller, and parsing them
// follows the loader's rules (no entity is declared, substituted or fetched).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/xml/XmlDom.h"

namespace orvo {

// A diagnostic with the line it is about (0 when it has none).
struct XmlLineMessage {
    long line = 0;
    std::string message;
};

// What the prolog of a document names.
struct XmlProlog {
    bool hasDoctype = false;
    std::string doctypeName;  // the name of <!DOCTYPE NAME ...>
    std::string dtdSystemId;  // its SYSTEM identifier, "" when none
    struct Stylesheet {
        std::string href;
        long line = 0;
    };
    std::vector<Stylesheet> stylesheets;  // the xml-stylesheet instructions with an href
};
XmlProlog ReadXmlProlog(const XmlDocument& doc);

enum class DtdStatus {
    Ok,
    NotWellFormed,   // the DTD does not parse
    EntityDeclared,  // it declares an entity: refused, as the loader refuses such documents
    OutOfMemory,
};

struct DtdValidation {
    DtdStatus dtd = DtdStatus::Ok;
    std::vector<XmlLineMessage> dtdErrors;  // why the DTD could not be used (its own lines)
    std::vector<XmlLineMessage> errors;     // one per validity error of the document
    std::size_t omittedErrors = 0;          // validity errors beyond `maxErrors`: counted only
};

// Parses `dtdBytes` as an external subset (its encoding from a byte-order mark or its text
// declaration; without either, a DTD that is not UTF-8 is read in the document's encoding, as
// media made on Windows carry them) and validates `doc` against it, the document element's name
// included. The document's own internal subset is not used. At most `maxErrors` validity
// errors are kept: a hostile file can make millions.
DtdValidation ValidateWithDtd(const XmlDocument& doc, std::string_view dtdBytes,
                              std::size_t maxErrors = SIZE_MAX);

// The first "file:line: message" of a failed parse's diagnostics (XmlResult::diagnostics).
XmlLineMessage FirstDiagnostic(const std::string& diagnostics);

// The line the node starts on in its file, 0 when unknown.
long XmlLineOf(XmlNode node);

// Calls `visit` for every piece of text the document holds (text and CDATA content, attribute
// values, comments, processing instruction data), in document order, with the line it starts
// on. Text spanning lines is handed over whole; `visit` counts its line feeds.
void VisitDocumentText(const XmlDocument& doc,
                       const std::function<void(long line, std::string_view text)>& visit);

}  // namespace orvo
