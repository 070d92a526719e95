#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The program's one way to the server function "parcel_handover": handover sessions, the
// signing link for a tablet or phone, the finished handover and its signed receipt. Works only
// with a ready cloud and a signed-in user. Keeps no state.
class ParcelHandoverService {
public:
    static inline const QString Function = QStringLiteral("parcel_handover");
    static inline const QString NotConnectedMessage =
        QStringLiteral("Connect to your company cloud account to save a signed receipt.");

    // Calls the function with the action, the active organization and the payload's entries;
    // the reply object. Throws AppError (state) without a ready cloud or a session, sending
    // nothing, and with the reply's "error" text when it is not null; a reply that is not an
    // object throws AppError too; the backend client's failures pass unchanged (BackendError).
    QCoro::Task<QJsonObject> call(QString action, QJsonObject payload = {});
};
