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

// Loads, walks and, for an update, saves. Everything that can throw stays inside.
bool RunDriver(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler, bool save,
               XmlResult& result) noexcept {
    result = XmlResult{};
    try {
        XmlDocument doc = XmlDocument::Load(fs, path, result);
        if (!doc) return false;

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
        if (!save) return true;

        XmlResult saveResult;
        const bool saved = doc.Save(fs, path, saveResult);
        saveResult.diagnostics.insert(0, result.diagnostics);
        result = std::move(saveResult);
        return saved;
    } catch (...) {
        // Only allocation failures of our own bookkeeping can get here.
        result.status = XmlStatus::OutOfMemory;
        return false;
    }
}

}  // namespace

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
