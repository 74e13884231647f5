#include "core/xml/XmlParseRules.h"

#include <libxml/parserInternals.h>

#include <climits>
#include <mutex>

#include "core/xml/XmlEncodings.h"

namespace orvo::xmlparse {
namespace {

thread_local RuledParse* t_current = nullptr;

bool IsTextLike(xmlNodePtr n) {
    return n && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE ||
                 n->type == XML_ENTITY_REF_NODE);
}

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
        if (!parse) return g_previousLoader ? g_previousLoader(url, id, ctxt) : nullptr;
        AddLine(parse->capture_, "external entity not loaded: ", url ? url : id);
        return nullptr;
    }
};

namespace {

void InstallEntityLoader() {
    static std::once_flag once;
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
    previous_ = t_current;
    t_current = this;
    doc.reset(xmlCtxtReadMemory(ctxt_, bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_BIG_LINES));
    t_current = previous_;

    XmlStatus status = XmlStatus::Ok;
    if (entityDeclared_ || (doc && DeclaresEntities(doc->intSubset)))
        status = XmlStatus::EntityDeclared;
    else if (!doc || !ctxt_->wellFormed)
        status = XmlStatus::ParseFailed;
    else if (!xmlDocGetRootElement(doc.get()))
        status = XmlStatus::NoDocumentElement;
    if (status != XmlStatus::Ok) doc.reset();
    return status;
}

void RuledParse::RefuseEntities() noexcept {
    entityDeclared_ = true;
    if (ctxt_) xmlStopParser(ctxt_);
}

bool IsBlankText(xmlNodePtr node) noexcept {
    if (!node || node->type != XML_TEXT_NODE) return false;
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
        xmlNodePtr up = node->parent;
        xmlNodePtr next = node->next;
        if (IsBlankText(node) && (node->prev || node->next) && !IsTextLike(node->prev) &&
            !IsTextLike(node->next) && xmlNodeGetSpacePreserve(up) != 1) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        } else if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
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
    if (dtd->entities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) return true;
    if (dtd->pentities && xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0)
        return true;
    for (xmlNodePtr n = dtd->children; n; n = n->next) {
        if (n->type == XML_ENTITY_DECL) return true;
    }
    return false;
}

}  // namespace orvo::xmlparse
