/*
 * Carries the edition text between an index XML file and its owner. The reader stores the text of
 * the edition element in the owner; the writer replaces that text with the owner's new edition.
 * Both descend into the same container elements.
 */
#include "core/formats/IndexFileHandlers.h"

#include "core/model/MediaSession.h"

namespace orvo {
namespace {

constexpr char kEditionElement[] = "適用要領基準";

bool IsIndexContainer(XmlNode node) {
    return node.NameIs("gyomudata") || node.NameIs("基礎情報");
}

}  // namespace

bool CIndexFileReader::CheckResult() {
    // Fails when the owner has no edition after reading, whether the element was absent or empty.
    return !owner->GetIndexEdition().empty();
}

bool CIndexFileReader::OnBeginElement(XmlNode node) {
    if (node.NameIs(kEditionElement)) owner->SetIndexEdition(node.Text());
    return true;
}

bool CIndexFileReader::OnEndElement(XmlNode) {
    return true;
}

bool CIndexFileReader::IsDescendTarget(XmlNode node) {
    return IsIndexContainer(node);
}

bool CIndexFileWriter::CheckResult() {
    // A file without the edition element still counts as written.
    return true;
}

bool CIndexFileWriter::OnBeginElement(XmlNode node) {
    if (!node.NameIs(kEditionElement)) return true;
    const std::string edition = owner->GetNewIndexEdition();
    if (edition.empty()) return true;  // unknown edition: keep what the medium says
    return node.SetText(edition);
}

bool CIndexFileWriter::OnEndElement(XmlNode) {
    return true;
}

bool CIndexFileWriter::IsDescendTarget(XmlNode node) {
    return IsIndexContainer(node);
}

}  // namespace orvo
