// A handler for the XML layer's tests: records every call and does what the test asks.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/xml/XmlFileHandler.h"

namespace orvo::test {

class RecordingHandler final : public CXmlFileHandler {
public:
    explicit RecordingHandler(std::string path = {}) : CXmlFileHandler(nullptr, std::move(path)) {}

    // "<name" for a begin, ">name" for an end.
    std::vector<std::string> calls;
    // Elements whose children are visited; all when empty.
    std::function<bool(XmlNode)> descend;
    // Called at each begin / end; its result is the handler's answer (true when empty).
    std::function<bool(XmlNode)> onBegin;
    std::function<bool(XmlNode)> onEnd;

    bool CheckResult() override { return true; }
    bool OnBeginElement(XmlNode node) override {
        calls.push_back("<" + node.Name());
        return onBegin ? onBegin(node) : true;
    }
    bool OnEndElement(XmlNode node) override {
        calls.push_back(">" + node.Name());
        return onEnd ? onEnd(node) : true;
    }
    bool IsDescendTarget(XmlNode node) override { return descend ? descend(node) : true; }
};

}  // namespace orvo::test
