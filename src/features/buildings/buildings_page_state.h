#pragma once

#include "core/directory/resident.h"
#include "core/page_state.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class OrganizationRealtimeWatch;
class TimerFactory;

// What the page shows: the directory of the organization's building.
struct BuildingDirectory {
    QString organizationId; // a pulled one's: the organization it was read for
    QList<Resident> residents;
    QStringList apartments; // in apartment order
    QMap<QString, QString> unitTypes;
    QMap<QString, qint64> squareFootages;
};

// The cloud side of the page. The application's goes to the organization's workspace; tests of
// the page's ordering give their own.
struct BuildingsCloud {
    // The organization's building, or none without a client or an organization.
    std::function<QCoro::Task<std::optional<BuildingDirectory>>()> pull;
    std::function<QCoro::Task<void>(QString number, QString type, std::optional<qint64> squareFootage)>
        createApartment;
    std::function<QCoro::Task<void>(QString number, QString type, std::optional<qint64> squareFootage)>
        updateApartmentMetadata;

    static BuildingsCloud workspace();
};

// The floor cards of the page: one row per floor that has a matching apartment, floors in order,
// each with its matching apartments in page order. A list view shows only the cards in view.
class BuildingFloorModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        LabelRole,
        SubtitleRole,
        ApartmentsRole,
        ExpandedRole,
        FootageRole
    };

    struct Floor {
        QString label; // the floor rule's label: "Floor 12", "Other"
        QVariantList apartments;
        // Some apartment shows a square footage: its cards take the footage's line. The card
        // grid's rows take the taller cards' height then.
        bool anyFootage = false;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<Floor> floors);
    const QList<Floor>& floors() const { return m_floors; }
    // A collapsed card stays collapsed while the page is open, whatever the search.
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE bool isExpanded(const QString& label) const { return !m_collapsed.contains(label); }

private:
    QList<Floor> m_floors;
    QSet<QString> m_collapsed;
};

// The buildings and apartments page: the building's apartments by floor, their occupancy, unit
// type and square footage, totals over the whole building, the search, the details editor and
// the save of a new apartment. Loads take the cloud snapshot when the cloud is ready (and
// write it over the local stores), else the local stores; only the latest load is applied. The
// page is busy until a load has been applied, never again; a failed load is told as a notice.
class BuildingsPageState : public PageState, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY directoryChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY directoryChanged)
    Q_PROPERTY(int occupiedCount READ occupiedCount NOTIFY directoryChanged)
    Q_PROPERTY(int vacantCount READ vacantCount NOTIFY directoryChanged)
    Q_PROPERTY(QStringList apartments READ apartments NOTIFY directoryChanged)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY floorsChanged)
    Q_PROPERTY(BuildingFloorModel* floors READ floors CONSTANT)
    Q_PROPERTY(QVariantList unitTypes READ unitTypes CONSTANT)
public:
    static inline const QStringList WatchedTables{QStringLiteral("buildings"), QStringLiteral("apartments"),
                                                  QStringLiteral("residents")};

    explicit BuildingsPageState(QObject* parent = nullptr);
    ~BuildingsPageState() override;

    // Before start(): the cloud side and the watch's timers (null for the application's).
    void setCloud(BuildingsCloud cloud) { m_cloud = std::move(cloud); }
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }
    // What a load reads; without one, the cloud (when ready) written over the local stores, else
    // the local stores. Tests of the order of loads give their own.
    using Source = std::function<QCoro::Task<BuildingDirectory>()>;
    void setSource(Source source) { m_source = std::move(source); }

    // Starts the realtime watch and the first load. Runs once; QML runs it when the component
    // is complete.
    Q_INVOKABLE void start();

    QString search() const { return m_search; }
    void setSearch(const QString& search);
    QString summary() const;
    int totalCount() const { return int(m_directory.apartments.size()); }
    int occupiedCount() const { return m_occupiedCount; }
    int vacantCount() const { return totalCount() - m_occupiedCount; }
    QStringList apartments() const { return m_directory.apartments; }
    int matchCount() const { return m_matchCount; }
    BuildingFloorModel* floors() { return &m_floors; }
    QVariantList unitTypes() const;
    const BuildingDirectory& directory() const { return m_directory; }
    OrganizationRealtimeWatch* watch() const { return m_watch.get(); }

    // Loads and, unless a later load started meanwhile or the page closed, applies.
    QCoro::Task<void> load();
    Q_INVOKABLE void reload();

    // The residents of that exact number whose status is exactly "Occupied", in list order.
    QList<Resident> residentsFor(const QString& number) const;
    // The same as JSON maps, for the apartment profile.
    Q_INVOKABLE QVariantList residentsOf(const QString& number) const;
    // The details editor's start: {type: recorded type or "Other", squareFootage: text or ""}
    // (a plain object to the page's script).
    Q_INVOKABLE QVariant detailsOf(const QString& number) const;
    // A stored inspection type as the screen's language names it.
    Q_INVOKABLE static QString shownInspectionType(const QString& stored);

    // The details editor's result: the cloud first (when ready), then the local stores, then a
    // load. A footage that is not a positive whole number, or any failure, saves nothing more
    // and shows the one notice.
    Q_INVOKABLE void saveDetails(const QString& number, const QString& type, const QString& squareFootage);
    QCoro::Task<void> runSaveDetails(QString number, QString type, QString squareFootage);

    // The add-apartment dialog's save: the cloud row first (when ready), then the extra
    // apartments and the side maps. Throws the first failure; nothing after it is written.
    QCoro::Task<void> saveNewApartment(QString number, QString type, std::optional<qint64> squareFootage);
    // The dialog closed with a saved apartment: the search is cleared and the page reloads.
    Q_INVOKABLE void apartmentAdded();

    void classBegin() override {}
    void componentComplete() override { start(); }

signals:
    void searchChanged();
    void directoryChanged();
    void floorsChanged();

private:
    QCoro::Task<BuildingDirectory> loadDirectory();
    void apply(BuildingDirectory directory);
    void rebuildFloors();

    BuildingsCloud m_cloud;
    Source m_source;
    TimerFactory* m_watchTimers = nullptr;
    std::unique_ptr<OrganizationRealtimeWatch> m_watch;
    bool m_started = false;
    bool m_applied = false; // a load has been applied
    QString m_search;
    BuildingDirectory m_directory;
    QHash<QString, int> m_occupants; // apartment number → how many occupied residents
    int m_occupiedCount = 0;
    int m_matchCount = 0;
    BuildingFloorModel m_floors;
};
