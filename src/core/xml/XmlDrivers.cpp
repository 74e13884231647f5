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

// Parses `bytes`, walks the document and, for an update, serializes it into `updated`.
// Everything that can throw stays inside.
bool WalkBytes(const std::string& bytes, const std::string& path, CXmlFileHandler& handler,
               std::string* updated, XmlResult& result) noexcept {
    try {
        XmlDocument doc = XmlDocument::Parse(bytes, path, result);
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
        if (!updated) return true;

        XmlResult saveResult;
        const bool serialized = doc.Serialize(*updated, saveResult);
        saveResult.diagnostics.insert(0, result.diagnostics);
        result = std::move(saveResult);
        return serialized;
    } catch (...) {
        // Only allocation failures of our own bookkeeping can get here.
        result.status = XmlStatus::OutOfMemory;
        return false;
    }
}

// Runs a file-system step that returns 0 or an errno; a failure sets `status` and the errno.
template <class Step>
bool FileStep(XmlStatus status, XmlResult& result, Step step) noexcept {
    try {
        if (const int err = step()) {
            result.status = status;
            result.error = err;
            return false;
        }
    } catch (...) {
        result.status = XmlStatus::OutOfMemory;
        return false;
    }
    return true;
}

// Loads, walks and, for an update, saves.
bool RunDriver(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler, bool save,
               XmlResult& result) noexcept {
    result = XmlResult{};
    std::string bytes;
    std::string updated;
    if (!FileStep(XmlStatus::ReadFailed, result, [&] { return ReadWholeFile(fs, path, bytes); }))
        return false;
    if (!WalkBytes(bytes, path, handler, save ? &updated : nullptr, result)) return false;
    if (!save) return true;
    return WriteUpdate(fs, path, updated, result);
}

}  // namespace

bool WriteUpdate(IFileSystem& fs, const std::string& path, const std::string& updated,
                 XmlResult& result) noexcept {
    return FileStep(XmlStatus::WriteFailed, result,
                    [&] { return WriteFileAtomically(fs, path, updated); });
}

bool WorkOutXmlUpdate(const std::string& path, const std::string& original,
                      CXmlFileHandler& handler, std::string& updated, XmlResult& result) noexcept {
    result = XmlResult{};
    updated.clear();
    return WalkBytes(original, path, handler, &updated, result);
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
