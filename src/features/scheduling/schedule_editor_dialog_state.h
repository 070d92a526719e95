#pragma once

#include "core/page_state.h"
#include "core/row_list_model.h"
#include "core/scheduling/maintenance_schedule_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class MaintenanceSchedulePageState;

// The shift editor: one entry of the weekly schedule, new or existing, for a company member or
// a roster person. It checks the choice and writes the entry itself through the schedule store;
// saved() once the cloud took it. While it saves (busy) every choice but the notes is off, and it
// stays busy after success while the dialog closes. A value of an existing entry outside the
// offered lists is kept and written back unchanged unless another is chosen.
class ScheduleEditorDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY opened)
    Q_PROPERTY(QString title READ title NOTIFY opened)
    // [{value: staff key, label: "name • position"}]
    Q_PROPERTY(RowListModel* staffItems READ staffItemModel NOTIFY opened)
    // The drop-downs' items, [{value: stored English, label: in the language in use}].
    Q_PROPERTY(RowListModel* positionItems READ positionItemModel NOTIFY opened)
    Q_PROPERTY(RowListModel* typeItems READ typeItemModel NOTIFY opened)
    Q_PROPERTY(RowListModel* statusItems READ statusItemModel NOTIFY opened)
    Q_PROPERTY(QString staffKey READ staffKey WRITE setStaffKey NOTIFY valuesChanged)
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY valuesChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY valuesChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY valuesChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool showTimes READ showTimes NOTIFY valuesChanged)
    // The date as its parts (a QDate would reach QML as a UTC instant) and as shown: 3/9/2025.
    Q_PROPERTY(int year READ year NOTIFY valuesChanged)
    Q_PROPERTY(int month READ month NOTIFY valuesChanged)
    Q_PROPERTY(int day READ day NOTIFY valuesChanged)
    Q_PROPERTY(QString dateText READ dateText NOTIFY valuesChanged)
    Q_PROPERTY(int startHour READ startHour NOTIFY valuesChanged)
    Q_PROPERTY(int startMinute READ startMinute NOTIFY valuesChanged)
    Q_PROPERTY(int endHour READ endHour NOTIFY valuesChanged)
    Q_PROPERTY(int endMinute READ endMinute NOTIFY valuesChanged)
    Q_PROPERTY(QString startText READ startText NOTIFY valuesChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY valuesChanged)
    Q_PROPERTY(bool use24Hour READ use24Hour CONSTANT)

public:
    using Row = QVariantMap;

    static inline const QString DayOff = QStringLiteral("Day Off");
    static inline const QDate FirstDate = QDate(2020, 1, 1);
    static inline const QDate LastDate = QDate(2100, 1, 1);

    explicit ScheduleEditorDialogState(QObject* parent = nullptr);

    static QStringList positions();
    static QStringList types();
    static QStringList statuses();
    QVariantList positionItems() const;
    // The drop-downs' choices (value and label) as QML reads them.
    RowListModel* staffItemModel() const { return m_staffItemModel; }
    RowListModel* positionItemModel() const { return m_positionItemModel; }
    RowListModel* typeItemModel() const { return m_typeItemModel; }
    RowListModel* statusItemModel() const { return m_statusItemModel; }
    QVariantList typeItems() const;
    QVariantList statusItems() const;

    // "roster:" + roster_staff_id, else "user:" + staff_user_id, else "".
    static QString scheduleKeyFromExisting(const Row& entry);
    // "HH:MM…" as a time of day; a missing or short text gives the fallback, and an hour or
    // minute that does not read gives the fallback's.
    static QTime parseTime(const QVariant& text, const QTime& fallback);
    // "07:05:00".
    static QString timeText(const QTime& time);

    // Sets every value for a new entry (no existing one) or for that entry; clears the error
    // and the saving state.
    void open(QList<Row> staff, std::optional<Row> existing, const QDate& date,
              std::optional<QString> staffKey);
    // As the page asks for it: its staff rows; an empty entry is a new one and an
    // empty staff key is none.
    Q_INVOKABLE void openFor(MaintenanceSchedulePageState* page, const QDateTime& date,
                             const QVariantMap& entry, const QString& staffKey);

    bool editing() const { return m_existing.has_value(); }
    QString title() const;
    QVariantList staffItems() const;
    QString staffKey() const { return m_staffKey; }
    void setStaffKey(const QString& key);
    QString position() const { return m_position; }
    void setPosition(const QString& position);
    QString type() const { return m_type; }
    void setType(const QString& type);
    QString status() const { return m_status; }
    void setStatus(const QString& status);
    QString notes() const { return m_notes; }
    void setNotes(const QString& notes);
    bool showTimes() const { return m_type != DayOff; }
    QDate date() const { return m_date; }
    int year() const { return m_date.year(); }
    int month() const { return m_date.month(); }
    int day() const { return m_date.day(); }
    QString dateText() const { return m_date.toString(QStringLiteral("M/d/yyyy")); }
    QTime start() const { return m_start; }
    QTime end() const { return m_end; }
    int startHour() const { return m_start.hour(); }
    int startMinute() const { return m_start.minute(); }
    int endHour() const { return m_end.hour(); }
    int endMinute() const { return m_end.minute(); }
    QString startText() const;
    QString endText() const;
    bool use24Hour() const;

    // A picked date (month 1–12); one outside 1 January 2020 … 1 January 2100 changes nothing.
    Q_INVOKABLE void pickDate(int year, int month, int day);
    Q_INVOKABLE void pickStart(int hour, int minute);
    Q_INVOKABLE void pickEnd(int hour, int minute);
    // Checks, then writes; does nothing while a save runs.
    Q_INVOKABLE void save();
    QCoro::Task<void> runSave();

    // The values the save writes now.
    ScheduleEntryValues values() const;

signals:
    void opened();
    void valuesChanged();
    void notesChanged();
    // The cloud took the entry: the dialog closes with true.
    void saved();

private:
    QList<Row> m_staff;
    std::optional<Row> m_existing;
    QDate m_date;
    QString m_staffKey;
    QString m_type;
    QString m_status;
    QString m_position;
    QTime m_start{8, 0};
    QTime m_end{16, 0};
    QString m_notes;
    RowListModel* m_staffItemModel = nullptr;
    RowListModel* m_positionItemModel = nullptr;
    RowListModel* m_typeItemModel = nullptr;
    RowListModel* m_statusItemModel = nullptr;
};
