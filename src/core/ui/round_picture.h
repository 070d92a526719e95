#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <chrono>

class QPainter;

// A picture drawn inside the circle of the item's size, scaled to cover it: the bytes when they
// decode, else the picture at the link, else nothing. `shown` tells the caller when to draw its
// own fallback instead. (The toolkit here has no mask effect to round an Image.)
class RoundPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Picture bytes as standard base64 text, as a staff row carries them.
    Q_PROPERTY(QString photoBase64 READ photoBase64 WRITE setPhotoBase64 NOTIFY photoBase64Changed)
    // Used when there are no bytes or they do not decode; blank after trimming means none.
    Q_PROPERTY(QString photoUrl READ photoUrl WRITE setPhotoUrl NOTIFY photoUrlChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // While the link's picture is on its way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    static constexpr std::chrono::milliseconds LinkLimit{15000};
    // Pictures are decoded no larger than this on their shorter side: an avatar is small.
    static constexpr int DecodedSide = 256;

    explicit RoundPicture(QQuickItem* parent = nullptr);

    QString photoBase64() const { return m_photoBase64; }
    void setPhotoBase64(const QString& base64);
    QString photoUrl() const { return m_photoUrl; }
    void setPhotoUrl(const QString& url);
    bool shown() const { return !m_picture.isNull(); }
    bool loading() const { return m_loading; }
    QImage picture() const { return m_picture; }

    void paint(QPainter* painter) override;

    // The image of the bytes, shrunk to DecodedSide on its shorter side; null when they do not
    // decode.
    static QImage decode(const QByteArray& bytes);

signals:
    void photoBase64Changed();
    void photoUrlChanged();
    void shownChanged();
    void loadingChanged();

private:
    void reload();
    void setPicture(const QImage& picture);
    void setLoading(bool loading);
    QCoro::Task<void> fetch(QUrl url, quint64 generation);

    QString m_photoBase64;
    QString m_photoUrl;
    QImage m_picture;
    QImage m_scaled; // m_picture covering m_scaledFor
    QSize m_scaledFor;
    bool m_loading = false;
    quint64 m_generation = 0; // a later choice of source drops an earlier fetch
};
