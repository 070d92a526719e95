#pragma once

#include <QQuickImageProvider>

// A picture drawn from a texture of its own (see PictureProvider below), for the providers of
// painted pictures too.
class OwnPictureTexture : public QQuickTextureFactory {
public:
    explicit OwnPictureTexture(QImage image) : m_image(std::move(image)) {}

    QSGTexture* createTexture(QQuickWindow* window) const override;
    QSize textureSize() const override { return m_image.size(); }
    int textureByteCount() const override { return int(m_image.sizeInBytes()); }
    QImage image() const override { return m_image; }

private:
    QImage m_image;
};

// The application's own pictures (logo, icon) for `image://picture/<resource path>`, decoded
// at the size the item asks for (`sourceSize`) and drawn from a texture of their own.
//
// An Image left at the file's size must be mipmapped to look right scaled down, and a software
// renderer builds the mipmaps and the shaders that sample them in the frame that first shows the
// picture (the shell's). A picture decoded smoothly at its shown size needs neither. A small
// picture from a plain Image would go into the scene graph's shared atlas, a window-sized
// texture kept for the process, which no other picture needs.
class PictureProvider : public QQuickImageProvider {
public:
    PictureProvider();

    static constexpr auto Id = "picture";

    QQuickTextureFactory* requestTexture(const QString& id, QSize* size, const QSize& requestedSize) override;
};
