/*
 * Routes libxml2's two kinds of error callback into one bounded text buffer. Constructing a
 * capture saves the installed handlers and contexts, then installs its own with itself as context;
 * the callbacks turn each report into a string and pass it to Add, which enforces the size limit.
 * Destruction reinstalls what was saved, so nested captures must end in reverse order of
 * construction.
 */
#include "core/xml/XmlDiagnostics.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>

namespace orvo {

namespace {
constexpr std::size_t kMaxDiagnosticsBytes = 16 * 1024;
}  // namespace

struct XmlDiagnosticsCallbacks {
    static void Structured(void* context, xmlErrorPtr error) {
        auto* capture = static_cast<XmlDiagnosticsCapture*>(context);
        if (!capture || !error) return;
        std::string line;
        try {
            if (error->file) line += error->file;
            if (error->line > 0) line += ":" + std::to_string(error->line);
            if (!line.empty()) line += ": ";
            line += error->level == XML_ERR_WARNING ? "warning: " : "error: ";
            line += error->message ? error->message : "(no message)";
        } catch (...) {
            return;
        }
        capture->Add(line);
    }

    static void Generic(void* context, const char* format, ...) {
        auto* capture = static_cast<XmlDiagnosticsCapture*>(context);
        if (!capture || !format) return;
        // Longer messages are cut to 1023 characters; each call becomes its own line.
        char buffer[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        capture->Add(buffer);
    }
};

XmlDiagnosticsCapture::XmlDiagnosticsCapture() noexcept
    : previousStructured_(xmlStructuredError),
      previousStructuredContext_(xmlStructuredErrorContext),
      previousGeneric_(xmlGenericError),
      previousGenericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, &XmlDiagnosticsCallbacks::Structured);
    xmlSetGenericErrorFunc(this, &XmlDiagnosticsCallbacks::Generic);
}

XmlDiagnosticsCapture::~XmlDiagnosticsCapture() {
    xmlSetStructuredErrorFunc(previousStructuredContext_, previousStructured_);
    xmlSetGenericErrorFunc(previousGenericContext_, previousGeneric_);
}

void XmlDiagnosticsCapture::Add(const std::string& line) noexcept {
    if (truncated_) return;
    try {
        std::string clean = line;
        while (!clean.empty() && (clean.back() == '\n' || clean.back() == '\r')) clean.pop_back();
        // The 1 is the newline: with 16380 bytes held, a 3-byte line still fits, a 4-byte one ends
        // the capture.
        if (text_.size() + clean.size() + 1 > kMaxDiagnosticsBytes) {
            text_ += "...\n";
            truncated_ = true;
            return;
        }
        text_ += clean;
        text_ += '\n';
    } catch (...) {
        truncated_ = true;
    }
}

std::string XmlDiagnosticsCapture::Take() noexcept {
    // Swapping allocates nothing, and clearing the flag lets Add collect again.
    std::string out;
    out.swap(text_);
    truncated_ = false;
    return out;
}

}  // namespace orvo
