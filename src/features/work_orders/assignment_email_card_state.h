#pragma once

#include "core/page_state.h"

#include <QJsonObject>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The delivery state of one request's staff assignment e-mail, as the server recorded it: read
// when the card is made and on refresh. While a refresh runs the last row read stays; only the
// newest read is shown. A failed read is the card's error, which its title names.
class AssignmentEmailCardState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The request's local id (its client_record_id in the cloud).
    Q_PROPERTY(QString workOrderId READ workOrderId WRITE setWorkOrderId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
public:
    // The newest e-mail row, none when there is none; throws when the read fails.
    using Reader = std::function<QCoro::Task<std::optional<QJsonObject>>(QString workOrderId)>;

    explicit AssignmentEmailCardState(QObject* parent = nullptr);

    void setReader(Reader reader) { m_reader = std::move(reader); }

    QString workOrderId() const { return m_workOrderId; }
    void setWorkOrderId(const QString& id);
    QString title() const;
    QString subtitle() const;

    Q_INVOKABLE void refresh();
    QCoro::Task<void> read();

    void classBegin() override {}
    void componentComplete() override { refresh(); }

signals:
    void changed();

private:
    Reader m_reader;
    QString m_workOrderId;
    std::optional<QJsonObject> m_row;
};
