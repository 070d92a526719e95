#pragma once

#include "core/inspections/inspection_database_service.h"
#include "core/inspections/inspection_record.h"
#include "core/page_state.h"

#include <QList>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class OrganizationRealtimeWatch;

// Where the saved-inspection screens read and delete records: the inspection store unless a test
// sets its own on its fresh application home.
struct SavedInspectionStore {
    // One apartment's records, or every apartment's, with those the cloud refused for good
    // (id → reason).
    std::function<QCoro::Task<InspectionDatabaseService::Listing>(QString apartment)> forApartment;
    std::function<QCoro::Task<InspectionDatabaseService::Listing>()> all;
    // Every apartment's summary with at most that many newest entries.
    std::function<QCoro::Task<InspectionDatabaseService::Summary>(int newest)> summary;
    std::function<QCoro::Task<void>(QString id)> remove;
    // One record whole, payload and all (the lists' entries carry none); none when it is gone.
    std::function<QCoro::Task<std::optional<InspectionRecord>>(QString id)> whole;

    static SavedInspectionStore ofTheApplication();
    // The one of the application's home (AppContext), made on first use.
    static SavedInspectionStore& current();
};

// One apartment's saved inspections, newest first, as cards, and one sentence for each the cloud
// refused for good; reloads when the cloud reports a change of apartment inspections and after a
// deletion, whether or not the deletion worked.
class InspectionHistoryPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber WRITE setApartmentNumber NOTIFY apartmentChanged)
    Q_PROPERTY(QString title READ title NOTIFY apartmentChanged)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY changed)
public:
    explicit InspectionHistoryPageState(QObject* parent = nullptr);
    ~InspectionHistoryPageState() override;

    QString apartmentNumber() const { return m_apartment; }
    void setApartmentNumber(const QString& apartment);
    QString title() const;
    // A failed read shows as none, with "Unable to load inspections: <error>" as the error.
    QVariantList cards() const { return m_cards; }
    QList<InspectionRecord> records() const { return m_records; }
    // "The inspection of Apartment … could not be shared with the cloud: <reason> …" for each
    // inspection listed that the cloud refused for good; empty when none.
    QString sharingProblem() const { return m_sharingProblem; }

    Q_INVOKABLE void reload();
    QCoro::Task<void> runReload();
    // Deletes after the page's confirmation; a failure is told in one sentence.
    Q_INVOKABLE void deleteInspection(const QString& id);
    QCoro::Task<void> runDelete(QString id);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void apartmentChanged();
    void changed();

private:
    void show(const InspectionDatabaseService::Listing& listed);

    QString m_apartment;
    QList<InspectionRecord> m_records;
    QVariantList m_cards;
    QString m_sharingProblem;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
};

// Every apartment's saved inspections, newest first, and one sentence for each the cloud refused
// for good; a failed read shows as none, with the failure as the error.
class CompletedInspectionsState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY changed)
public:
    explicit CompletedInspectionsState(QObject* parent = nullptr);

    QVariantList cards() const { return m_cards; }
    // As the apartment's history words it; empty when none.
    QString sharingProblem() const { return m_sharingProblem; }

    Q_INVOKABLE void reload();
    QCoro::Task<void> runReload();

    void classBegin() override {}
    void componentComplete() override { reload(); }

signals:
    void changed();

private:
    QVariantList m_cards;
    QString m_sharingProblem;
};
