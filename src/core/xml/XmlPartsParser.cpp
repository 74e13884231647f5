#include "core/xml/XmlPartsParser.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include "core/xml/XmlDiagnostics.h"
#include "core/xml/XmlParseRules.h"

namespace orvo {
namespace {

// The state of one parse in parts, reached from the SAX callbacks through RuledParse::user.
struct PartsState {
    XmlPartsVisitor* visitor = nullptr;
    xmlNodePtr documentElement = nullptr;
    bool preserveSpace = false;  // xml:space="preserve" on the document element
};

PartsState* StateOf(xmlParserCtxtPtr ctxt) {
    xmlparse::RuledParse* parse = xmlparse::RuledParse::Current();
    return parse && parse->ctxt() == ctxt ? static_cast<PartsState*>(parse->user) : nullptr;
}

void FreeChild(xmlNodePtr child) {
    xmlUnlinkNode(child);
    xmlFreeNode(child);
}

// Hands over and frees what has gathered under the document element since the last child
// element: text, comments, processing instructions. Only called between complete children,
// so no text node is still growing.
void HandOverLooseChildren(PartsState& state) {
    xmlNodePtr child = state.documentElement->children;
    while (child) {
        xmlNodePtr next = child->next;
        if (state.preserveSpace || !xmlparse::IsBlankText(child))
            state.visitor->OnDocumentElementChild(XmlNode(child));
        FreeChild(child);
        child = next;
    }
}

void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                  int namespaceCount, const xmlChar** namespaces, int attributeCount,
                  int defaultedCount, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    PartsState* state = StateOf(ctxt);
    const int depth = ctxt->nodeNr;  // of the parent: 0 for the document element
    if (state && depth == 1 && state->documentElement) HandOverLooseChildren(*state);
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaceCount, namespaces, attributeCount,
                          defaultedCount, attributes);
    if (!state || depth != 0 || ctxt->nodeNr != 1 || !ctxt->node) return;
    // The document type declaration lies before the document element: complete by now.
    if (ctxt->myDoc && xmlparse::DeclaresEntities(ctxt->myDoc->intSubset)) {
        xmlparse::RuledParse::Current()->RefuseEntities();
        return;
    }
    state->documentElement = ctxt->node;
    state->preserveSpace = xmlNodeGetSpacePreserve(ctxt->node) == 1;
    state->visitor->OnDocumentElementBegin(XmlNode(ctxt->node));
}

void EndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    PartsState* state = StateOf(ctxt);
    const int depth = ctxt->nodeNr;
    xmlNodePtr ended = ctxt->node;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    if (!state || !state->documentElement || !ended) return;
    if (depth == 2 && ended->parent == state->documentElement) {
        xmlparse::DropBlankText(ended);
        state->visitor->OnDocumentElementChild(XmlNode(ended));
        FreeChild(ended);
    } else if (depth == 1 && ended == state->documentElement) {
        HandOverLooseChildren(*state);
        state->visitor->OnDocumentElementEnd(XmlNode(ended));
    }
}

// A start tag seen by a parse that builds nothing: whether the document element began.
void NoteStartElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlparse::RuledParse* parse = xmlparse::RuledParse::Current();
    if (parse && parse->ctxt() == ctxt && ctxt->nameNr == 0)
        *static_cast<bool*>(parse->user) = true;
}

}  // namespace

bool CheckXmlParses(std::string_view bytes, const std::string& url, XmlResult& result) noexcept {
    result = XmlResult{};
    XmlDiagnosticsCapture capture;
    bool documentElement = false;
    xmlparse::DocPtr doc;
    {
        xmlparse::RuledParse parse(capture);
        if (xmlParserCtxtPtr ctxt = parse.ctxt()) {
            // The document type declaration is still built: the entity rules read it.
            parse.user = &documentElement;
            xmlSAXHandlerPtr sax = ctxt->sax;
            sax->startElementNs = NoteStartElement;
            sax->endElementNs = nullptr;
            sax->characters = nullptr;
            sax->ignorableWhitespace = nullptr;
            sax->cdataBlock = nullptr;
            sax->comment = nullptr;
            sax->processingInstruction = nullptr;
            sax->reference = nullptr;
        }
        result.status = parse.Parse(bytes, url, doc);
    }
    // Nothing was built under the document: its element counts as seen when it began.
    if (result.status == XmlStatus::NoDocumentElement && documentElement)
        result.status = XmlStatus::Ok;
    result.diagnostics = capture.Take();
    return result.ok();
}

bool ParseXmlInParts(std::string_view bytes, const std::string& url, XmlPartsVisitor& visitor,
                     XmlResult& result) noexcept {
    result = XmlResult{};
    XmlDiagnosticsCapture capture;
    PartsState state;
    state.visitor = &visitor;
    xmlparse::DocPtr doc;
    {
        xmlparse::RuledParse parse(capture);
        if (parse.ctxt()) {
            parse.user = &state;
            parse.ctxt()->sax->startElementNs = StartElement;
            parse.ctxt()->sax->endElementNs = EndElement;
        }
        result.status = parse.Parse(bytes, url, doc);
    }
    result.diagnostics = capture.Take();
    return result.ok();
}

}  // namespace orvo
