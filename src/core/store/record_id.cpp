/*
 * Makes record ids from the clock's microseconds, with the last one given held in a generator that
 * belongs to the current app context.
 */
#include "core/store/record_id.h"

#include "core/app_context.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <algorithm>

qint64 RecordIdGenerator::next(const Clock& clock)
{
    // If the last id was 700 and the clock now says 500 or 700, the next is 701; at 900 it is 900.
    m_last = std::max(clock.nowMicros(), m_last + 1);
    return m_last;
}

qint64 nextRecordMicros()
{
    AppContext& home = AppContext::current();
    return home.state<RecordIdGenerator>().next(home.environment().clock());
}

QString newRecordId()
{
    return QString::number(nextRecordMicros());
}
