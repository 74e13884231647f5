/*
 * Checks a document's raw bytes against markup limits, parses them with libxml2 while refusing
 * entity declarations, and supplies the tree checks used on the result. Parse runs
 * FindMarkupExcess first, then publishes its object in a thread-local pointer while libxml2 works,
 * because the entity loader is process-wide and has no other way to find the parse it serves. The
 * callbacks record a refusal in that object and stop the parser; Parse turns the record into a
 * status once libxml2 returns. DropBlankText is left to callers, who run it on a finished subtree.
 */
#include "core/xml/XmlParseRules.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "core/xml/XmlEncodings.h"

namespace orvo::xmlparse {
namespace {

// Non-null only while Parse is inside xmlCtxtReadIO, which is how the entity loader tells a ruled
// parse from other libxml2 use on the same thread.
thread_local RuledParse* t_current = nullptr;

// A reference node stands for text because entities are not substituted, so a blank beside one is
// content. A null sibling counts as no text.
bool IsTextLike(xmlNodePtr n) {
    return n && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE ||
                 n->type == XML_ENTITY_REF_NODE);
}

// Reached from libxml2 callbacks, and no exception may unwind through its C frames.
void AddLine(XmlDiagnosticsCapture& capture, const char* what, const char* name) noexcept {
    try {
        capture.Add(std::string(what) + (name ? name : "?"));
    } catch (...) {
        // No memory for the line: the status still says why the parse failed.
    }
}

// Nothing outside the document's bytes is read while we parse. Other users of libxml2 in the
// process keep the loader they had.
xmlExternalEntityLoader g_previousLoader = nullptr;

}  // namespace

struct RuledParseCallbacks {
    static void RefuseEntityDecl(void* ctx, const xmlChar* name) {
        if (RuledParse* parse = RuledParse::Current()) {
            parse->entityDeclared_ = true;
            AddLine(parse->capture_,
                    "entity declaration refused: ", reinterpret_cast<const char*>(name));
        }
        // Stopping does not say why, so entityDeclared_ is set first for Parse to read. libxml2's
        // own handler is not called, so the declaration never enters the DTD's tables.
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
    static void OnEntityDecl(void* ctx, const xmlChar* name, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
        RefuseEntityDecl(ctx, name);
    }
    static void OnUnparsedEntityDecl(void* ctx, const xmlChar* name, const xmlChar*, const xmlChar*,
                                     const xmlChar*) {
        RefuseEntityDecl(ctx, name);
    }
    static xmlParserInputPtr GuardedEntityLoader(const char* url, const char* id,
                                                 xmlParserCtxtPtr ctxt) {
        RuledParse* parse = RuledParse::Current();
        // No ruled parse is running on this thread, so the request goes to the loader that was
        // installed before.
        if (!parse) return g_previousLoader ? g_previousLoader(url, id, ctxt) : nullptr;
        AddLine(parse->capture_, "external entity not loaded: ", url ? url : id);
        return nullptr;
    }
};

namespace {

// Hands libxml2 the next piece of the bytes left to parse (a std::string_view), as it asks
// for them: no copy of the whole document, as xmlCtxtReadMemory makes, and its conversion to
// UTF-8 goes a piece at a time as well.
int ReadUnparsed(void* context, char* buffer, int length) {
    // Shortens the caller's view in place, so the next call continues after the bytes just copied;
    // 0 tells libxml2 the input has ended.
    auto& unparsed = *static_cast<std::string_view*>(context);
    if (length <= 0) return 0;
    const std::size_t n = std::min(unparsed.size(), static_cast<std::size_t>(length));
    std::memcpy(buffer, unparsed.data(), n);
    unparsed.remove_prefix(n);
    return static_cast<int>(n);
}

void InstallEntityLoader() {
    static std::once_flag once;
    // Installing twice would store the guarded loader as its own predecessor, and delegating to it
    // would recurse without end.
    std::call_once(once, [] {
        g_previousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(RuledParseCallbacks::GuardedEntityLoader);
    });
}

}  // namespace

RuledParse::RuledParse(XmlDiagnosticsCapture& capture) noexcept : capture_(capture) {
    EnsureXmlLibraryReady();
    InstallEntityLoader();
    ctxt_ = xmlNewParserCtxt();
    if (ctxt_ && !ctxt_->sax) {
        xmlFreeParserCtxt(ctxt_);
        ctxt_ = nullptr;
    }
    if (ctxt_) {
        // The handler table belongs to this context alone, so other parses in the process keep
        // their own entity handling.
        ctxt_->sax->entityDecl = RuledParseCallbacks::OnEntityDecl;
        ctxt_->sax->unparsedEntityDecl = RuledParseCallbacks::OnUnparsedEntityDecl;
    }
}

RuledParse::~RuledParse() {
    if (ctxt_) xmlFreeParserCtxt(ctxt_);
}

RuledParse* RuledParse::Current() noexcept {
    return t_current;
}

XmlStatus RuledParse::Parse(std::string_view bytes, const std::string& url, DocPtr& doc) noexcept {
    doc.reset();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return XmlStatus::TooLarge;
    if (!ctxt_) return XmlStatus::OutOfMemory;
    // Runs before libxml2 sees the bytes, since the cost being limited arises during the parse.
    // Lines count from 1, so a line of 0 means no excess.
    if (const MarkupExcess excess = FindMarkupExcess(bytes, kMaxAttributesPerTag, kMaxElements);
        excess.line) {
        try {
            capture_.Add(url + ":" + std::to_string(excess.line) + ": error: " +
                         (excess.kind == MarkupExcess::Kind::Attributes
                              ? "a start tag with more than " +
                                    std::to_string(kMaxAttributesPerTag) + " attributes"
                              : "more than " + std::to_string(kMaxElements) + " elements") +
                         " (refused)");
        } catch (...) {
            // No memory for the message: the refusal stands without it.
        }
        return XmlStatus::ParseFailed;
    }
    // Saved and restored so that a parse started from a SAX callback of another one on this thread
    // gives the outer parse its pointer back.
    previous_ = t_current;
    t_current = this;
    unparsed_ = bytes;
    doc.reset(xmlCtxtReadIO(ctxt_, ReadUnparsed, nullptr, &unparsed_, url.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES));
    t_current = previous_;

    XmlStatus status = XmlStatus::Ok;
    // Tested first because a refused parse is also cut short and would otherwise be reported as a
    // plain parse failure. NoDocumentElement comes last, so it implies well-formed input;
    // CheckXmlParses relies on that to turn it into Ok.
    if (entityDeclared_ || (doc && DeclaresEntities(doc->intSubset)))
        status = XmlStatus::EntityDeclared;
    else if (!doc || !ctxt_->wellFormed)
        status = XmlStatus::ParseFailed;
    else if (!xmlDocGetRootElement(doc.get()))
        status = XmlStatus::NoDocumentElement;
    if (status != XmlStatus::Ok) doc.reset();
    return status;
}

// Callable from a SAX callback: the flag outlives the stopped parse and makes Parse return
// EntityDeclared.
void RuledParse::RefuseEntities() noexcept {
    entityDeclared_ = true;
    if (ctxt_) xmlStopParser(ctxt_);
}

namespace {

// How a document's characters lie in its bytes, detected as libxml2 detects its encoding.
struct CodeUnits {
    int size = 1;  // bytes per code unit: 1, 2 (UTF-16) or 4 (UTF-32)
    bool bigEndian = false;
    bool ebcdic = false;
};

CodeUnits CodeUnitsOf(std::string_view b) {
    const auto starts = [&](std::string_view prefix) {
        return b.substr(0, prefix.size()) == prefix;
    };
    using namespace std::string_view_literals;
    // The four-byte patterns must come before the two-byte ones: FF FE 00 00 also starts with FF
    // FE and would pass for UTF-16. The sv suffix keeps the zero bytes inside the literals.
    if (starts("\x00\x00\xFE\xFF"sv) || starts("\x00\x00\x00\x3C"sv)) return {4, true, false};
    if (starts("\xFF\xFE\x00\x00"sv) || starts("\x3C\x00\x00\x00"sv)) return {4, false, false};
    if (starts("\xFE\xFF"sv) || starts("\x00\x3C\x00\x3F"sv)) return {2, true, false};
    if (starts("\xFF\xFE"sv) || starts("\x3C\x00\x3F\x00"sv)) return {2, false, false};
    if (starts("\x4C\x6F\xA7\x94"sv)) return {1, false, true};
    return {};
}

// The ASCII character a code unit stands for; 0 for anything else.
char AsciiOf(const CodeUnits& units, const unsigned char* p) {
    std::uint32_t value = 0;
    // Assembles the unit by byte order: big-endian 00 3C shifts 00 by 8 and 3C by 0, giving 0x3C,
    // as does little-endian 3C 00.
    for (int i = 0; i < units.size; ++i)
        value |= std::uint32_t(p[i]) << (8 * (units.bigEndian ? units.size - 1 - i : i));
    // Comparing the whole unit keeps a wide character from passing for markup: U+013C contains the
    // byte 3C, but its value 0x13C yields 0.
    if (!units.ebcdic) return value < 0x80 ? static_cast<char>(value) : 0;
    switch (value) {  // the characters a start tag is found by, where EBCDIC code pages agree
        case 0x4C:
            return '<';
        case 0x6E:
            return '>';
        case 0x7E:
            return '=';
        case 0x7F:
            return '"';
        case 0x7D:
            return '\'';
        case 0x5A:
            return '!';
        case 0x6F:
            return '?';
        case 0x61:
            return '/';
        case 0x25:
            return '\n';
        default:
            return 0;
    }
}

}  // namespace

MarkupExcess FindMarkupExcess(std::string_view bytes, std::size_t maxAttributes,
                              std::size_t maxElements) noexcept {
    const CodeUnits units = CodeUnitsOf(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto step = static_cast<std::size_t>(units.size);
    // Drops an incomplete last unit so that no read passes the end: 7 bytes of UTF-16 give an end
    // of 6.
    const std::size_t end = bytes.size() - bytes.size() % step;
    const bool plain = step == 1 && !units.ebcdic;
    const auto at = [&](std::size_t i) {
        return plain ? (p[i] < 0x80 ? static_cast<char>(p[i]) : 0) : AsciiOf(units, p + i);
    };
    // The next code unit from `i` on that is `c` (`end` when there is none).
    const auto next = [&](std::size_t i, char c) {
        if (plain) {
            // The bounds test also keeps memchr away from the null pointer an empty view may hold.
            const void* found = i < end ? std::memchr(p + i, c, end - i) : nullptr;
            return found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - p)
                         : end;
        }
        while (i < end && at(i) != c) i += step;
        return i;
    };
    // Counts from the start of the bytes, but runs only once a limit is exceeded, so accepted
    // documents do not pay for it.
    const auto lineOf = [&](std::size_t i) {
        long line = 1;
        for (std::size_t j = 0; j < i; j += step) line += at(j) == '\n';
        return line;
    };

    std::size_t elements = 0;
    // The search resumes at the character that ended the last tag, so a '<' that broke off a start
    // tag is itself examined as the next one.
    for (std::size_t i = next(0, '<'); i < end; i = next(i, '<')) {
        const std::size_t tag = i;
        i += step;
        if (i >= end) break;
        const char first = at(i);
        // Comments, CDATA, declarations and processing instructions are skipped to the next
        // '>'; end tags have no attributes.
        if (first == '!' || first == '?' || first == '/') {
            i = next(i, '>');
            continue;
        }
        // The limit itself is allowed: with maxElements 2, the third start tag is the one
        // reported.
        if (++elements > maxElements) return {lineOf(tag), MarkupExcess::Kind::Elements};
        char quote = 0;
        std::size_t attributes = 0;
        // Counts '=' outside quotes as attributes: <a b="1>2" c='x=y'> gives 2, since the quoted
        // '>' and '=' are passed over.
        for (; i < end; i += step) {
            const char c = at(i);
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++attributes > maxAttributes)
                    return {lineOf(tag), MarkupExcess::Kind::Attributes};
            } else if (c == '>' || c == '<') {
                break;
            }
        }
    }
    return {};
}

bool IsBlankText(xmlNodePtr node) noexcept {
    if (!node || node->type != XML_TEXT_NODE) return false;
    // A text node without content is blank too; CDATA is not, whatever it holds.
    if (!node->content) return true;
    for (const xmlChar* p = node->content; *p; ++p) {
        if (!IsXmlSpace(static_cast<char>(*p))) return false;
    }
    return true;
}

void DropBlankText(xmlNodePtr root) noexcept {
    // Iterative depth-first walk; the tree is freshly parsed, so no handles exist yet.
    xmlNodePtr node = root->children;
    while (node) {
        // Both links are read now because the node may be freed below.
        xmlNodePtr up = node->parent;
        xmlNodePtr next = node->next;
        // In <a> <b/> </a> both blanks go; in <a> </a> the blank is an only child and stays. The
        // xml:space lookup also consults ancestors, even above root, so it is left until last.
        if (IsBlankText(node) && (node->prev || node->next) && !IsTextLike(node->prev) &&
            !IsTextLike(node->next) && xmlNodeGetSpacePreserve(up) != 1) {
            // xmlFreeNode does not unlink, so without this the siblings would point at freed
            // memory.
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs to the nearest ancestor with a following sibling, stopping at root so that the
        // walk never reaches root's own siblings.
        while (!next) {
            if (!up || up == root) return;
            next = up->next;
            up = up->parent;
        }
        node = next;
    }
}

bool DeclaresEntities(xmlDtdPtr dtd) noexcept {
    if (!dtd) return false;
    // General and parameter entities lie in separate tables, and a table may exist but be empty,
    // hence the size test. The child list is searched as well; a hit in any of the three is
    // enough.
    if (dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) return true;
    if (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0)
        return true;
    for (xmlNodePtr n = dtd->children; n; n = n->next) {
        if (n->type == XML_ENTITY_DECL) return true;
    }
    return false;
}

}  // namespace orvo::xmlparse
