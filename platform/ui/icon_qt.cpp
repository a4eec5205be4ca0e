#include "platform/ui/icon_qt.h"

#include <QImage>

#include "platform/ui/icon_object.h"

namespace kestrum_ui {

namespace {

bool IsComplete(const IconImage& image) {
    return image.size > 0 && image.pixels.size() >= static_cast<std::size_t>(image.size) * image.size;
}

// Wraps the resource's pixels without copying; they live as long as the program.
QImage ImageOf(const IconImage& image) {
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.size, image.size,
                  static_cast<qsizetype>(image.size) * 4, QImage::Format_ARGB32);
}

}  // namespace

QPixmap IconPixmap(HICON icon, int size) {
    if (!icon) return {};
    const IconImage* best = nullptr;
    for (const IconImage& image : icon->images) {
        if (!IsComplete(image)) continue;
        // The smallest image at least as large as asked for, else the largest.
        if (!best || (best->size < size && image.size > best->size) ||
            (image.size >= size && image.size < best->size)) {
            best = &image;
        }
    }
    if (!best) return {};
    QImage image = ImageOf(*best);
    if (best->size != size) image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(image);
}

QIcon IconToQIcon(HICON icon) {
    QIcon result;
    if (!icon) return result;
    for (const IconImage& image : icon->images) {
        if (IsComplete(image)) result.addPixmap(QPixmap::fromImage(ImageOf(image)));
    }
    return result;
}

}  // namespace kestrum_ui
