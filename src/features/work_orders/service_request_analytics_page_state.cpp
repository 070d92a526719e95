/*
 * Reads the requests when the component is complete, derives the figures from them and offers
 * these as texts and bar rows. A good read stores the list and the figures together before
 * loaded() is emitted, so the getters agree with each other. The PDF export works on its own copy
 * of that list and does not touch the figures. Both works name themselves in m_activity, which
 * activity() shows only while the page is busy.
 */
#include "service_request_analytics_page_state.h"

#include "core/localization/app_strings.h"
#include "core/work_orders/service_request_analytics_pdf_service.h"
#include "core/work_orders/service_request_catalog.h"
#include "core/work_orders/work_order_service.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QColor>
#include <QVariantMap>

#include <functional>

namespace {

QVariantList barRows(const QList<AnalyticsCount>& counts,
                     const std::function<QColor(const QString&)>& colourOf)
{
    // The scale is the largest count of the list passed in, so the category bars and the type bars
    // are scaled separately.
    const int largest = ServiceRequestAnalytics::largest(counts);
    const AppStrings strings = stringsOf();
    QVariantList rows;
    for (const AnalyticsCount& line : counts) {
        rows.append(QVariantMap{
            {QStringLiteral("label"), ServiceRequestCatalog::shown(line.name, strings)},
            {QStringLiteral("count"), line.count},
            {QStringLiteral("fraction"), ServiceRequestAnalytics::barFraction(line.count, largest)},
            {QStringLiteral("color"), colourOf(line.name)},
        });
    }
    return rows;
}

} // namespace

ServiceRequestAnalyticsPageState::ServiceRequestAnalyticsPageState(QObject* parent) : PageState(parent) {}

void ServiceRequestAnalyticsPageState::componentComplete()
{
    runLoad();
}

QCoro::Task<void> ServiceRequestAnalyticsPageState::runLoad()
{
    QList<WorkOrder> orders;
    // Set before work() starts, so the activity is already right when the page turns busy.
    m_activity = Reading;
    const auto readAll = [&]() -> QCoro::Task<void> {
        WorkOrderService service{SupabaseWorkOrderRepository()};
        orders = co_await service.all();
    };
    const PageWork how{.failure = stringsOf().analyticsLoadFailed()};
    const bool read = co_await work(readAll, how);
    if (!read)
        co_return;
    // Reached only after a good read; a failed one leaves the previous list and figures together.
    m_orders = orders;
    m_figures = ServiceRequestAnalytics(m_orders);
    emit loaded();
}

QString ServiceRequestAnalyticsPageState::averageText() const
{
    return m_figures.measuredCount() > 0 ? formatDuration(m_figures.averageMs()) : QStringLiteral("—");
}

QVariantList ServiceRequestAnalyticsPageState::categoryRows() const
{
    return barRows(m_figures.categories(), [](const QString& name) {
        return QColor(ServiceRequestCatalog::definitionFor(name).color);
    });
}

QVariantList ServiceRequestAnalyticsPageState::typeRows() const
{
    const QColor blue(QStringLiteral("#1769AA"));
    return barRows(m_figures.requestTypes(), [&](const QString&) { return blue; });
}

QString ServiceRequestAnalyticsPageState::completionText() const
{
    const AppStrings strings = stringsOf();
    // One measured request has its own sentence, which takes only the average; the other takes the
    // count first and then the average.
    const int n = m_figures.measuredCount();
    if (n == 0)
        return strings.analyticsNoCompletion();
    if (n == 1)
        return strings.analyticsCompletionOne().arg(averageText());
    return strings.analyticsCompletionMany().arg(n).arg(averageText());
}

QString ServiceRequestAnalyticsPageState::formatDuration(qint64 ms)
{
    // Whole units, each rounded down, and at most two are shown. 90061000 ms gives s = 90061, m =
    // 1501, h = 25 and d = 1, so the text is "1d 1h" and the remaining 1 minute 1 second is
    // dropped. A second unit of zero is left out: 3600000 ms is "1h".
    const qint64 s = ms / 1000;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (m < 60)
        return s == 60 * m ? QStringLiteral("%1m").arg(m) : QStringLiteral("%1m %2s").arg(m).arg(s - 60 * m);
    if (d < 1)
        return m == 60 * h ? QStringLiteral("%1h").arg(h) : QStringLiteral("%1h %2m").arg(h).arg(m - 60 * h);
    return h == 24 * d ? QStringLiteral("%1d").arg(d) : QStringLiteral("%1d %2h").arg(d).arg(h - 24 * d);
}

QString ServiceRequestAnalyticsPageState::suggestedFileName(const QDateTime& now)
{
    // The local date may differ from the UTC one: 23:30 UTC is already the next day at UTC+2.
    return QStringLiteral("Service_Request_Analytics_%1.pdf")
        .arg(now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
}

void ServiceRequestAnalyticsPageState::savePdf()
{
    runSavePdf();
}

QCoro::Task<void> ServiceRequestAnalyticsPageState::runSavePdf()
{
    const AppStrings strings = stringsOf();
    // A copy, so the PDF keeps to the list as it was when the export began. The builder refers to
    // it, and it lives in the coroutine's frame until the export ends.
    const QList<WorkOrder> orders = m_orders;
    m_activity = SavingPdf;
    // The saved notice names no path: told here rather than formatted with one.
    PdfSave words{.title = strings.analyticsSaveTitle(),
                  .suggestedName = suggestedFileName(Environment::current().clock().now()),
                  .failed = strings.analyticsPdfFailed()};
    const auto build = [&orders] { return ServiceRequestAnalyticsPdfService::buildPdf(orders); };
    // The class name is needed: this class's own savePdf() hides the inherited one. Without a
    // result no saved notice is shown.
    const std::optional<QString> written = co_await PageState::savePdf(std::move(words), build);
    if (written)
        showNotice(strings.analyticsPdfSaved());
}
