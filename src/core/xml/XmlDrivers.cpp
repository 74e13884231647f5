#include "xml/XmlDrivers.h"

#include "xml/XmlDiagnostics.h"

namespace orvo {

bool WalkElement(XmlNode node, CXmlFileHandler& handler) {
    if (!node) return false;
    if (!handler.OnBeginElement(node)) return false;
    if (handler.IsDescendTarget(node)) {
        XmlNode current = node.FirstChildElement();
        while (current) {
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
        const XmlDocument doc = XmlDocument::Load(fs, path, result);
        return doc && WalkDocument(doc, handler, save ? &updated : nullptr, result);
    });
    if (!walked) return false;
    return !save || WriteUpdate(fs, path, updated, result);
}

}  // namespace

bool WriteUpdate(IFileSystem& fs, const std::string& path, const std::string& updated,
                 XmlResult& result) noexcept {
    return Guarded(result, [&] {
        const int err = WriteFileAtomically(fs, path, updated);
        if (err == 0) return true;
        result.status = XmlStatus::WriteFailed;
        result.error = err;
        return false;
    });
}

bool WorkOutXmlUpdate(const std::string& path, const std::string& original,
                      CXmlFileHandler& handler, std::string& updated, XmlResult& result) noexcept {
    result = XmlResult{};
    updated.clear();
    return Guarded(result, [&] {
        const XmlDocument doc = XmlDocument::Parse(original, path, result);
        return doc && WalkDocument(doc, handler, &updated, result);
    });
}

bool ReadXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                 XmlResult* result) noexcept {
    XmlResult local;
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
