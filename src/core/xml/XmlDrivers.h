// Reading and updating a management file through a handler.
//
// Load options: entities are never substituted, no external entity or document type
// definition is fetched, no validation; white-space-only text between elements is dropped,
// and a document whose document type declaration declares entities is refused.
//
// No exception leaves a driver: a handler that throws makes the call return false. `result`,
// when given, receives why the call failed and libxml2's diagnostics.
#pragma once

#include <string>

#include "core/sys/FileSystem.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlFileHandler.h"

namespace orvo {

// The depth-first walk. Returns false when `node` is null or a handler call returned false;
// then no further handler call is made. The next sibling is taken before an element is
// visited, so the handler may remove the element it is at. Children are followed along the
// sibling chain only while they are elements: text, a comment or a processing instruction
// ends the visit of that element's children. Handler exceptions pass through.
bool WalkElement(XmlNode node, CXmlFileHandler& handler);

// Loads the file and walks its document element. True when the file was loaded and the walk
// returned true. The file is never written.
bool ReadXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                 XmlResult* result = nullptr) noexcept;
bool ReadXmlFile(const std::string& path, CXmlFileHandler& handler,
                 XmlResult* result = nullptr) noexcept;

// Reads the file as ReadXmlFile does without holding its whole tree (ParseXmlInParts): the
// children of the document element are parsed, walked and freed one at a time. The handler
// gets the calls the tree walk would give it, in the same order, provided its calls at the
// document element look at the element's name and attributes only (its children are not
// there yet, or already gone). The walk runs while the file is parsed, so the handler may
// have been called when the file turns out to be refused as a whole (any failure other than
// WalkAborted and HandlerThrew), where ReadXmlFile makes no call: the caller must then
// discard what the handler did.
bool StreamXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                   XmlResult* result = nullptr) noexcept;
// The same on bytes already read from `path` (named in diagnostics only).
bool StreamXmlBytes(std::string_view bytes, const std::string& path, CXmlFileHandler& handler,
                    XmlResult* result = nullptr) noexcept;

// Loads the file, walks its document element (the handler may change the tree) and, only if
// the walk returned true, saves the document back to `path` atomically in its declared
// encoding. True only when the save succeeded; otherwise the file is untouched and a missing
// file is not created.
bool UpdateXmlFile(IFileSystem& fs, const std::string& path, CXmlFileHandler& handler,
                   XmlResult* result = nullptr) noexcept;
bool UpdateXmlFile(const std::string& path, CXmlFileHandler& handler,
                   XmlResult* result = nullptr) noexcept;

// The two halves of UpdateXmlFile, for an update worked out ahead of writing it.
// WorkOutXmlUpdate parses `original` as the content of `path` (named in diagnostics only),
// walks it and serializes the document into `updated`: true when the walk returned true and
// `updated` holds the file's new bytes. It touches no file, so it may run on another thread
// while the caller goes on with work that touches neither the handler nor what it reads.
bool WorkOutXmlUpdate(const std::string& path, const std::string& original,
                      CXmlFileHandler& handler, std::string& updated, XmlResult& result) noexcept;
// The same in two steps, for a parse made before the handler is ready: ParseForUpdate
// parses `original` (empty when it is not well-formed, `result` saying why), and
// WorkOutXmlUpdate walks and serializes that document, false for an empty one.
XmlDocument ParseForUpdate(const std::string& path, const std::string& original,
                           XmlResult& result) noexcept;
bool WorkOutXmlUpdate(const XmlDocument& doc, CXmlFileHandler& handler, std::string& updated,
                      XmlResult& result) noexcept;
// Replaces the file at `path` with `updated` atomically (WriteFileAtomically). On failure
// `result` says so and the file is untouched; on success `result` is left as it was.
bool WriteUpdate(IFileSystem& fs, const std::string& path, const std::string& updated,
                 XmlResult& result) noexcept;

}  // namespace orvo
