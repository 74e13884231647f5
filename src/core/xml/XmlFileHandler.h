// The handler of one management file and one direction (read or update).
//
// A driver (XmlDrivers.h) loads the file and walks its elements depth first, calling the
// handler at each element it reaches. The handler decides which elements the walk enters,
// hands what it reads to its owner, or changes the tree. A handler serves exactly one driver
// call: create it, run the driver, and only if the driver returned true ask CheckResult.
#pragma once

#include <string>

#include "core/xml/XmlDom.h"

namespace orvo {

class CMediaSession;

class CXmlFileHandler {
public:
    // `owner` is the media session that created the handler; it is not owned and must outlive
    // the handler. `path` is the full path of the file the handler serves.
    CXmlFileHandler(CMediaSession* owner, std::string path) : owner(owner), path(std::move(path)) {}
    virtual ~CXmlFileHandler() = default;
    CXmlFileHandler(const CXmlFileHandler&) = delete;
    CXmlFileHandler& operator=(const CXmlFileHandler&) = delete;

    // True when the step as a whole succeeded (a reader found what it must find). Asked by
    // the creator after the driver returned true.
    virtual bool CheckResult() = 0;
    // Called when the walk reaches an element; false aborts the whole walk.
    virtual bool OnBeginElement(XmlNode node) = 0;
    // Called when the walk leaves an element; false aborts the whole walk. The handler may
    // remove or replace the element here.
    virtual bool OnEndElement(XmlNode node) = 0;
    // Called right after OnBeginElement returned true: true visits the element's children.
    virtual bool IsDescendTarget(XmlNode node) = 0;

    CMediaSession* owner;
    std::string path;
};

}  // namespace orvo
