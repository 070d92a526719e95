/*
 * Draws a picture as a filled circle, taken from base64 text or, failing that, from a link. Both
 * setters end in reload(), which tries the text first and otherwise clears the picture and starts
 * fetch(). setPicture() stores the result and asks for a repaint; paint() scales it lazily and
 * caches the copy. m_generation ties a fetch to the reload that started it.
 */
#include "core/ui/round_picture.h"

#include "core/network/timed_get.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

#include <algorithm>

RoundPicture::RoundPicture(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundPicture::setPhotoBase64(const QString& base64)
{
    if (base64 == m_photoBase64)
        return;
    m_photoBase64 = base64;
    emit photoBase64Changed();
    reload();
}

void RoundPicture::setPhotoUrl(const QString& url)
{
    if (url == m_photoUrl)
        return;
    m_photoUrl = url;
    emit photoUrlChanged();
    reload();
}

QImage RoundPicture::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An unknown size gives 0 and the image is read unscaled. Example: 1024 x 768 has a shorter
    // side of 768, so it is scaled by 256 / 768 to 341 x 256.
    const int shorter = size.isValid() ? std::min(size.width(), size.height()) : 0;
    if (shorter > DecodedSide)
        reader.setScaledSize(size * (double(DecodedSide) / shorter));
    return reader.read();
}

void RoundPicture::reload()
{
    // Raised even when the base64 text wins, so a fetch still running cannot replace that picture
    // later.
    const quint64 generation = ++m_generation;
    if (!m_photoBase64.isEmpty()) {
        // Characters outside Latin-1 become '?', which strict decoding rejects.
        const auto decoded = QByteArray::fromBase64Encoding(
            m_photoBase64.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        const QImage image = decoded ? decode(decoded.decoded) : QImage();
        if (!image.isNull()) {
            setLoading(false);
            setPicture(image);
            return;
        }
    }
    setPicture({});
    const QString link = m_photoUrl.trimmed();
    setLoading(!link.isEmpty());
    if (!link.isEmpty())
        fetch(QUrl(link), generation);
}

QCoro::Task<void> RoundPicture::fetch(QUrl url, quint64 generation)
{
    const QPointer<RoundPicture> self(this);
    const TimedGetReply reply = co_await timedGet(QNetworkRequest(url), LinkLimit);
    // A fetch that was overtaken leaves m_loading alone, since the newer reload() has already set
    // it.
    if (!self || generation != m_generation)
        co_return;
    // A file or data link has no status; a web link answers 2xx.
    const bool answered = reply.end == TimedGetReply::End::Finished &&
                          reply.error == QNetworkReply::NoError && (reply.status == 0 || reply.succeeded());
    if (answered)
        setPicture(decode(reply.body));
    setLoading(false);
}

void RoundPicture::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void RoundPicture::setPicture(const QImage& picture)
{
    const bool wasShown = shown();
    m_picture = picture;
    // The cached copy is checked by size only, so a new picture at the same size would otherwise
    // show the old one.
    m_scaled = QImage();
    update();
    // Also emitted when one picture replaces another; only going from none to none is silent.
    if (wasShown != shown() || shown())
        emit shownChanged();
}

void RoundPicture::paint(QPainter* painter)
{
    if (m_picture.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    // Scaled to cover the circle, centred; a textured fill keeps the circle's edge smooth, which
    // a clip would not. The scaled copy is kept while the size stays.
    const QSize covering = bounds.size().toSize().expandedTo(QSize(1, 1));
    if (m_scaled.isNull() || m_scaledFor != covering) {
        m_scaled = m_picture.scaled(covering, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        m_scaledFor = covering;
    }
    QBrush texture(m_scaled);
    // Example: a 341 x 256 picture in a 100 x 100 item is scaled to 133 x 100 and moved by 50 -
    // 66.5 = -16.5, which cuts both sides equally.
    texture.setTransform(QTransform::fromTranslate(bounds.center().x() - m_scaled.width() / 2.0,
                                                   bounds.center().y() - m_scaled.height() / 2.0));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setPen(Qt::NoPen);
    painter->setBrush(texture);
    painter->drawEllipse(bounds);
}
