#pragma once
// The pictures of one main window that reach its markup through the window's one image provider, as
// "image://kes/<n>". Every picture put takes a new number, so a source never stands for two pictures
// and an Image never shows a stale one from its cache.

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kes::ui::globals {

inline constexpr const char* kImageProvider = "kes";

// Filled on the UI thread; read by the image provider, which Qt may call from its loader thread.
class ImageStore {
public:
    // The source that shows the picture; empty for a null picture.
    QString put(QImage image);
    // The picture of an id ("<n>" of the source); null when there is none.
    QImage image(const QString& id) const;

private:
    mutable std::mutex lock_;
    std::map<std::uint64_t, QImage> images_; // guarded by lock_
    std::uint64_t next_ = 1;                 // guarded by lock_
};

class StoreImageProvider final : public QQuickImageProvider {
public:
    explicit StoreImageProvider(std::shared_ptr<const ImageStore> store);
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;

private:
    std::shared_ptr<const ImageStore> store_;
};

} // namespace kes::ui::globals
