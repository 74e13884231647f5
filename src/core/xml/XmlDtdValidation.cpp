/*
 * Checks a parsed document against a DTD handed in as bytes, and reads line-numbered facts from
 * the document: its prolog, its text, the first diagnostic of a parse. Validation brings the DTD
 * into a readable encoding, parses it with entity declarations refused, compares the root with the
 * DOCTYPE name and then lets libxml2 validate. libxml2 reports through per-thread handlers, so a
 * collector takes them over for the length of one parse or validation and turns errors into
 * messages. A line of 0 means that no line is known.
 */
#include "core/xml/XmlDtdValidation.h"

#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <climits>
#include <memory>

#include "core/xml/XmlEncodings.h"

namespace orvo {
namespace {

std::string Text(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// libxml2's errors on this thread, with their lines, for the lifetime of the object.
class ErrorCollector {
public:
    // Errors beyond `max` are only counted, in `omitted`.
    explicit ErrorCollector(std::vector<XmlLineMessage>& out, std::size_t max = SIZE_MAX,
                            std::size_t* omitted = nullptr) noexcept
        : out_(out),
          max_(max),
          omitted_(omitted),
          previous_(xmlStructuredError),
          previousContext_(xmlStructuredErrorContext),
          previousGeneric_(xmlGenericError),
          previousGenericContext_(xmlGenericErrorContext) {
        // The initializer list has already saved the previous handlers, so they can be put back on
        // destruction. Collectors on one thread must therefore end in the reverse order of their
        // creation. libxml2 holds `this` until then.
        xmlSetStructuredErrorFunc(this, &ErrorCollector::OnError);
        xmlSetGenericErrorFunc(this, &ErrorCollector::OnGeneric);
    }
    ~ErrorCollector() {
        xmlSetStructuredErrorFunc(previousContext_, previous_);
        xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
    }
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    static void OnError(void* self, xmlErrorPtr error) {
        // Warnings are dropped before the limit is tested, so they neither take a place nor count
        // as omitted.
        if (!self || !error || error->level == XML_ERR_WARNING) return;
        auto& collector = *static_cast<ErrorCollector*>(self);
        if (collector.out_.size() >= collector.max_) {
            if (collector.omitted_) ++*collector.omitted_;
            return;
        }
        std::string message = error->message ? error->message : "";
        // libxml2 ends its messages with a line feed, which would otherwise end up in the stored
        // text.
        while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back())))
            message.pop_back();
        long line = error->line;
        // A validation error carries the failing node, and xmlGetLineNo on that node gives the
        // line in the document.
        if (error->node && error->domain == XML_FROM_VALID)
            line = xmlGetLineNo(static_cast<xmlNodePtr>(error->node));
        // This is called from libxml2's C code, which an exception must not pass through.
        try {
            collector.out_.push_back({line > 0 ? line : 0, message});
        } catch (...) {
            // No memory for one more message: the ones before it stand.
        }
    }
    // Generic messages come without a line; the structured ones above carry what matters.
    static void OnGeneric(void*, const char*, ...) {}

private:
    std::vector<XmlLineMessage>& out_;
    std::size_t max_;
    std::size_t* omitted_;
    xmlStructuredErrorFunc previous_;
    void* previousContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
};

// Set by the entity callbacks, which receive libxml2's own parser context and so have no place for
// a pointer to our state. One flag per thread keeps parses on different threads apart. ParseDtd
// clears it before each parse, or one refusal would carry over to the next DTD.
thread_local bool t_entityDeclared = false;

void RefuseEntity(void* ctx, const xmlChar*) {
    t_entityDeclared = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}
void OnEntityDecl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    RefuseEntity(ctx, name);
}
void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*,
                          const xmlChar*) {
    RefuseEntity(ctx, name);
}
// Answers a request for an external entity with no input, so nothing outside the given bytes is
// opened.
xmlParserInputPtr ResolveNothing(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

struct FreeDtd {
    void operator()(xmlDtdPtr dtd) const noexcept { xmlFreeDtd(dtd); }
};
using DtdPtr = std::unique_ptr<xmlDtd, FreeDtd>;

struct FreeValidCtxt {
    void operator()(xmlValidCtxtPtr ctxt) const noexcept { xmlFreeValidCtxt(ctxt); }
};

// The DTD's declarations. No entity is ever declared (the parse stops at the first
// declaration), so no reference can lead to another file.
DtdPtr ParseDtd(std::string_view bytes, DtdValidation& out) {
    // libxml2 takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        out.dtd = DtdStatus::NotWellFormed;
        return nullptr;
    }
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    sax.entityDecl = OnEntityDecl;
    sax.unparsedEntityDecl = OnUnparsedEntityDecl;
    sax.resolveEntity = ResolveNothing;
    sax.externalSubset = nullptr;
    // With no handler of its own in the SAX table, the parser reports to the thread's structured
    // handler, which is the ErrorCollector below.
    sax.serror = nullptr;
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateMem(
        bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (!input) {
        out.dtd = DtdStatus::OutOfMemory;
        return nullptr;
    }
    t_entityDeclared = false;
    DtdPtr dtd;
    {
        ErrorCollector errors(out.dtdErrors);
        // Takes the buffer over in every case.
        dtd.reset(xmlIOParseDTD(&sax, input, XML_CHAR_ENCODING_NONE));
    }
    // Tested before the null check: a parse stopped by an entity declaration may also give no DTD,
    // and would then be reported as NotWellFormed.
    if (t_entityDeclared) {
        out.dtd = DtdStatus::EntityDeclared;
        dtd.reset();
    } else if (!dtd) {
        out.dtd = DtdStatus::NotWellFormed;
    }
    return dtd;
}

bool IsUtf8(std::string_view bytes) {
    // The copy supplies the terminating NUL that xmlCheckUTF8 needs. That function stops at the
    // first NUL, so bytes after an embedded one would go unchecked; such input therefore counts as
    // not UTF-8.
    return xmlCheckUTF8(reinterpret_cast<const xmlChar*>(std::string(bytes).c_str())) != 0 &&
           bytes.find('\0') == std::string_view::npos;
}

// DTDs of media made on Windows are written in the encoding of their documents without a text
// declaration. A DTD that has neither a byte-order mark nor a text declaration and is not UTF-8
// is read in the document's encoding: a text declaration is put before it, on its first line.
std::string WithDocumentEncoding(std::string_view dtd, const xmlChar* encoding) {
    const bool marked = dtd.starts_with("\xEF\xBB\xBF") || dtd.starts_with("\xFF\xFE") ||
                        dtd.starts_with("\xFE\xFF") || dtd.starts_with("<?xml");
    if (marked || !encoding || IsUtf8(dtd)) return std::string(dtd);
    // No line feed follows the declaration, so line numbers in DTD errors still match the DTD as
    // given.
    return "<?xml version=\"1.0\" encoding=\"" + Text(encoding) + "\"?>" + std::string(dtd);
}

}  // namespace

XmlProlog ReadXmlProlog(const XmlDocument& doc) {
    XmlProlog prolog;
    xmlDocPtr d = doc.get();
    if (!d) return prolog;
    if (xmlDtdPtr subset = d->intSubset) {
        prolog.hasDoctype = true;
        prolog.doctypeName = Text(subset->name);
        prolog.dtdSystemId = Text(subset->SystemID);
    }
    // Only the document node's own children are looked at, so a stylesheet instruction inside the
    // root element is not found.
    for (xmlNodePtr node = d->children; node; node = node->next) {
        if (node->type != XML_PI_NODE || Text(node->name) != "xml-stylesheet") continue;
        // Pseudo-attributes: name="value" or name='value'.
        const std::string data = Text(node->content);
        std::size_t at = 0;
        while ((at = data.find("href", at)) != std::string::npos) {
            // "href" counts only at the start of a name and when followed by "=", so "xhref" is
            // passed over. For href="a.xsl", `at` is 0, the quotes are at 5 and 11, and substr(6,
            // 5) gives a.xsl. The first match ends the search, even if its value has no closing
            // quote and adds nothing.
            const bool starts = at == 0 || std::isspace(static_cast<unsigned char>(data[at - 1]));
            std::size_t p = at + 4;
            while (p < data.size() && std::isspace(static_cast<unsigned char>(data[p]))) ++p;
            if (!starts || p >= data.size() || data[p] != '=') {
                at += 4;
                continue;
            }
            ++p;
            while (p < data.size() && std::isspace(static_cast<unsigned char>(data[p]))) ++p;
            if (p < data.size() && (data[p] == '"' || data[p] == '\'')) {
                const std::size_t end = data.find(data[p], p + 1);
                if (end != std::string::npos)
                    prolog.stylesheets.push_back(
                        {data.substr(p + 1, end - p - 1), std::max(0L, xmlGetLineNo(node))});
            }
            break;
        }
    }
    return prolog;
}

// Although `doc` is const, its URL field is changed while this runs, so no other thread may use
// the document meanwhile. When the DTD cannot be used, `out` returns with the status ParseDtd set
// and no validation errors.
DtdValidation ValidateWithDtd(const XmlDocument& doc, std::string_view dtdBytes,
                              std::size_t maxErrors) {
    EnsureXmlLibraryReady();
    DtdValidation out;
    xmlDocPtr d = doc.get();
    if (!d) return out;
    DtdPtr dtd = ParseDtd(WithDocumentEncoding(dtdBytes, d->encoding), out);
    if (!dtd) return out;

    xmlNodePtr root = xmlDocGetRootElement(d);
    const XmlProlog prolog = ReadXmlProlog(doc);
    // xmlValidateDtd works with the DTD passed to it in place of the document's own subset, so the
    // DOCTYPE name is compared here. The comparison is case-sensitive, unlike XmlNode::NameIs.
    if (root && prolog.hasDoctype && prolog.doctypeName != Text(root->name)) {
        if (maxErrors == 0)
            ++out.omittedErrors;
        else
            out.errors.push_back({std::max(0L, xmlGetLineNo(root)),
                                  "root element " + Text(root->name) +
                                      " does not match the document type " + prolog.doctypeName});
    }
    std::unique_ptr<xmlValidCtxt, FreeValidCtxt> valid(xmlNewValidCtxt());
    if (!valid) {
        out.dtd = DtdStatus::OutOfMemory;
        return out;
    }
    valid->error = nullptr;
    valid->warning = nullptr;
    valid->userData = nullptr;
    // The limit covers the root message too: with maxErrors 1 and a wrong root name, that message
    // takes the only place and each later error just raises omittedErrors.
    ErrorCollector errors(out.errors, maxErrors, &out.omittedErrors);
    // For each error in a document that has a URL, libxml2 walks back over every node before
    // the failing one (looking for XInclude starts): with many errors, time grows with their
    // square. The messages need no file name, so the URL is set aside while validating.
    struct UrlAside {
        xmlDocPtr doc;
        const xmlChar* url;
        ~UrlAside() { doc->URL = url; }
    } aside{d, d->URL};
    // `aside` puts the pointer back on leaving the function; without that the document would lose
    // its URL.
    d->URL = nullptr;
    xmlValidateDtd(valid.get(), d, dtd.get());
    return out;
}

XmlLineMessage FirstDiagnostic(const std::string& diagnostics) {
    XmlLineMessage first;
    std::size_t begin = 0;
    while (begin < diagnostics.size()) {
        std::size_t end = diagnostics.find('\n', begin);
        if (end == std::string::npos) end = diagnostics.size();
        const std::string line = diagnostics.substr(begin, end - begin);
        begin = end + 1;
        const std::size_t marker = line.find(": error: ");
        if (marker == std::string::npos) {
            if (first.message.empty()) first.message = line;
            continue;
        }
        XmlLineMessage found{0, line.substr(marker + 9)};
        const std::size_t colon = line.rfind(':', marker - 1);
        if (colon != std::string::npos) {
            const std::string digits = line.substr(colon + 1, marker - colon - 1);
            // At most nine digits, so the value fits a 32-bit long and std::stol cannot throw.
            if (!digits.empty() && digits.size() < 10 &&
                digits.find_first_not_of("0123456789") == std::string::npos)
                found.line = std::stol(digits);
        }
        return found;
    }
    return first;
}

long XmlLineOf(XmlNode node) {
    return node ? std::max(0L, xmlGetLineNo(node.get())) : 0;
}

// Visits text, CDATA, comments, processing instructions and attribute values in document order, an
// element's attributes before its content. The views point into the tree, so `visit` must not
// change the document, and must copy text it wants to keep beyond the document's life.
void VisitDocumentText(const XmlDocument& doc,
                       const std::function<void(long line, std::string_view text)>& visit) {
    xmlDocPtr d = doc.get();
    if (!d) return;
    // A node without a line of its own takes that of its nearest ancestor element that has one,
    // else 0.
    auto lineOf = [](xmlNodePtr node) {
        long line = xmlGetLineNo(node);
        for (xmlNodePtr up = node->parent; line <= 0 && up; up = up->parent)
            line = up->type == XML_ELEMENT_NODE ? xmlGetLineNo(up) : 0;
        return std::max(0L, line);
    };
    xmlNodePtr node = d->children;
    while (node) {
        switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE:
                if (node->content) {
                    const std::string_view text(reinterpret_cast<const char*>(node->content));
                    long line = lineOf(node);
                    // A text node's line is where its text ended.
                    if (node->type == XML_TEXT_NODE) {
                        long feeds = 0;
                        for (const char c : text) feeds += c == '\n';
                        line = std::max(line - feeds, 1L);
                    }
                    visit(line, text);
                }
                break;
            case XML_ELEMENT_NODE:
                for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                    // A value may be stored as several nodes; each is passed on separately, with
                    // the line of its element.
                    for (xmlNodePtr value = attr->children; value; value = value->next) {
                        if (value->content)
                            visit(lineOf(node), reinterpret_cast<const char*>(value->content));
                    }
                }
                break;
            default:
                break;
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs until an ancestor has a next sibling; reaching the document node ends the walk.
        // Using parent links instead of recursion keeps deep nesting off the stack.
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type == XML_DOCUMENT_NODE) node = nullptr;
        }
        if (node) node = node->next;
    }
}

}  // namespace orvo
