// The handlers of INDEX_D.XML, the index file at the root of a delivery medium.
//
// Both walk gyomudata and 基礎情報 only and act on every 適用要領基準 they reach, wherever it
// stands among the entered elements. Element names are compared ignoring ASCII case.
//
// The owner (the media session) must not be null and must outlive the handler.
#pragma once

#include <string>

#include "core/xml/XmlFileHandler.h"

namespace orvo {

// Reads the index edition into the owner (SetIndexEdition; the last one reached wins).
// CheckResult is false when the owner's index edition is empty afterwards.
class CIndexFileReader final : public CXmlFileHandler {
public:
    using CXmlFileHandler::CXmlFileHandler;

    bool CheckResult() override;
    bool OnBeginElement(XmlNode node) override;
    bool OnEndElement(XmlNode node) override;
    bool IsDescendTarget(XmlNode node) override;
};

// Replaces the text of 適用要領基準 by the owner's GetNewIndexEdition. When the index
// edition matches no record of the table the new edition is empty and the element is left
// as it is: a medium never loses its edition. OnBeginElement is false (the walk aborts and
// nothing is saved) only when the new text cannot be stored. CheckResult is always true.
class CIndexFileWriter final : public CXmlFileHandler {
public:
    using CXmlFileHandler::CXmlFileHandler;

    bool CheckResult() override;
    bool OnBeginElement(XmlNode node) override;
    bool OnEndElement(XmlNode node) override;
    bool IsDescendTarget(XmlNode node) override;
};

}  // namespace orvo
