/*
 * Numbers pictures, hands out their sources and serves them back through a Qt image provider. The
 * provider shares ownership of the store, so the pictures outlive neither holder's need.
 */
#include "globals/image_store.h"

#include <utility>

namespace kes::ui::globals {

QString ImageStore::put(QImage image) {
    if (image.isNull()) return {};
    std::lock_guard guard(lock_);
    const std::uint64_t number = next_++;
    images_.emplace(number, std::move(image));
    return QStringLiteral("image://%1/%2").arg(QLatin1String(kImageProvider)).arg(number);
}

QImage ImageStore::image(const QString& id) const {
    bool ok = false;
    const std::uint64_t number = id.toULongLong(&ok);
    // An id that isn't a number gives a null image, like an unknown one.
    if (!ok) return {};
    std::lock_guard guard(lock_);
    const auto found = images_.find(number);
    return found == images_.end() ? QImage() : found->second;
}

StoreImageProvider::StoreImageProvider(std::shared_ptr<const ImageStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), store_(std::move(store)) {}

QImage StoreImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    QImage image = store_->image(id);
    // Reports the original size, before any scaling.
    if (size) *size = image.size();
    if (image.isNull() || !requested_size.isValid() || requested_size == image.size()) return image;
    // Fits inside the request: 200x100 asked for at 50x50 becomes 50x25.
    return image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace kes::ui::globals
