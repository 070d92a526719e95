#pragma once

#include "core/directory/resident.h"
#include "core/page_state.h"

#include <QDateTime>
#include <QList>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

// What the profile's inspection panel needs of one saved apartment inspection.
struct ApartmentInspectionSummary {
    QDateTime inspectedAt; // an instant
    int defectCount = 0;
};

// The apartment profile: the header (floor hint, resident phrase), one row per resident, and
// the inspection panel's read of the apartment's inspections (newest first; busy while it runs).
// The page keeps no directory data of its own: it shows the residents it is given.
class ApartmentProfileState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY apartmentChanged)
    // Resident JSON maps, as the buildings page gives them.
    Q_PROPERTY(QVariantList residents READ residentMaps WRITE setResidentMaps NOTIFY apartmentChanged)
    Q_PROPERTY(QString title READ title NOTIFY apartmentChanged)
    Q_PROPERTY(QString floorHint READ floorHint NOTIFY apartmentChanged)
    Q_PROPERTY(QString residentsPhrase READ residentsPhrase NOTIFY apartmentChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY apartmentChanged)
    Q_PROPERTY(QVariantList residentRows READ residentRows NOTIFY apartmentChanged)
    Q_PROPERTY(QString firstResidentName READ firstResidentName NOTIFY apartmentChanged)
    Q_PROPERTY(QString historyLabel READ historyLabel NOTIFY inspectionsChanged)
    Q_PROPERTY(QString latestLine READ latestLine NOTIFY inspectionsChanged)
public:
    // The apartment's saved inspections, newest first. Without one set, the inspection store's.
    using InspectionReader = std::function<QCoro::Task<QList<ApartmentInspectionSummary>>(QString apartment)>;

    explicit ApartmentProfileState(QObject* parent = nullptr);

    // Before the reads; tests of the panel give their own.
    void setInspectionReader(InspectionReader reader) { m_reader = std::move(reader); }

    QString apartmentNumber() const { return m_number; }
    void setApartmentNumber(const QString& number);
    QList<Resident> residents() const { return m_residents; }
    void setResidents(const QList<Resident>& residents);
    QVariantList residentMaps() const;
    void setResidentMaps(const QVariantList& maps);

    QString title() const;
    // The floor rule's floor number (1205 → 12), "—" when the rule gives no floor.
    QString floorHint() const;
    // "1 resident", "3 residents", "Vacant / no resident".
    QString residentsPhrase() const;
    QString headerLine() const;
    // [{index, name, subtitle}]: the subtitle joins phone, e-mail, language, key tag and the
    // ADA/emergency note, each when not empty.
    QVariantList residentRows() const;
    static QString residentSubtitle(const Resident& resident);
    QString firstResidentName() const;
    Q_INVOKABLE QVariantMap residentAt(int index) const;

    int inspectionCount() const { return int(m_inspections.size()); }
    // "INSPECTION HISTORY" until a read found records, else "VIEW HISTORY (n)".
    QString historyLabel() const;
    // "Latest: <local medium date> • n defect(s)", empty without records.
    QString latestLine() const;

    // Reads the apartment's inspections; a failed read shows as none.
    Q_INVOKABLE void readInspections();
    QCoro::Task<void> runReadInspections();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void apartmentChanged();
    void inspectionsChanged();

private:
    QString m_number;
    QList<Resident> m_residents;
    QList<ApartmentInspectionSummary> m_inspections;
    InspectionReader m_reader;
    bool m_complete = false;
};
