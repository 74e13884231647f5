// CPhotoPreview: the pane beside the deliverable list that shows the current row's file.
//
// ShowFile hands the file to a worker thread (one decode at a time; a request that has not
// started yet when the next one comes is dropped, and a PDF being drawn is given up) and shows
// "読み込み中…" meanwhile. The
// result comes back as a queued call; a result for a file that is no longer the one asked for
// is kept in the cache but not shown. The last few results are cached by path, so going back
// to a row shows it at once. What cannot be shown is shown as its reason, in plain text.
#pragma once

#include <QCache>
#include <QPixmap>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>

#include "gui/preview/PreviewDecoder.h"

namespace orvo {

class CPhotoPreview : public QWidget {
    Q_OBJECT

public:
    // The box a file is decoded into; the pane scales the result down to its own size.
    static constexpr QSize kDecodeBox{1280, 1280};

    explicit CPhotoPreview(QWidget* parent = nullptr);
    ~CPhotoPreview() override;

    // Shows the file at `path` ("" shows nothing). `medium`: the loaded medium's folder, below
    // which no symbolic link is followed.
    void ShowFile(const std::string& medium, const std::string& path);
    // Forgets every decoded file (another medium was loaded).
    void ClearCache();

    // What the pane shows now: the image, or the reason text (both empty for nothing).
    const QImage& image() const { return shown_.image; }
    const QString& reason() const { return shown_.reason; }
    const std::string& path() const { return path_; }
    bool pending() const { return pending_; }

    QSize sizeHint() const override { return {360, 270}; }
    QSize minimumSizeHint() const override { return {80, 60}; }

signals:
    // The file asked for last is now shown (decoded, refused or from the cache).
    void fileShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Decoded(const std::string& path, const PreviewImage& result);
    void Show(const PreviewImage& result);

    QThreadPool pool_;
    // Set to give up the decode asked for last (another file is asked for, the pane closes).
    std::shared_ptr<std::atomic<bool>> cancel_;
    QCache<QByteArray, PreviewImage> cache_;  // by path
    std::string path_;
    PreviewImage shown_;
    bool pending_ = false;
    QPixmap scaled_;  // shown_.image at the size last painted
};

}  // namespace orvo
