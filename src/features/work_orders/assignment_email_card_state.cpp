#include "assignment_email_card_state.h"

#include "core/localization/app_strings.h"
#include "core/store/json_text.h"
#include "core/work_orders/supabase_work_order_repository.h"
#include "platform/app_error.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAssignmentEmail, "korvalinde.work_orders.assignment_email")

AssignmentEmailCardState::AssignmentEmailCardState(QObject* parent) : QObject(parent) {}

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
    if (m_failed)
        state = strings.assignEmailUnable();
    else if (m_row && !jsonText(m_row->value(QLatin1String("status"))).isEmpty())
        state = jsonText(m_row->value(QLatin1String("status")));
    else
        state = strings.assignEmailNone();
    return strings.assignEmailTitle().arg(state);
}

QString AssignmentEmailCardState::subtitle() const
{
    const QString error = m_row && !m_failed ? jsonText(m_row->value(QLatin1String("error"))) : QString();
    return error.isEmpty() ? stringsOf().assignEmailHint() : error;
}

void AssignmentEmailCardState::refresh()
{
    read();
}

QCoro::Task<void> AssignmentEmailCardState::read()
{
    QPointer<AssignmentEmailCardState> self(this);
    const int generation = ++m_generation;
    m_reading = true;
    emit changed();
    const Reader reader = m_reader;
    const QString id = m_workOrderId;
    std::optional<QJsonObject> row;
    bool failed = false;
    try {
        if (reader) {
            row = co_await reader(id);
        } else {
            SupabaseWorkOrderRepository repository;
            row = co_await repository.latestAssignmentEmail(id);
        }
    } catch (...) {
        failed = true;
        qCWarning(lcAssignmentEmail).noquote()
            << QStringLiteral("Assignment e-mail state not read: ") + currentErrorText();
    }
    if (!self || generation != self->m_generation)
        co_return;
    self->m_row = row;
    self->m_failed = failed;
    self->m_reading = false;
    emit self->changed();
}
