#include "app/picture_provider.h"

#include <QFileInfo>
#include <QImageReader>
#include <QQuickWindow>
#include <QSGTexture>

QSGTexture* OwnPictureTexture::createTexture(QQuickWindow* window) const
{
    // No TextureCanUseAtlas: a texture of its own.
    return window->createTextureFromImage(m_image);
}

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
    return new OwnPictureTexture(std::move(image));
}
