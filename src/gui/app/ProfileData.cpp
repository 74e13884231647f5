/*
 * Converts list column widths to comma-separated text and back, and keeps that text and two paths
 * in the profile through CProfile. Loading parses the stored text and resizes the header's
 * sections; saving reads the section sizes and formats them. Nothing is cached, so each call goes
 * to the profile.
 */
#include "gui/app/ProfileData.h"

#include <QHeaderView>
#include <algorithm>

#include "gui/app/Settings.h"

namespace orvo {

QString FormatColumnWidths(const std::vector<int>& widths) {
    QString text;
    for (int w : widths) text += QString::number(w) + ',';
    return text;
}

std::vector<int> ParseColumnWidths(const QString& text) {
    std::vector<int> widths;
    qsizetype p = 0;
    const qsizetype n = text.size();
    while (p < n) {
        // Only i moves over the number while p stays at the start of the segment. The next comma
        // is sought from p, so other text after the digits is skipped: "80px,120" gives 80 and
        // 120.
        qsizetype i = p;
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        long long value = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // Capping at every step keeps a long run of digits from overflowing. Such a number
            // ends as 0x7fffffff, whose low 16 bits give 65535, while 70000 gives 4464.
            value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 0x7fffffff);
            ++i;
        }
        widths.push_back(negative ? 0 : static_cast<int>(value & 0xffff));
        const qsizetype comma = text.indexOf(',', p);
        p = comma < 0 ? n : comma + 1;
    }
    return widths;
}

QString CProfileData::GetFolderPath() const {
    return CProfile::Get(settings::kFolderPath);
}

QString CProfileData::GetSelectFilePath() const {
    return CProfile::Get(settings::kSelectFilePath);
}

void CProfileData::SetFolderPath(const QString& path) {
    CProfile::Set(settings::kFolderPath, path);
}

void CProfileData::SetSelectFilePath(const QString& path) {
    CProfile::Set(settings::kSelectFilePath, path);
}

void CProfileData::LoadListColumnWidth(QHeaderView* header) const {
    if (!header || header->isHidden()) return;
    const std::vector<int> widths = ParseColumnWidths(CProfile::Get(settings::kListColumnWidth));
    // Columns beyond the stored widths keep their present size.
    for (int c = 0; c < static_cast<int>(widths.size()) && c < header->count(); ++c)
        header->resizeSection(c, widths[static_cast<size_t>(c)]);
}

void CProfileData::SaveListColumnWidth(const QHeaderView* header) {
    if (!header || header->isHidden()) return;
    std::vector<int> widths;
    for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
    CProfile::Set(settings::kListColumnWidth, FormatColumnWidths(widths));
}

}  // namespace orvo
