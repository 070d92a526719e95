#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colours shared by the visual kit and the screens that use it.
class AppPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor brandBlue MEMBER m_brandBlue CONSTANT)
    Q_PROPERTY(QColor ink MEMBER m_ink CONSTANT)
    Q_PROPERTY(QColor slate MEMBER m_slate CONSTANT)
    Q_PROPERTY(QColor line MEMBER m_line CONSTANT)
    Q_PROPERTY(QColor paleBlue MEMBER m_paleBlue CONSTANT)
public:
    using QObject::QObject;

    // An accent colour at alpha 24 of 255: the fill of the rounded square behind an accent icon.
    Q_INVOKABLE QColor tint(const QColor& accent) const;

private:
    QColor m_brandBlue{0x14, 0x6C, 0xBE};
    QColor m_ink{0x13, 0x24, 0x3A};
    QColor m_slate{0x64, 0x74, 0x8B};
    QColor m_line{0xDC, 0xE5, 0xF0};
    QColor m_paleBlue{0xEA, 0xF4, 0xFF};
};
