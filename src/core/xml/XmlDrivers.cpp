/*
 * Walks the elements of an XML file through a handler, either over a loaded tree or while the
 * bytes are still being parsed, and writes the changed tree back for an update. The tree path runs
 * load, walk, serialize, write, and each stage starts only if the one before it succeeded. The
 * streaming path drives the same handler calls from parser callbacks and never serializes. One
 * XmlResult passes through the stages, gathering diagnostics and the reason for a failure, and
 * exceptions are turned into a status before they reach a driver's caller.
 */
#include "core/xml/XmlDrivers.h"

#include "core/xml/XmlDiagnostics.h"
#include "core/xml/XmlPartsParser.h"

namespace orvo {

// Recursive, so stack use grows with the nesting depth of the elements descended into.
// OnEndElement is called even when the handler declines to descend, but not after a false from
// OnBeginElement or from a child.
bool WalkElement(XmlNode node, CXmlFileHandler& handler) {
    if (!node) return false;
    if (!handler.OnBeginElement(node)) return false;
    if (handler.IsDescendTarget(node)) {
        // Read after OnBeginElement, so children the handler adds there are walked too.
        XmlNode current = node.FirstChildElement();
        while (current) {
            // Because this handle is held during the visit, the handler must not free the
            // following sibling with DeleteChild, and an element it inserts directly after the
            // current one is not visited.
            const XmlNode next = current.NextSiblingElement();
            if (!WalkElement(current, handler)) return false;
            current = next;
        }
    }
    return handler.OnEndElement(node);
}

namespace {

// Runs `step`; an exception (only allocation failures of our own bookkeeping can throw) makes
// it fail with OutOfMemory. No exception leaves a driver.
template <class Step>
bool Guarded(XmlResult& result, Step step) noexcept {
    try {
        return step();
    } catch (...) {
        result.status = XmlStatus::OutOfMemory;
        return false;
    }
}

// Walks a loaded document and, for an update, serializes it into `updated`.
bool WalkDocument(const XmlDocument& doc, CXmlFileHandler& handler, std::string* updated,
                  XmlResult& result) {
    bool walked = false;
    {
        // Scoped to the walk alone, so the messages of the save arrive separately in `saveResult`.
        XmlDiagnosticsCapture capture;
        try {
            walked = WalkElement(doc.DocumentElement(), handler);
            if (!walked) result.status = XmlStatus::WalkAborted;
        } catch (...) {
            result.status = XmlStatus::HandlerThrew;
        }
        result.diagnostics += capture.Take();
    }
    if (!walked) return false;
    if (!updated) return true;

    XmlResult saveResult;
    const bool serialized = doc.Serialize(*updated, saveResult);
    // Keeps the messages in order of occurrence: load "a", walk "b" and save "c" end as "abc".
    saveResult.diagnostics.insert(0, result.diagnostics);
    result = std::move(saveResult);
    return serialized;
}

// Loads, walks and, for an update, saves. The file's bytes are let go once parsed.
bool RunDriver(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler, bool save,
               XmlResult& result) noexcept {
    result = XmlResult{};
    std::string updated;
    const bool walked = Guarded(result, [&] {
        // The document lives only inside this lambda, so its tree is freed before the file is
        // written; `updated` is declared outside because it must outlive it.
        const XmlDocument doc = XmlDocument::Load(fs, path, result);
        return doc && WalkDocument(doc, handler, save ? &updated : nullptr, result);
    });
    if (!walked) return false;
    return !save || WriteUpdate(fs, path, updated, result);
}

// WalkElement over a document handed over in parts: the document element's calls as the parts
// arrive, its children walked while they are elements.
class PartsWalk final : public XmlPartsVisitor {
public:
    explicit PartsWalk(CXmlFileHandler& handler) noexcept : handler_(handler) {}

    XmlStatus status() const noexcept { return status_; }

    void OnDocumentElementBegin(XmlNode element) noexcept override {
        Step([&] {
            if (!handler_.OnBeginElement(element)) return false;
            descend_ = handler_.IsDescendTarget(element);
            return true;
        });
    }
    void OnDocumentElementChild(XmlNode child) noexcept override {
        // For the children b, text, c, the walk visits b, the text sets `childrenDone_`, and c is
        // skipped, just as WalkElement stops when NextSiblingElement gives null.
        if (!descend_ || childrenDone_) return;
        if (!child.IsElement()) {
            childrenDone_ = true;  // text, a comment or an instruction ends the children
            return;
        }
        Step([&] { return WalkElement(child, handler_); });
    }
    void OnDocumentElementEnd(XmlNode element) noexcept override {
        Step([&] { return handler_.OnEndElement(element); });
    }

private:
    // Runs one step of the walk unless an earlier one failed; exceptions stop here.
    template <class Call>
    void Step(Call call) noexcept {
        // The callbacks return nothing to the parser, so the first failure is kept here and turns
        // later callbacks into no-ops, including the one for the end of the document element.
        if (status_ != XmlStatus::Ok) return;
        try {
            if (!call()) status_ = XmlStatus::WalkAborted;
        } catch (...) {
            status_ = XmlStatus::HandlerThrew;
        }
    }

    CXmlFileHandler& handler_;
    XmlStatus status_ = XmlStatus::Ok;
    bool descend_ = false;
    bool childrenDone_ = false;
};

bool WalkInParts(std::string_view bytes, const std::string& path, CXmlFileHandler& handler,
                 XmlResult& result) {
    PartsWalk walk(handler);
    // A parse failure takes precedence over the walk's status: if the handler returned false at
    // one child and the parse then fails, `result` keeps the parser's reason, not WalkAborted.
    if (!ParseXmlInParts(bytes, path, walk, result)) return false;
    result.status = walk.status();
    return result.ok();
}

}  // namespace

bool StreamXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                   XmlResult* result) noexcept {
    XmlResult local;
    XmlResult& out = result ? *result : local;
    // Clears what an earlier call may have left in a reused result.
    out = XmlResult{};
    return Guarded(out, [&] {
        std::string bytes;
        if (!ReadXmlBytes(fs, path, bytes, out)) return false;
        return WalkInParts(bytes, path, handler, out);
    });
}

bool StreamXmlBytes(std::string_view bytes, const std::string& path, CXmlFileHandler& handler,
                    XmlResult* result) noexcept {
    XmlResult local;
    XmlResult& out = result ? *result : local;
    out = XmlResult{};
    return Guarded(out, [&] { return WalkInParts(bytes, path, handler, out); });
}

bool WriteUpdate(IFileSystem& fs, const std::string& path, const std::string& updated,
                 XmlResult& result) noexcept {
    return Guarded(result, [&] {
        const int err = WriteFileAtomically(fs, path, updated);
        // Leaves `result` alone so that diagnostics from the load and walk survive a successful
        // save.
        if (err == 0) return true;
        result.status = XmlStatus::WriteFailed;
        result.error = err;
        return false;
    });
}

XmlDocument ParseForUpdate(const std::string& path, const std::string& original,
                           XmlResult& result) noexcept {
    result = XmlResult{};
    try {
        return XmlDocument::Parse(original, path, result);
    } catch (...) {
        result.status = XmlStatus::OutOfMemory;
        return XmlDocument();
    }
}

bool WorkOutXmlUpdate(const XmlDocument& doc, CXmlFileHandler& handler, std::string& updated,
                      XmlResult& result) noexcept {
    // Done before `doc` is tested, so bytes from an earlier update don't remain when the document
    // is empty. `result` is not reset, which keeps the parse's diagnostics or its reason for
    // failing.
    updated.clear();
    return doc && Guarded(result, [&] { return WalkDocument(doc, handler, &updated, result); });
}

bool WorkOutXmlUpdate(const std::string& path, const std::string& original,
                      CXmlFileHandler& handler, std::string& updated, XmlResult& result) noexcept {
    const XmlDocument doc = ParseForUpdate(path, original, result);
    return WorkOutXmlUpdate(doc, handler, updated, result);
}

bool ReadXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                 XmlResult* result) noexcept {
    XmlResult local;
    // With `save` false, WalkDocument gets a null `updated` and returns before serializing.
    return RunDriver(fs, path, handler, false, result ? *result : local);
}

bool ReadXmlFile(const std::string& path, CXmlFileHandler& handler, XmlResult* result) noexcept {
    return ReadXmlFile(RealFileSystem(), path, handler, result);
}

bool UpdateXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                   XmlResult* result) noexcept {
    XmlResult local;
    return RunDriver(fs, path, handler, true, result ? *result : local);
}

bool UpdateXmlFile(const std::string& path, CXmlFileHandler& handler, XmlResult* result) noexcept {
    return UpdateXmlFile(RealFileSystem(), path, handler, result);
}

}  // namespace orvo
