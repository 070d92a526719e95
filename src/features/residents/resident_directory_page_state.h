#pragma once

#include "core/page_state.h"
#include "features/residents/resident_apartments_model.h"
#include "features/residents/resident_directory_logic.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class OrganizationRealtimeWatch;
class TimerFactory;

// The resident directory page: the residents of the organization's building (the cloud's,
// stored here at every load, or this computer's), their search and apartment grouping, the
// spreadsheet import, the demo data and the live reload from other workstations. Busy is the
// first load and the import; the first load (loading) hides the list behind the spinner, the
// import only holds its button.
class ResidentDirectoryPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(QString buildingLabel READ buildingLabel NOTIFY listChanged)
    Q_PROPERTY(int residentCount READ residentCount NOTIFY listChanged)
    Q_PROPERTY(int apartmentCount READ apartmentCount NOTIFY listChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // "No resident matches …" while residents are stored and the search leaves none; else empty.
    Q_PROPERTY(QString noMatchLine READ noMatchLine NOTIFY shownChanged)
    // One sentence per shown resident the cloud refused for good, naming it and the reason;
    // empty when every resident is shared or waits for a push.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY listChanged)
    Q_PROPERTY(ResidentApartmentsModel* apartments READ apartments CONSTANT)
public:
    explicit ResidentDirectoryPageState(QObject* parent = nullptr);
    ~ResidentDirectoryPageState() override;

    bool loading() const { return m_firstLoadPending && (busy() || !m_loadStarted); }
    bool cloudReady() const;
    QString buildingLabel() const { return m_buildingLabel; }
    int residentCount() const { return int(m_index.residents().size()); }
    int apartmentCount() const { return m_index.apartmentCount(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString noMatchLine() const;
    QString sharingProblem() const { return m_sharingProblem; }
    ResidentApartmentsModel* apartments() { return &m_apartments; }
    const QList<Resident>& residents() const { return m_index.residents(); }

    // Before start(): the watch's timers (null for the application's).
    void setWatchTimers(TimerFactory* timers) { m_watchTimers = timers; }
    // The page opened: the live watch starts and the first load runs.
    Q_INVOKABLE void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void importExcel();
    Q_INVOKABLE void addDemo();
    // The resident at a position of the list, for its profile.
    Q_INVOKABLE QVariantMap residentAt(int position) const;

    QCoro::Task<void> load();
    QCoro::Task<void> runImport();
    QCoro::Task<void> runDemo();
    int loadsCompleted() const { return m_loadsCompleted; }

signals:
    void loadingChanged();
    void listChanged();
    void searchTextChanged();
    void shownChanged();

private:
    void show(QList<Resident> residents, const QString& label, QSet<QString> pending,
              const QMap<QString, QString>& refused);
    void refilter();
    void endFirstLoad();

    bool m_firstLoadPending = true; // no list shown yet, nor an import started
    bool m_loadStarted = false;
    QString m_buildingLabel;
    QString m_searchText;
    QString m_sharingProblem;
    ResidentSearchIndex m_index;
    QSet<QString> m_pending;
    ResidentApartmentsModel m_apartments;
    QPointer<OrganizationRealtimeWatch> m_watch;
    TimerFactory* m_watchTimers = nullptr;
    int m_loadsCompleted = 0;
};
