#pragma once

#include "core/page_state.h"
#include "core/work_orders/service_request_analytics.h"
#include "core/work_orders/work_order.h"

#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The service request analytics page: the store's requests read once when the page opens, the
// figures shown from them, and the PDF export of the same list. A failed read is the page's error,
// shown in place of the figures; `activity` tells the read from an export, which leaves the
// figures on screen.
class ServiceRequestAnalyticsPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The work the page is busy with: Reading or SavingPdf; "" when it is not busy.
    Q_PROPERTY(QString activity READ activity NOTIFY busyChanged)
    Q_PROPERTY(int total READ total NOTIFY loaded)
    Q_PROPERTY(int open READ open NOTIFY loaded)
    Q_PROPERTY(int completed READ completed NOTIFY loaded)
    Q_PROPERTY(int emergency READ emergency NOTIFY loaded)
    Q_PROPERTY(QString costText READ costText NOTIFY loaded)
    Q_PROPERTY(QString averageText READ averageText NOTIFY loaded)
    // Bar rows: [{label, count, fraction, color}], highest first.
    Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY loaded)
    Q_PROPERTY(QVariantList typeRows READ typeRows NOTIFY loaded)
    Q_PROPERTY(QString completionText READ completionText NOTIFY loaded)
public:
    static inline const QString Reading = QStringLiteral("read");
    static inline const QString SavingPdf = QStringLiteral("pdf");

    explicit ServiceRequestAnalyticsPageState(QObject* parent = nullptr);

    QString activity() const { return busy() ? m_activity : QString(); }
    const QList<WorkOrder>& orders() const { return m_orders; }
    const ServiceRequestAnalytics& figures() const { return m_figures; }

    int total() const { return m_figures.total(); }
    int open() const { return m_figures.open(); }
    int completed() const { return m_figures.completed(); }
    int emergency() const { return m_figures.emergency(); }
    QString costText() const { return m_figures.costText(); }
    // The average through formatDuration(), "—" when nothing was measured.
    QString averageText() const;
    QVariantList categoryRows() const;
    QVariantList typeRows() const;
    QString completionText() const;

    // The short duration text of the page: "59s", "1m 30s", "1h 1m", "1d 1h".
    static QString formatDuration(qint64 ms);
    // "Service_Request_Analytics_YYYY-MM-DD.pdf" for the local date of the instant.
    static QString suggestedFileName(const QDateTime& now);

    // Builds the PDF of the loaded list, asks where to save it and writes it; the outcome is
    // told as a notice. A second press runs a second export.
    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();
    QCoro::Task<void> runLoad();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void loaded();

private:
    QString m_activity; // what the page's busy is for, set as each work starts
    QList<WorkOrder> m_orders;
    ServiceRequestAnalytics m_figures{{}};
};
