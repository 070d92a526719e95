#pragma once

#include <QColor>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppStrings;

// The texts and colours the service request screens share: the duration of a request's age or
// completion, its submission time, and the colours of status badges, priorities and counters.
class WorkOrderDisplay {
public:
    WorkOrderDisplay() = delete;

    // Whole days, hours (0-23) and minutes (0-59), each only when above 0, joined by a blank;
    // the minutes also when nothing else was written ("0m"). Negative durations are "0m";
    // seconds are dropped.
    static QString durationText(qint64 seconds);
    // Medium date, " • ", time of day, in local time and the language of the locale.
    static QString formatDateTime(const QDateTime& time, const QLocale& locale);

    // A status or priority as the screen names it; other values as they are.
    static QString valueLabel(const QString& value, const AppStrings& strings);
    // The e-mail line's state: a known notification status in the screen's words, in lower case;
    // any other status in lower case.
    static QString notificationLabel(const QString& status, const AppStrings& strings);

    static QColor statusColor(const QString& status);
    static QColor priorityColor(const QString& priority);

    static inline const QColor Completed{0x00, 0xA8, 0x96};
    static inline const QColor InProgress{0x17, 0x69, 0xAA};
    static inline const QColor Orange{0xF0, 0x8A, 0x24};
    static inline const QColor Emergency{0xD3, 0x2F, 0x2F};
    static inline const QColor High{0xE0, 0x4F, 0x5F};
    static inline const QColor Low{0x6C, 0x63, 0xFF};
    static inline const QColor MetaGrey{0x66, 0x75, 0x8A};
    static inline const QColor SectionBlue{0x17, 0x69, 0xAA};
};

// The same for QML: the colours by name and the colour rules.
class WorkOrderLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor metaGrey READ metaGrey CONSTANT)
    Q_PROPERTY(QColor sectionBlue READ sectionBlue CONSTANT)
    Q_PROPERTY(QColor openCount READ openCount CONSTANT)
    Q_PROPERTY(QColor highCount READ highCount CONSTANT)
    Q_PROPERTY(QColor totalCount READ totalCount CONSTANT)
    Q_PROPERTY(QColor deleteRed READ deleteRed CONSTANT)
    // The detail page: the request type's tag, the status tiles and their dark text on amber.
    Q_PROPERTY(QColor typeSlate READ typeSlate CONSTANT)
    Q_PROPERTY(QColor tileAmber READ tileAmber CONSTANT)
    Q_PROPERTY(QColor tileGreen READ tileGreen CONSTANT)
    Q_PROPERTY(QColor tileInk READ tileInk CONSTANT)
public:
    using QObject::QObject;

    QColor metaGrey() const { return WorkOrderDisplay::MetaGrey; }
    QColor sectionBlue() const { return WorkOrderDisplay::SectionBlue; }
    QColor openCount() const { return WorkOrderDisplay::Orange; }
    QColor highCount() const { return WorkOrderDisplay::High; }
    QColor totalCount() const { return WorkOrderDisplay::InProgress; }
    QColor deleteRed() const { return WorkOrderDisplay::Emergency; }
    QColor typeSlate() const { return {0x52, 0x6A, 0x82}; }
    QColor tileAmber() const { return {0xFF, 0xB2, 0x0F}; }
    QColor tileGreen() const { return {0x00, 0xB9, 0x78}; }
    QColor tileInk() const { return {0x18, 0x26, 0x3A}; }

    Q_INVOKABLE QColor statusColor(const QString& status) const
    {
        return WorkOrderDisplay::statusColor(status);
    }
    Q_INVOKABLE QColor priorityColor(const QString& priority) const
    {
        return WorkOrderDisplay::priorityColor(priority);
    }
    Q_INVOKABLE QString label(const QString& value) const;
    Q_INVOKABLE QString durationText(qint64 seconds) const { return WorkOrderDisplay::durationText(seconds); }
    // A faint tint of a colour: the fill behind a badge or an avatar.
    Q_INVOKABLE QColor faint(const QColor& color) const
    {
        QColor c = color;
        c.setAlphaF(0.12f);
        return c;
    }
};
