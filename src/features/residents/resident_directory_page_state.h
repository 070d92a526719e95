#pragma once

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

// The resident directory page: the residents of the organization's building (the cloud's,
// stored here at every load, or this computer's), their search and apartment grouping, the
// spreadsheet import, the demo data and the live reload from other workstations.
class ResidentDirectoryPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
    Q_PROPERTY(bool cloudReady READ cloudReady CONSTANT)
    Q_PROPERTY(QString buildingLabel READ buildingLabel NOTIFY listChanged)
    Q_PROPERTY(int residentCount READ residentCount NOTIFY listChanged)
    Q_PROPERTY(int apartmentCount READ apartmentCount NOTIFY listChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    // One sentence per shown resident the cloud refused for good, naming it and the reason;
    // empty when every resident is shared or waits for a push.
    Q_PROPERTY(QString sharingProblem READ sharingProblem NOTIFY listChanged)
    Q_PROPERTY(ResidentApartmentsModel* apartments READ apartments CONSTANT)
public:
    explicit ResidentDirectoryPageState(QObject* parent = nullptr);
    ~ResidentDirectoryPageState() override;

    bool loading() const { return m_loading; }
    bool importing() const { return m_importing; }
    bool cloudReady() const;
    QString buildingLabel() const { return m_buildingLabel; }
    int residentCount() const { return int(m_index.residents().size()); }
    int apartmentCount() const { return m_index.apartmentCount(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString errorText() const { return m_errorText; }
    QString sharingProblem() const { return m_sharingProblem; }
    ResidentApartmentsModel* apartments() { return &m_apartments; }
    const QList<Resident>& residents() const { return m_index.residents(); }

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
    void importingChanged();
    void listChanged();
    void searchTextChanged();
    void errorTextChanged();
    // A short message for the bottom of the page.
    void notice(const QString& text);

private:
    void show(QList<Resident> residents, const QString& label, QSet<QString> pending,
              const QMap<QString, QString>& refused);
    void refilter();
    void setImporting(bool importing);
    void setErrorText(const QString& text);

    bool m_loading = true;
    bool m_importing = false;
    QString m_buildingLabel;
    QString m_searchText;
    QString m_errorText;
    QString m_sharingProblem;
    ResidentSearchIndex m_index;
    QSet<QString> m_pending;
    ResidentApartmentsModel m_apartments;
    QPointer<OrganizationRealtimeWatch> m_watch;
    int m_loadsCompleted = 0;
};
