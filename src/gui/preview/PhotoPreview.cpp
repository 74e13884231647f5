/*
 * Shows one file at a time, decoded on a single worker thread and painted on the widget's own.
 * ShowFile answers from the cache or starts a decode, whose result returns through Decoded to
 * Show. Members are touched on the widget's thread; the worker gets copies and shares just the
 * cancel flag.
 */
#include "gui/preview/PhotoPreview.h"

#include <QPaintEvent>
#include <QPainter>

namespace orvo {
namespace {

constexpr int kMargin = 6;
// Decoded images kept, by their size in KiB.
constexpr int kCacheKiB = 64 * 1024;

// In KiB, to match the cache limit: a full 1280 x 1280 image at 4 bytes a pixel costs 6400, so ten
// fit. A result with a reason and no image still costs 1.
int CostOf(const PreviewImage& result) {
    return std::max(1, static_cast<int>(result.image.sizeInBytes() / 1024));
}

}  // namespace

CPhotoPreview::CPhotoPreview(QWidget* parent) : QWidget(parent), cache_(kCacheKiB) {
    pool_.setMaxThreadCount(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPhotoPreview::~CPhotoPreview() {
    // A decode in progress posts to this object: it has to end before the object does.
    if (cancel_) cancel_->store(true);
    pool_.clear();
    // Image decoding does not look at the flag, so this may wait for a whole image.
    pool_.waitForDone();
}

void CPhotoPreview::ClearCache() {
    cache_.clear();
    // Otherwise ShowFile would take the same path for already shown and return early.
    path_.clear();
}

void CPhotoPreview::ShowFile(const std::string& medium, const std::string& path) {
    // An empty path goes on, since after ClearCache path_ is empty while the old picture is still
    // shown.
    if (path == path_ && !path.empty()) return;
    path_ = path;
    pool_.clear();
    if (cancel_) cancel_->store(true);
    cancel_.reset();
    if (path.empty()) {
        pending_ = false;
        Show({});
        return;
    }
    if (const PreviewImage* cached = cache_.object(QByteArray::fromStdString(path))) {
        pending_ = false;
        Show(*cached);
        return;
    }
    pending_ = true;
    PreviewImage loading;
    loading.reason = QString::fromUtf8("読み込み中…");
    shown_ = loading;
    scaled_ = QPixmap();
    update();
    // Each request has its own flag, and the task's copy keeps it alive after cancel_ is reset.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    pool_.start([this, medium, path, cancel = cancel_] {
        PreviewImage result = DecodePreview(medium, path, kDecodeBox, cancel.get());
        if (result.cancelled) return;
        QMetaObject::invokeMethod(
            this, [this, path, result = std::move(result)] { Decoded(path, result); },
            Qt::QueuedConnection);
    });
}

void CPhotoPreview::Decoded(const std::string& path, const PreviewImage& result) {
    // The cache owns the new object and may delete it at once, so the code below uses result.
    cache_.insert(QByteArray::fromStdString(path), new PreviewImage(result), CostOf(result));
    if (path != path_) return;
    pending_ = false;
    Show(result);
}

void CPhotoPreview::Show(const PreviewImage& result) {
    shown_ = result;
    scaled_ = QPixmap();
    update();
    emit fileShown();
}

void CPhotoPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                             QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (inner.isEmpty()) return;
    if (!shown_.image.isNull()) {
        QSize size = shown_.image.size();
        if (size.width() > inner.width() || size.height() > inner.height())
            size.scale(inner.size(), Qt::KeepAspectRatio);
        // Show empties scaled_, so a new picture of equal size is rescaled too. In a 360 x 270
        // pane, 1280 x 960 becomes 344 x 258 at (8, 6).
        if (scaled_.size() != size)
            scaled_ = QPixmap::fromImage(
                shown_.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const QPoint at(inner.left() + (inner.width() - size.width()) / 2,
                        inner.top() + (inner.height() - size.height()) / 2);
        painter.drawPixmap(at, scaled_);
        return;
    }
    if (!shown_.reason.isEmpty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, shown_.reason);
    }
}

}  // namespace orvo
