#include "app/picture_provider.h"

#include <QFileInfo>
#include <QImageReader>
#include <QQuickWindow>
#include <QSGTexture>

namespace {

class OwnTextureFactory : public QQuickTextureFactory {
public:
    explicit OwnTextureFactory(QImage image) : m_image(std::move(image)) {}

    QSGTexture* createTexture(QQuickWindow* window) const override
    {
        // No TextureCanUseAtlas: a texture of its own.
        return window->createTextureFromImage(m_image);
    }
    QSize textureSize() const override { return m_image.size(); }
    int textureByteCount() const override { return int(m_image.sizeInBytes()); }
    QImage image() const override { return m_image; }

private:
    QImage m_image;
};

} // namespace

PictureProvider::PictureProvider() : QQuickImageProvider(QQuickImageProvider::Texture) {}

QQuickTextureFactory* PictureProvider::requestTexture(const QString& id, QSize* size,
                                                      const QSize& requestedSize)
{
    // Only the application's resources.
    const QString path = QStringLiteral(":/") + id;
    QImageReader reader(path, QFileInfo(id).suffix().toLatin1());
    // The format is known from the name: no image format plugin is loaded to guess it.
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (full.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // Fitted inside the size asked for, the picture's proportions kept; never enlarged.
        QSize bound(requestedSize.width() > 0 ? requestedSize.width() : full.width(),
                    requestedSize.height() > 0 ? requestedSize.height() : full.height());
        const QSize fitted = full.scaled(bound, Qt::KeepAspectRatio);
        if (fitted.width() < full.width())
            reader.setScaledSize(fitted);
    }
    QImage image = reader.read();
    if (size)
        *size = image.size();
    if (image.isNull())
        return nullptr;
    return new OwnTextureFactory(std::move(image));
}
