#pragma once

#include <QString>

class Clock;

// Makes the time-based ids of new records. Milliseconds alone let two saves of one millisecond,
// or two workstations, share an id (and a cloud key), so one record overwrote the other: ids are
// microseconds, and never repeat or go back within the process, even when the clock does.
class RecordIdGenerator {
public:
    // The clock's microseconds since the epoch, or one more than the last given when that is
    // not later.
    qint64 next(const Clock& clock);

private:
    qint64 m_last = 0;
};

// The next id from the home's generator and the environment's clock, as microseconds and as the
// stored text (their decimal digits; callers add their own prefix or suffix).
qint64 nextRecordMicros();
QString newRecordId();
