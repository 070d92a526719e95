#pragma once

#include "core/inspections/property_inspection_record.h"
#include "core/page_state.h"

#include <QList>
#include <QMap>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

class OrganizationRealtimeWatch;

// The saved common-area inspections, newest first, each with its PDF report to save or to
// share, and one sentence naming those the cloud refused for good, with the reason. Reloads when
// the cloud reports a change of common-area inspections; while the page is busy (a read, a report
// being made) the PDF buttons rest. A failed read shows as none, with the failure as the error.
class PropertyInspectionHistoryState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY changed)
public:
    // The modules the bottom bar's destinations open, in the bar's order.
    static inline const QList<int> DestinationModules{0, 1, 2, 3, 4, 7, 8};

    explicit PropertyInspectionHistoryState(QObject* parent = nullptr);
    ~PropertyInspectionHistoryState() override;

    QVariantList cards() const { return m_cards; }
    QList<PropertyInspectionRecord> records() const { return m_records; }
    // Empty while every record is in the cloud or waits for it.
    QString sharingProblem() const { return m_sharingProblem; }

    Q_INVOKABLE void load();
    QCoro::Task<void> runLoad();
    Q_INVOKABLE void savePdf(int index);
    QCoro::Task<void> runSavePdf(PropertyInspectionRecord record);
    Q_INVOKABLE void share(int index);
    QCoro::Task<void> runShare(PropertyInspectionRecord record);
    Q_INVOKABLE int moduleOfDestination(int position) const;

    // Items whose "status" is exactly "Issue", over all areas.
    static int issueCount(const PropertyInspectionRecord& record);
    // Every photo entry of every item, whatever it names.
    static int photoCount(const PropertyInspectionRecord& record);
    // "Property_Inspection_<name>_<yyyy-MM-dd>.pdf" on the Eastern calendar day.
    static QString fileName(const PropertyInspectionRecord& record);
    // "3/7/2025": the Eastern calendar day without leading zeros.
    static QString dateText(const PropertyInspectionRecord& record);
    static QVariantMap card(const PropertyInspectionRecord& record);
    // "Inspection "North Tower" (3/7/2025) could not be shared with the cloud: <reason> Save it
    // again to retry."
    static QString notSharedSentence(const PropertyInspectionRecord& record, const QString& reason);
    // The sentences of the records among those that are parked (id → reason); empty when none.
    static QString sharingProblemOf(const QList<PropertyInspectionRecord>& records,
                                    const QMap<QString, QString>& parked);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void changed();

private:
    QList<PropertyInspectionRecord> m_records;
    QVariantList m_cards;
    QString m_sharingProblem;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
};
