#pragma once

#include "core/page_state.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The picker's answer: the member's user id and the name the picker showed.
struct StaffAssignment {
    QString userId;
    QString displayName;
    bool operator==(const StaffAssignment&) const = default;
};

// The assignment picker: the company members work may be assigned to, read when the dialog
// opens and on "Retry", the current assignee preselected when listed. "Save assignment" needs a
// selection other than the current assignee. A read that finishes after the dialog closed or
// after a newer read started changes no members; a failed read is the picker's error.
class AssignmentPickerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentUserId READ currentUserId WRITE setCurrentUserId NOTIFY changed)
    // [{userId, name, roleLabel, selected}], in the order read.
    Q_PROPERTY(QVariantList members READ members NOTIFY changed)
    Q_PROPERTY(QString selectedUserId READ selectedUserId NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
public:
    using Row = QVariantMap;
    using Reader = std::function<QCoro::Task<QList<Row>>()>;

    explicit AssignmentPickerState(QObject* parent = nullptr);

    // Tests give their own read; without one, the organization's assignable staff.
    void setReader(Reader reader) { m_reader = std::move(reader); }
    // The active organization's assignable staff; none without a ready cloud.
    static QCoro::Task<QList<Row>> assignableStaff();

    QString currentUserId() const { return m_currentUserId; }
    void setCurrentUserId(const QString& id);
    QVariantList members() const;
    QString selectedUserId() const { return m_selectedUserId.value_or(QString()); }
    bool canSave() const;
    const QList<Row>& rows() const { return m_rows; }

    // The dialog opened (or "Retry"): a fresh read.
    Q_INVOKABLE void load();
    QCoro::Task<void> read();
    // The dialog closed: a read still running is dropped.
    Q_INVOKABLE void close();
    Q_INVOKABLE void select(const QString& userId);
    // The choice "Save assignment" returns; none when it may not be saved.
    std::optional<StaffAssignment> result() const;
    // The chosen member's name as the request stores it (SupabaseStaffRepository::storedName).
    Q_INVOKABLE QString selectedName() const;

    // The name the list shows: the profile's full name, else "Company member (" and the first 8
    // characters of the user id, in the screen's language.
    static QString memberName(const Row& row);
    static QString userIdOf(const Row& row);

signals:
    void changed();

private:
    Reader m_reader;
    QString m_currentUserId;
    QList<Row> m_rows;
    std::optional<QString> m_selectedUserId;
};
