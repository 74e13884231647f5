// Capture of libxml2 diagnostics for one operation.
//
// libxml2 reports problems through per-thread error callbacks that print to the terminal by
// default. While an XmlDiagnosticsCapture is alive, every diagnostic that libxml2 raises on the
// calling thread is appended to the capture's text instead; the callbacks that were installed
// before are put back when it ends. Captures nest: the innermost one receives the messages.
// Nothing here throws, and nothing is ever printed.
#pragma once

#include <libxml/xmlerror.h>

#include <string>

namespace orvo {

class XmlDiagnosticsCapture {
public:
    XmlDiagnosticsCapture() noexcept;
    ~XmlDiagnosticsCapture();
    XmlDiagnosticsCapture(const XmlDiagnosticsCapture&) = delete;
    XmlDiagnosticsCapture& operator=(const XmlDiagnosticsCapture&) = delete;

    // The messages captured so far, one per line ("file:line: message"). Very long output is
    // cut at a fixed size with a final "..." line.
    const std::string& text() const noexcept { return text_; }
    // Adds a line of our own (for example a refused entity). Never throws.
    void Add(const std::string& line) noexcept;
    // Moves the captured text out, leaving the capture empty.
    std::string Take() noexcept;

private:
    xmlStructuredErrorFunc previousStructured_;
    void* previousStructuredContext_;
    xmlGenericErrorFunc previousGeneric_;
    void* previousGenericContext_;
    std::string text_;
    bool truncated_ = false;

    friend struct XmlDiagnosticsCallbacks;
};

}  // namespace orvo
