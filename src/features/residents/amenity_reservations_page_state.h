#pragma once

#include "core/amenities/amenity_change_watch.h"
#include "core/page_state.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppStrings;
class SupabaseAmenityRepository;

// What the booking dialog gives back.
struct ReservationDraft {
    QString amenityId;
    QString residentId;
    QDate date;  // local calendar date
    QTime start; // hour and minute
    int hours = 1;
    QString notes; // trimmed
};

// What the add / edit amenity dialog gives back.
struct AmenityDraft {
    QString name;        // trimmed, 2 characters or more
    QString description; // trimmed, may be empty
};

// The amenity reservations page: the organization's amenities and the reservations of the next
// 180 days, read from the cloud alone and reloaded at once on every change of either table; the
// booking and cancelling of reservations and, for managers, the amenity list. One write runs at
// a time (busy); reloads are never held back and the last to finish wins. Beside busy, the
// spinner's read (loading) hides the lists, while a write only holds the page's buttons.
class AmenityReservationsPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool canManageAmenities READ canManageAmenities WRITE setCanManageAmenities NOTIFY flagsChanged)
    Q_PROPERTY(bool staffMode READ staffMode WRITE setStaffMode NOTIFY flagsChanged)
    // The lists are read behind the spinner (the first load, a refresh).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool canBook READ canBook NOTIFY listsChanged)
    // One map per amenity shown: id, name, subtitle, active.
    Q_PROPERTY(QVariantList amenityCards READ amenityCards NOTIFY listsChanged)
    // One map per reservation, latest start first: id, title, when, who, notes, cancelled.
    Q_PROPERTY(QVariantList reservationCards READ reservationCards NOTIFY listsChanged)
    // The booking dialog's durations: value and label, 1 to 4 hours.
    Q_PROPERTY(QVariantList durationChoices READ durationChoices CONSTANT)
    Q_PROPERTY(bool use24Hour READ use24Hour CONSTANT)
public:
    static constexpr qint64 HorizonSeconds = 15552000; // 180 days
    static constexpr int ReservationLimit = 500;

    explicit AmenityReservationsPageState(QObject* parent = nullptr);
    ~AmenityReservationsPageState() override;

    bool canManageAmenities() const { return m_canManage; }
    void setCanManageAmenities(bool value);
    bool staffMode() const { return m_staffMode; }
    void setStaffMode(bool value);
    bool loading() const { return m_listsPending && (busy() || !m_loadStarted); }
    bool canBook() const { return m_staffMode || !m_residentId.isEmpty(); }
    QVariantList amenityCards() const;
    QVariantList reservationCards() const;
    QVariantList durationChoices() const;
    bool use24Hour() const;

    const QJsonArray& amenities() const { return m_amenities; }
    const QJsonArray& reservations() const { return m_reservations; }
    const QList<QPair<QString, QString>>& residentNames() const { return m_residentNames; }
    QString residentId() const { return m_residentId; }
    std::optional<QString> organizationId() const { return m_organizationId; }
    QString channelName() const;
    // The amenities whose is_active is the boolean true, in list order.
    QJsonArray activeAmenities() const;

    // The page opened: the first load, with the spinner.
    Q_INVOKABLE void start();
    // Pull-to-refresh and the error card's button.
    Q_INVOKABLE void refresh();
    // The booking dialog's first choices and options for that amenity, or an empty map when no
    // dialog opens (the reason, if any, goes out as a notice): amenityId, residentId, year,
    // month (1-12), day, hour, minute, hours, amenities [{id, name}], residents [{id, label}],
    // firstDate, lastDate (local dates).
    Q_INVOKABLE QVariantMap bookingChoices(const QString& amenityId);
    // The dialog's "RESERVE": amenityId, residentId, year, month (1-12), day, hour, minute,
    // hours, notes. "" when the booking is on its way and the dialog may close; else the sentence
    // why it cannot be made, and the dialog stays open with what was chosen and typed.
    Q_INVOKABLE QString submitBooking(const QVariantMap& draft);
    // After the confirmation dialog said yes.
    Q_INVOKABLE void cancelReservation(const QString& reservationId);
    Q_INVOKABLE QString dateText(int year, int month, int day) const;
    Q_INVOKABLE QString timeText(int hour, int minute) const;
    // The amenity's name and description as the edit dialog starts with them ("" when null).
    Q_INVOKABLE QVariantMap amenityFields(const QString& amenityId) const;
    // "" when the name is acceptable, else the sentence under the field.
    Q_INVOKABLE QString amenityNameError(const QString& name) const;
    // The add / edit dialog's save: an empty id adds. "" when the write is on its way and the
    // dialog may close; else the sentence why nothing can be saved, and the dialog keeps what
    // was typed.
    Q_INVOKABLE QString saveAmenity(const QString& amenityId, const QString& name,
                                    const QString& description);
    Q_INVOKABLE void toggleAmenity(const QString& amenityId);

    QCoro::Task<void> load(bool spinner = true);
    QCoro::Task<void> createReservation(ReservationDraft draft);
    QCoro::Task<void> cancel(QJsonObject reservation);
    QCoro::Task<void> editAmenity(std::optional<QJsonObject> amenity, AmenityDraft draft);
    QCoro::Task<void> toggle(QJsonObject amenity);

signals:
    void flagsChanged();
    void loadingChanged();
    void listsChanged();

private:
    // One write to the organization's tables, given the repository and the organization id.
    using Write = std::function<QCoro::Task<void>(const SupabaseAmenityRepository&, const QString&)>;
    // How a write's outcome is told.
    struct WriteWords {
        QString (AppStrings::*done)() const = nullptr; // none: success says nothing
        QString (AppStrings::*failed)() const = nullptr;
        const char* knownCode = nullptr;                // a database error with this code
        QString (AppStrings::*known)() const = nullptr; // is told in these words instead
    };
    // The write under busy, its outcome as a notice, then a quiet reload after success; nothing
    // without a client and an organization.
    QCoro::Task<void> write(Write work, WriteWords words);
    void watch(const QString& organizationId);
    void setListsPending(bool value);
    void showLists(const QJsonArray& amenities, const QJsonArray& reservations,
                   const QList<QPair<QString, QString>>& residentNames, const QString& residentId);
    std::optional<QJsonObject> rowById(const QJsonArray& rows, const QString& id) const;

    bool m_canManage = false;
    bool m_staffMode = false;
    bool m_started = false;
    QJsonArray m_amenities;
    QJsonArray m_reservations; // latest start first
    QList<QPair<QString, QString>> m_residentNames;
    AmenityChangeWatch m_watch;
    std::optional<QString> m_organizationId;
    QString m_residentId;
    bool m_listsPending = true; // the spinner stays until a read shows the lists
    bool m_loadStarted = false;
};
