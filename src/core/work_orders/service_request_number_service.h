#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Issues request numbers "SR-" + at least six digits from a counter kept on this computer per
// scope: the active organization, else the company identity of the property settings. Two
// computers of one company count independently.
class ServiceRequestNumberService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.service_request.sequence.");

    // The next number of the current scope; the counter is stored before it is returned.
    QCoro::Task<QString> nextNumber();

    // The counter's key for a scope: the scope's UTF-8 in URL-safe base64 with padding.
    static QString keyFor(const QString& scope);
    // "SR-" and the number, padded to six digits, never cut.
    static QString format(qint64 number);
};
