#pragma once

#include "core/page_state.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

class CameraSession;
class SupabaseParkingRepository;

// The parking garage manager: one building of the organization at a time, its spaces, the
// active assignment of each with the vehicle and the three vehicle documents, read from the
// cloud alone. Every change runs under busy, clears the error line, words a failure as
// "Parking update failed: " and the error's text, and ends by reading the building again (the
// building rename excepted). Loading is a flag of its own: it hides the building's content and
// holds the building choice, while busy holds the change controls and the building choice too:
// a change shows what it re-read only while its building is still the one shown.
class ParkingGarageManagerPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canManage READ canManage WRITE setCanManage NOTIFY canManageChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // One map per building, newest first: value (id), label (name).
    Q_PROPERTY(QVariantList buildings READ buildingChoices NOTIFY listsChanged)
    Q_PROPERTY(QString selectedBuildingId READ selectedBuildingId NOTIFY listsChanged)
    Q_PROPERTY(bool hasBuildings READ hasBuildings NOTIFY listsChanged)
    Q_PROPERTY(QString spacesLine READ spacesLine NOTIFY listsChanged)
    Q_PROPERTY(QString availableLine READ availableLine NOTIFY listsChanged)
    Q_PROPERTY(QString assignedLine READ assignedLine NOTIFY listsChanged)
    Q_PROPERTY(int availableCount READ availableCount NOTIFY listsChanged)
    // One map per active space, in the order read (see spaceCard()).
    Q_PROPERTY(QVariantList spaceCards READ spaceCards NOTIFY listsChanged)
    // The assign dialog's residents, Z to A: value (id), label (name and apartment).
    Q_PROPERTY(QVariantList residentChoices READ residentChoices NOTIFY listsChanged)
    // The nine colours in order: value, label (the name), swatch.
    Q_PROPERTY(QVariantList vehicleColors READ vehicleColors CONSTANT)

    // The garage plan card. What a building load brings notifies with the lists; the selection
    // with planChanged; a dragged label's point with labelPointsChanged alone, so that a drag
    // moves one item and rebuilds nothing.
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY listsChanged)
    // The drawing as a data URL for the Image ("" without one); encoded once per load.
    Q_PROPERTY(QString planSource READ planSource NOTIFY listsChanged)
    // The drawing's ratio held between 0.2 and 5 (1 without a drawing).
    Q_PROPERTY(double planRatio READ planRatio NOTIFY listsChanged)
    // A drawing and at least one space: the placement panel and the canvas; else the chips.
    Q_PROPERTY(bool showsCanvas READ showsCanvas NOTIFY listsChanged)
    // One chip per space, in the page's order (see planChip()).
    Q_PROPERTY(QVariantList planChips READ planChips NOTIFY listsChanged)
    // One label per space with both fractions, in the page's order (see planChip()), with x, y.
    Q_PROPERTY(QVariantList planLabels READ planLabels NOTIFY listsChanged)
    // Space id to the point its label is centred on: the dragged one, else the stored one.
    Q_PROPERTY(QVariantMap labelPoints READ labelPoints NOTIFY labelPointsChanged)
    Q_PROPERTY(QString planHint READ planHint NOTIFY planChanged)
    Q_PROPERTY(QString selectedSpaceId READ selectedSpaceId NOTIFY planChanged)
    // The spaces whose label is not locked, in the page's order: value (id), label.
    Q_PROPERTY(QVariantList placementChoices READ placementChoices NOTIFY planChanged)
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
    int availableCount() const;
    QVariantList spaceCards() const;
    QVariantList residentChoices() const;
    QVariantList vehicleColors() const;

    bool hasPlan() const { return m_planAspectRatio.has_value(); }
    QString planSource() const { return m_planSource; }
    double planRatio() const;
    bool showsCanvas() const { return hasPlan() && !m_spaces.isEmpty(); }
    QString planHint() const;
    QString selectedSpaceId() const { return m_selectedSpaceId.value_or(QString()); }
    QVariantList placementChoices() const;
    QVariantList planChips() const;
    QVariantList planLabels() const;
    QVariantMap labelPoints() const;
    // A space's label point while it is dragged; none otherwise.
    std::optional<QPointF> pendingLabelPosition(const QString& spaceId) const;

    // The canvas for the width available: W the smallest of that width, 680 × ratio and 1320;
    // H = W / ratio.
    Q_INVOKABLE QSizeF planCanvasSize(double availableWidth) const;
    // Where a label of w × h sits on a W × H canvas: centred on its point, pushed inward so that
    // it stays wholly on the canvas.
    Q_INVOKABLE static QRectF planLabelBox(double x, double y, double w, double h, double canvasWidth,
                                           double canvasHeight);
    // The drawing's width over its height; none when the bytes do not decode. Decoded on a worker.
    static QCoro::Task<std::optional<double>> readPlanAspectRatio(QByteArray bytes);

    // "ADD GARAGE DRAWING" / "REPLACE DRAWING".
    Q_INVOKABLE void uploadPlan();
    // The placement drop-down's choice.
    Q_INVOKABLE void selectSpace(const QString& spaceId);
    // A click on the bare drawing at (px, py) of a W × H canvas.
    Q_INVOKABLE void placeSelectedLabel(double px, double py, double canvasWidth, double canvasHeight);
    // A drag movement of (dx, dy) logical pixels since the previous one.
    Q_INVOKABLE void updateDraggedLabel(const QString& spaceId, double dx, double dy, double canvasWidth,
                                        double canvasHeight);
    // The drag's release.
    Q_INVOKABLE void saveDraggedLabel(const QString& spaceId);
    Q_INVOKABLE void cancelDraggedLabel(const QString& spaceId);
    Q_INVOKABLE void toggleLabelLock(const QString& spaceId);

    const QJsonArray& spaces() const { return m_spaces; }
    const QJsonArray& assignments() const { return m_assignments; }
    const QJsonArray& documents() const { return m_documents; }
    const QByteArray& planBytes() const { return m_planBytes; }
    std::optional<double> planAspectRatio() const { return m_planAspectRatio; }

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
    Q_INVOKABLE void uploadDocument(const QString& assignmentId, const QString& typeKey, bool capture);
    Q_INVOKABLE void downloadDocument(const QString& documentId);
    // "SAVE REPORT TO PDF": the report of the rows loaded (no read of its own), saved where the
    // user chooses; a failure is told in one sentence and leaves no file.
    Q_INVOKABLE void savePdf();
    QCoro::Task<void> runSavePdf();
    // The expiry picker's answer (month 1-12); cancelled when chosen is false.
    Q_INVOKABLE void answerExpiry(bool chosen, int year, int month, int day);
    // The photo dialog's answer: take the picture or cancel.
    Q_INVOKABLE void answerPhoto(bool take);
    // The photo dialog's preview (a QVideoSink), typed as QObject for the QML side.
    Q_INVOKABLE void setPreviewSink(QObject* sink);

    QCoro::Task<void> load();
    QCoro::Task<void> loadSelected(QString buildingId);
    QCoro::Task<void> runAddSpace(QString label, bool accessible, bool nearEntrance);
    QCoro::Task<void> runRename(QString name);
    QCoro::Task<void> runAssign(QString spaceId, QVariantMap draft);
    QCoro::Task<void> runSaveVehicle(QString assignmentId, QString model, QString plate, QString color);
    QCoro::Task<void> runEndAssignment(QString assignmentId);
    QCoro::Task<void> runUpload(QString assignmentId, QString typeKey, bool capture);
    QCoro::Task<void> runDownload(QString documentId);
    // A still from the computer's camera through the photo dialog; none when there is no camera,
    // it fails, or the dialog is cancelled. The camera is released on every way out.
    QCoro::Task<std::optional<QByteArray>> cameraPhoto();
    QCoro::Task<void> runUploadPlan();
    QCoro::Task<void> runPlaceLabel(QString spaceId, double x, double y);
    QCoro::Task<void> runSaveDraggedLabel(QString spaceId, QPointF point);
    QCoro::Task<void> runToggleLabelLock(QString spaceId, bool locked);

signals:
    void canManageChanged();
    void loadingChanged();
    void listsChanged();
    void planChanged();
    void labelPointsChanged();
    // The expiry picker is to open: firstDate, lastDate, initialDate (local dates, as year,
    // month 1-12, day maps).
    void expiryRequested(const QVariantMap& range);
    void expiryAnswered(bool chosen, const QDate& day);
    // The photo dialog is to open (or to close, when the camera went away meanwhile).
    void photoRequested();
    void photoAnswered(bool take);

private:
    struct BuildingContent;
    // Runs one change under busy with the page's failure sentence; true when it succeeded and
    // the page is still there, and, forBuilding, still shows the building it started on.
    template <typename Fn> QCoro::Task<bool> change(const Fn& fn, bool forBuilding = true);
    // The selected building read again, as every change ends.
    static QCoro::Task<BuildingContent> readBuilding(SupabaseParkingRepository cloud, QString organizationId,
                                                     QString buildingId);
    void showBuilding(BuildingContent content);
    void clearBuilding();
    void setLoading(bool value);
    QDate today() const;
    std::optional<QJsonObject> rowById(const QJsonArray& rows, const QString& id) const;
    std::optional<QJsonObject> assignmentOf(const QString& spaceId) const;
    std::optional<QJsonObject> latestDoc(const QString& assignmentId, const QString& typeKey) const;
    QString apartmentNumber(const QJsonValue& apartmentId) const;
    QVariantMap spaceCard(const QJsonObject& space) const;
    // id, label, accessible, assigned, locked, color (the status colour), lockTip,
    // availableSuffix, and the vehicle label's spaceLine ("P " and the label), plateLine, swatch,
    // darkIcon and vehicleLockTip.
    QVariantMap planChip(const QJsonObject& space) const;
    // Whether the assignment's three documents are current today.
    bool documentsCurrent(const QString& assignmentId) const;
    // The building's rows read again after a plan change, shown when it succeeded.
    template <typename Fn> QCoro::Task<bool> planChange(const Fn& write);

    bool m_canManage = false;
    bool m_started = false;
    bool m_loading = true;
    std::optional<QString> m_organizationId;
    std::optional<QString> m_selectedBuildingId;
    QJsonArray m_buildings;
    QJsonArray m_apartments;
    QJsonArray m_residents;
    QJsonArray m_spaces;
    QJsonArray m_assignments;
    QJsonArray m_documents;
    QByteArray m_planBytes;
    std::optional<double> m_planAspectRatio;
    QString m_planSource;
    std::optional<QString> m_selectedSpaceId;
    QHash<QString, QPointF> m_pendingLabelPositions;
    CameraSession* m_photoSession = nullptr; // while the photo dialog is open
    QPointer<QObject> m_previewSink;
};
