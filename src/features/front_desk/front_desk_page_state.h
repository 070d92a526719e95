#pragma once

#include "core/directory/resident.h"
#include "core/front_desk/package_record.h"
#include "core/front_desk/package_service.h"
#include "core/page_state.h"
#include "core/text/search_text.h"
#include "parcel_list_model.h"
#include "platform/camera/camera_service.h"
#include "receive_parcel_dialog_state.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class OrganizationRealtimeWatch;

// The front desk page: the organization's parcels with their counters, status filter and search,
// the receive flow (save, notify, reload), the camera scan handed to the receive dialog, and the
// live reload when another workstation changes parcels or the directory. Busy during the first
// load only; a pull-to-refresh shows its own indicator over the list.
class FrontDeskPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    Q_PROPERTY(int awaitingPickup READ awaitingPickup NOTIFY listChanged)
    Q_PROPERTY(int receivedToday READ receivedToday NOTIFY listChanged)
    Q_PROPERTY(int notificationIssues READ notificationIssues NOTIFY listChanged)
    Q_PROPERTY(QColor issuesColor READ issuesColor NOTIFY listChanged)
    // One sentence per parcel the cloud refused for good, naming it and the reason; "" when none.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY listChanged)
    Q_PROPERTY(ParcelListModel* parcels READ parcels CONSTANT)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY shownChanged)
    Q_PROPERTY(QVariantMap filterCounts READ filterCounts NOTIFY listChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    using ScanAction = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit FrontDeskPageState(QObject* parent = nullptr);
    ~FrontDeskPageState() override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString filter() const { return m_filter; }
    void setFilter(const QString& filter);
    static QStringList filters();
    int awaitingPickup() const;
    int receivedToday() const;
    int notificationIssues() const;
    QColor issuesColor() const;
    QString sharingProblem() const { return m_sharingProblem; }
    ParcelListModel* parcels() { return &m_shown; }
    int shownCount() const { return m_shown.rowCount(); }
    QVariantMap filterCounts() const;
    bool refreshing() const { return m_refreshing; }

    const QList<PackageRecord>& allParcels() const { return m_packages; }
    const QList<Resident>& residents() const { return m_residents; }
    // The parcels under the filter and the search, newest first.
    QList<PackageRecord> filtered() const;

    // The page opened: the live watch starts and the first load runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    // Pull-to-refresh: a reload shown as refreshing until it ends.
    Q_INVOKABLE void refresh();
    // A filter's count: its status, or every parcel for "All".
    Q_INVOKABLE int countFor(const QString& filter) const;
    Q_INVOKABLE QColor filterColor(const QString& filter) const;
    // A parcel of the list by id, as the dialogs take it.
    Q_INVOKABLE QVariantMap parcelAt(const QString& id) const;
    // Gives the receive dialog the residents and the camera scan.
    Q_INVOKABLE void prepareReceiveDialog(ReceiveParcelDialogState* dialog);
    // The receive dialog closed with a parcel: save, notify, reload, one message (a failure's
    // too).
    Q_INVOKABLE void receive(ReceiveParcelDialogState* dialog);
    // The handover dialog closed: true when the handover was finalized.
    Q_INVOKABLE void handoverClosed(bool finalized);
    // The camera scanner dialog closed with a code ("" when the user closed it).
    Q_INVOKABLE void scannerClosed(const QString& code);

    QCoro::Task<void> load();
    QCoro::Task<void> receiveParcel(PackageRecord parcel);
    QCoro::Task<void> finishHandover(bool finalized);
    // The camera scan: the computer's cameras, the back-facing one (else the first), the scanner
    // dialog; the code, or none. Problems are told in a message.
    QCoro::Task<std::optional<QString>> scanBarcode();
    // The loads whose lists were shown.
    int loadsCompleted() const { return m_loadsCompleted; }

    // The sentence after a receive.
    static QString receiveMessage(const PackageNotificationResult& result, bool cloudReady,
                                  bool savedToCloud);

signals:
    void searchTextChanged();
    void filterChanged();
    void listChanged();
    void shownChanged();
    void refreshingChanged();
    // The camera scanner dialog is to open for that camera.
    void scannerRequested(const QString& cameraName, const QString& cameraId);
    // Emitted by scannerClosed().
    void scannerFinished(const QString& code);

private:
    // What a load reads: the parcels and the residents, after the directory's cloud refresh.
    struct DeskContent {
        PackageService::Listing listed;
        QList<Resident> residents;
    };
    static QCoro::Task<DeskContent> readContent();
    void showContent(DeskContent content);
    // A load; flag marks it (the pull-to-refresh) while it runs.
    QCoro::Task<void> runLoad(std::function<void(bool)> flag);
    void setRefreshing(bool on);
    // Our own failures are told by their message alone.
    static QString failureWords(const std::exception& error);
    void show(QList<PackageRecord> packages, QList<Resident> residents);
    // The parcel just received added on top of the list shown, when the stored list is that list
    // with it first; false (nothing changed) otherwise.
    bool showReceived(const QString& id, DeskContent& content);
    // The searched texts of a parcel, joined and lower-cased.
    static QString haystackOf(const PackageRecord& p);
    const QString& haystackAt(qsizetype i) const;
    // Whether parcel i is shown under the filter and the search (`query`, lower-cased).
    bool passes(qsizetype i, const QString& query) const;
    // The sentences for the parked parcels among those read.
    static QString sharingProblemOf(const QList<PackageRecord>& packages,
                                    const QMap<QString, QString>& parked);
    // The sentences for the parcels whose arrival notice the server refused for good.
    static QString noticeProblemOf(const QList<PackageRecord>& packages,
                                   const QMap<QString, QString>& refused);
    void refilter();
    // The computer's cameras, the one to scan with first; throws when they cannot be listed.
    static QCoro::Task<QList<CameraInfo>> cameras();

    PackageService m_service;
    QString m_searchText;
    QString m_filter = PackageRecord::Received;
    QString m_sharingProblem;
    QSet<QString> m_parked; // parcels the cloud refused for good: not offered for pick-up
    QList<PackageRecord> m_packages;
    // Per parcel: the searched texts joined and folded; made at the first search (haystackAt()).
    SearchTexts m_haystacks;
    QList<Resident> m_residents;
    ParcelListModel m_shown;
    QPointer<OrganizationRealtimeWatch> m_watch;
    int m_loadsCompleted = 0;
    bool m_loadStarted = false;
    bool m_refreshing = false;
};
