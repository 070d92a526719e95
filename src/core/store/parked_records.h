#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <exception>

// Records the cloud refused for a reason a retry cannot cure, each with that reason, kept beside
// the store's queue under one preferences key (a JSON object of id → reason). A parked record
// has left the queue, so the records queued after it still reach the cloud; it stays on this
// computer, and the next local change of it tries the cloud again.
class ParkedRecords {
public:
    ParkedRecords(QString key, QString unwritable);

    // Id → reason; empty when none is parked or the stored text is unreadable.
    QMap<QString, QString> all() const;
    bool contains(const QString& id) const { return all().contains(id); }
    void park(const QString& id, const QString& reason);
    void release(const QString& id);
    // A batch's outcome in one read and one write: the released ids leave, the parked come in.
    void settle(const QStringList& released, const QMap<QString, QString>& parked);

private:
    void store(const QMap<QString, QString>& parked);

    QString m_key;
    QString m_unwritable;
};

// Whether a cloud write that failed with this error may succeed later as it is: no answer,
// a server error, an authentication, rate limit or conflict refusal, or a cloud that is not
// connected. Any other refusal (a 4xx, a file the storage or this program will not take) is
// final for that version of the record.
bool retryCanCure(std::exception_ptr failure);

// Whether the server (or this program) answered the failed write, rather than the network
// failing it: what came before the failure in the same batch was written.
bool failureWasAnswered(std::exception_ptr failure);

// The refusal as the page shows it after "could not be shared: ": the server's or our message,
// ending with a full stop.
QString refusalReason(std::exception_ptr failure);
