#pragma once

#include "core/page_state.h"
#include "core/parking/garage_snapshot.h"
#include "core/row_list_model.h"
#include "features/parking/parking_documents_panel_state.h"
#include "features/parking/parking_panel_state.h"
#include "features/parking/parking_plan_panel_state.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The parking garage manager: one building of the organization at a time, its spaces, the
// active assignment of each with the vehicle and the three vehicle documents, read from the
// cloud alone. Every change runs under busy, clears the error line, words a failure as
// "Parking update failed: " and the error's text, and ends by reading the building again (the
// building rename excepted). Loading is a flag of its own: it hides the building's content and
// holds the building choice, while busy holds the change controls and the building choice too:
// a change shows what it re-read only while its building is still the one shown. The vehicle
// documents and the garage plan are panels of their own (`documents`, `plan`) whose busy, error
// and notices are the page's.
class ParkingGarageManagerPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage WRITE setCanManage NOTIFY canManageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // One map per building, newest first: value (id), label (name).
    Q_PROPERTY(RowListModel* buildings READ buildingModel NOTIFY listsChanged)
    Q_PROPERTY(QString selectedBuildingId READ selectedBuildingId NOTIFY listsChanged)
    Q_PROPERTY(bool hasBuildings READ hasBuildings NOTIFY listsChanged)
    Q_PROPERTY(QString spacesLine READ spacesLine NOTIFY listsChanged)
    Q_PROPERTY(QString availableLine READ availableLine NOTIFY listsChanged)
    Q_PROPERTY(QString assignedLine READ assignedLine NOTIFY listsChanged)
    Q_PROPERTY(int availableCount READ availableCount NOTIFY listsChanged)
    // One card per active space, in the order read; the roles of spaceCard().
    Q_PROPERTY(RowListModel* spaceCards READ spaceCardModel NOTIFY listsChanged)
    // The assign dialog's residents, Z to A: value (id), label (name and apartment).
    Q_PROPERTY(RowListModel* residentChoices READ residentChoiceModel NOTIFY listsChanged)
    // The nine colours in order: value, label (the name), swatch.
    Q_PROPERTY(RowListModel* vehicleColors READ vehicleColorModel CONSTANT)
    Q_PROPERTY(ParkingDocumentsPanelState* documents READ documentsPanel CONSTANT)
    Q_PROPERTY(ParkingPlanPanelState* plan READ plan CONSTANT)
public:
    explicit ParkingGarageManagerPageState(QObject* parent = nullptr);
    ~ParkingGarageManagerPageState() override;

    bool canManage() const { return m_canManage; }
    void setCanManage(bool value);
    bool loading() const { return m_loading; }
    QVariantList buildingChoices() const;
    QString selectedBuildingId() const { return m_selectedBuildingId.value_or(QString()); }
    bool hasBuildings() const { return !m_buildings.isEmpty(); }
    QString spacesLine() const;
    QString availableLine() const;
    QString assignedLine() const;
    int availableCount() const { return m_garage.availableCount(); }
    QVariantList residentChoices() const;
    QVariantList vehicleColors() const;
    // The drop-downs' choices as QML reads them: roles value and label (and swatch for colours).
    RowListModel* buildingModel() const { return m_buildingModel; }
    RowListModel* spaceCardModel() const { return m_spaceCardModel; }
    RowListModel* residentChoiceModel() const { return m_residentChoiceModel; }
    RowListModel* vehicleColorModel() const { return m_vehicleColorModel; }
    ParkingDocumentsPanelState* documentsPanel() { return &m_documents; }
    ParkingPlanPanelState* plan() { return &m_plan; }
    const ParkingDocumentsPanelState* documentsPanel() const { return &m_documents; }
    const ParkingPlanPanelState* plan() const { return &m_plan; }

    // What the last read of the building shown brought; empty without one.
    const GarageSnapshot& garage() const { return m_garage; }
    // The repository, organization and building of a change; none without them or while the
    // building shown is not read (shownHolds()).
    std::optional<GarageScope> scope() const;
    // The local day the documents are current on.
    QDate today() const;

    // The page opened (once): the first load.
    Q_INVOKABLE void start();
    // "REFRESH".
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void chooseBuilding(const QString& buildingId);
    // The add dialog's result; an empty trimmed label adds nothing.
    Q_INVOKABLE void addSpace(const QString& label, bool accessible, bool nearEntrance);
    // The selected building's name for the rename dialog; "" without one.
    Q_INVOKABLE QString selectedBuildingName() const;
    Q_INVOKABLE void renameBuilding(const QString& name);
    // The assign dialog's result: residentId, needsAccessible, needsNearEntrance, note, model,
    // plate, color.
    Q_INVOKABLE void assignSpace(const QString& spaceId, const QVariantMap& draft);
    // The vehicle dialog's first values: model, plate, color ("" unless one of the nine).
    Q_INVOKABLE QVariantMap vehicleFields(const QString& assignmentId) const;
    Q_INVOKABLE void saveVehicle(const QString& assignmentId, const QString& model, const QString& plate,
                                 const QString& color);
    Q_INVOKABLE void endAssignment(const QString& assignmentId);
    // "SAVE REPORT TO PDF": the report of the rows loaded (no read of its own), saved where the
    // user chooses; a failure is told in one sentence and leaves no file.
    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();

    QCoro::Task<void> load();
    QCoro::Task<void> loadSelected(QString buildingId);
    QCoro::Task<void> runAddSpace(QString label, bool accessible, bool nearEntrance);
    QCoro::Task<void> runRename(QString name);
    QCoro::Task<void> runAssign(QString spaceId, QVariantMap draft);
    QCoro::Task<void> runSaveVehicle(QString assignmentId, QString model, QString plate, QString color);
    QCoro::Task<void> runEndAssignment(QString assignmentId);

signals:
    void canManageChanged();
    void loadingChanged();
    void listsChanged();

private:
    friend class ParkingPanelState;

    // Runs one change under busy with the page's failure sentence; true when it succeeded and
    // the page is still there, and, forBuilding, still shows the building it started on.
    template <typename Fn> QCoro::Task<bool> change(const Fn& fn, bool forBuilding = true);
    // A write to the building shown, then the building read again and shown.
    template <typename Fn> QCoro::Task<bool> changeGarage(const Fn& write);
    void showGarage(GarageSnapshot garage);
    void clearBuilding();
    void dropShown() override;
    // scope() whether or not the building shown is read.
    std::optional<GarageScope> buildingScope() const;
    void buildingChosen();
    void setLoading(bool value);
    QVariantList spaceCards() const;
    QVariantMap spaceCard(const QJsonObject& space) const;

    bool m_canManage = false;
    bool m_started = false;
    bool m_loading = true;
    std::optional<QString> m_organizationId;
    std::optional<QString> m_selectedBuildingId;
    QJsonArray m_buildings;
    GarageSnapshot m_garage;
    ParkingDocumentsPanelState m_documents;
    ParkingPlanPanelState m_plan;
    RowListModel* m_buildingModel = nullptr;
    RowListModel* m_spaceCardModel = nullptr;
    RowListModel* m_residentChoiceModel = nullptr;
    RowListModel* m_vehicleColorModel = nullptr;
};
