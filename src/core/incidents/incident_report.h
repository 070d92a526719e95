#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One incident report of an apartment: what happened, when and where, who was involved, what
// was done and what must follow, with its photos and PDF documents. Created once, never edited.
struct IncidentReport {
    static inline const QString DefaultType = QStringLiteral("Other");
    static inline const QString Open = QStringLiteral("Open");
    static inline const QString UnderReview = QStringLiteral("Under Review");
    static inline const QString Closed = QStringLiteral("Closed");

    QString id; // decimal microseconds since the epoch when the report form opened
    QString apartmentNumber;
    QDateTime dateTime; // local time
    QString type = DefaultType;
    QString location;
    QString peopleInvolved;
    QString witnesses;
    bool securityInvolved = false;
    bool police911 = false;
    QString incidentNumber;
    QString description;
    QString actionsTaken;
    QString followUp;
    QString status = Open;
    // Full paths of local files, or cloud references "org-storage://inspection-media/<path>".
    QStringList attachments;

    // Missing or null keys take their defaults; other JSON types of a text field read as their
    // text form; a time that cannot be read is now (the environment's clock); booleans are true
    // only for JSON true; attachments that are not a list read as none.
    static IncidentReport fromJson(const QJsonObject& json);
    // The fifteen keys; the time as ISO-8601 local text with milliseconds and no zone.
    QJsonObject toJson() const;
    // Appends toJson() as JSON text with the keys in field order.
    void appendJson(QString& out) const;

    bool operator==(const IncidentReport&) const = default;
};

// Latest dateTime first; equal times keep their order.
void sortNewestFirst(QList<IncidentReport>& reports);
