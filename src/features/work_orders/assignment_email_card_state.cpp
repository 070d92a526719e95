/*
 * Reads the latest e-mail row of one request and turns it, together with the page's error, into a
 * title and a subtitle. A read fills a local row and stores it only when work() reports success,
 * so the texts use the previous row until then. Neither text is kept: both are worked out when
 * asked for, and changed() tells the view to ask again.
 */
#include "assignment_email_card_state.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"
#include "core/work_orders/supabase_work_order_repository.h"
AssignmentEmailCardState::AssignmentEmailCardState(QObject* parent) : PageState(parent)
{
    // The title and subtitle name a failed read.
    connect(this, &PageState::errorChanged, this, &AssignmentEmailCardState::changed);
}

void AssignmentEmailCardState::setWorkOrderId(const QString& id)
{
    if (m_workOrderId == id)
        return;
    m_workOrderId = id;
    emit changed();
}

QString AssignmentEmailCardState::title() const
{
    const AppStrings strings = stringsOf();
    QString state;
    // The error comes first because a failed read leaves the earlier row in place. A row with an
    // empty status reads like no row.
    if (!error().isEmpty())
        state = error();
    else if (m_row && !jsonText(m_row->value(QLatin1String("status"))).isEmpty())
        state = jsonText(m_row->value(QLatin1String("status")));
    else
        state = strings.assignEmailNone();
    return strings.assignEmailTitle().arg(state);
}

QString AssignmentEmailCardState::subtitle() const
{
    // The server's words on a failed delivery; not after a failed read.
    const QString delivery =
        m_row && error().isEmpty() ? jsonText(m_row->value(QLatin1String("error"))) : QString();
    return delivery.isEmpty() ? stringsOf().assignEmailHint() : delivery;
}

void AssignmentEmailCardState::refresh()
{
    read();
}

QCoro::Task<void> AssignmentEmailCardState::read()
{
    // Reader and id are copied before the first suspension, so a setter called during the read
    // does not alter it.
    const Reader reader = m_reader;
    const QString id = m_workOrderId;
    std::optional<QJsonObject> row;
    const auto readRow = [&]() -> QCoro::Task<void> {
        if (reader) {
            row = co_await reader(id);
        } else {
            SupabaseWorkOrderRepository repository;
            row = co_await repository.latestAssignmentEmail(id);
        }
    };
    const PageWork how{.describe = [](const std::exception&) { return stringsOf().assignEmailUnable(); },
                       .newest = true};
    const bool read = co_await work(readRow, how);
    if (!read)
        co_return;
    m_row = row;
    emit changed();
}
