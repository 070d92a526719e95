#pragma once

#include "core/row_list_model.h"
#include "features/parking/parking_panel_state.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

// The garage plan card of the parking garage page: the drawing, the label of each space on it
// (placed, dragged and locked) and the chips of the spaces without a drawing. What a building
// read brings notifies with garageChanged; the selection with planChanged; a dragged label's
// point with labelPointsChanged alone, so that a drag moves one item and rebuilds nothing.
class ParkingPlanPanelState : public ParkingPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the parking garage page")
    Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY garageChanged)
    // The drawing as a data URL for the Image ("" without one); encoded once per load.
    Q_PROPERTY(QString planSource READ planSource NOTIFY garageChanged)
    // The drawing's ratio held between 0.2 and 5 (1 without a drawing).
    Q_PROPERTY(double planRatio READ planRatio NOTIFY garageChanged)
    // A drawing and at least one space: the placement panel and the canvas; else the chips.
    Q_PROPERTY(bool showsCanvas READ showsCanvas NOTIFY garageChanged)
    // One chip per space, in the page's order; the roles of planChip().
    Q_PROPERTY(RowListModel* planChips READ planChipModel NOTIFY garageChanged)
    // One label per space with both fractions, in the page's order; the roles of planChip().
    Q_PROPERTY(RowListModel* planLabels READ planLabelModel NOTIFY garageChanged)
    // Row for row with planLabels: spaceId and the point its label is centred on (the dragged
    // one, else the stored one). Read again alone while a label is dragged.
    Q_PROPERTY(RowListModel* labelPoints READ labelPointModel NOTIFY labelPointsChanged)
    Q_PROPERTY(QString planHint READ planHint NOTIFY planChanged)
    Q_PROPERTY(QString selectedSpaceId READ selectedSpaceId NOTIFY planChanged)
    // The spaces whose label is not locked, in the page's order: roles value (id), label.
    Q_PROPERTY(RowListModel* placementChoices READ placementChoiceModel NOTIFY garageChanged)
public:
    explicit ParkingPlanPanelState(ParkingGarageManagerPageState& page);
    ~ParkingPlanPanelState() override;

    bool hasPlan() const;
    QString planSource() const { return m_planSource; }
    double planRatio() const;
    bool showsCanvas() const;
    QString planHint() const;
    QString selectedSpaceId() const { return m_selectedSpaceId.value_or(QString()); }
    RowListModel* placementChoiceModel() const { return m_placementChoiceModel; }
    RowListModel* planChipModel() const { return m_planChipModel; }
    RowListModel* planLabelModel() const { return m_planLabelModel; }
    RowListModel* labelPointModel() const { return m_labelPointModel; }
    // A space's label point while it is dragged; none otherwise.
    std::optional<QPointF> pendingLabelPosition(const QString& spaceId) const;

    // The canvas for the width available: W the smallest of that width, 680 × ratio and 1320;
    // H = W / ratio.
    Q_INVOKABLE QSizeF planCanvasSize(double availableWidth) const;
    // Where a label of w × h sits on a W × H canvas: centred on its point, pushed inward so that
    // it stays wholly on the canvas.
    Q_INVOKABLE static QRectF planLabelBox(double x, double y, double w, double h, double canvasWidth,
                                           double canvasHeight);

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

    QCoro::Task<void> runUploadPlan();
    QCoro::Task<void> runPlaceLabel(QString spaceId, double x, double y);
    QCoro::Task<void> runSaveDraggedLabel(QString spaceId, QPointF point);
    QCoro::Task<void> runToggleLabelLock(QString spaceId, bool locked);

    // The page shows a building read (or none): the drawing's encoded form follows it, dragged
    // points are dropped, and a selection whose space went or was locked is let go.
    void garageShown();

signals:
    void garageChanged();
    void planChanged();
    void labelPointsChanged();

private:
    // id, label, accessible, assigned, locked, color (the status colour), lockTip,
    // availableSuffix, and the vehicle label's spaceLine ("P " and the label), plateLine, swatch,
    // darkIcon and vehicleLockTip.
    QVariantMap planChip(const QJsonObject& space) const;
    // The rows of the models above. The page's garage is read only once the page has shown one:
    // the models are made while the page itself is still being made.
    QJsonArray shownSpaces() const;
    QVariantList placementChoices() const;
    QVariantList planChips() const;
    QVariantList planLabels() const;
    QVariantList labelPoints() const;

    QByteArray m_planBytes; // the drawing m_planSource encodes
    QString m_planSource;
    std::optional<QString> m_selectedSpaceId;
    QHash<QString, QPointF> m_pendingLabelPositions;
    bool m_garageShown = false;
    RowListModel* m_placementChoiceModel = nullptr;
    RowListModel* m_planChipModel = nullptr;
    RowListModel* m_planLabelModel = nullptr;
    RowListModel* m_labelPointModel = nullptr;
};
