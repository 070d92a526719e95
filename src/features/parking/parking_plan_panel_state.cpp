/*
 * Holds the state of a garage drawing with a movable label for each placed space. A building read
 * enters through garageShown(), which encodes the drawing, drops unsaved drag points and then
 * emits the signals on which the row models read their rows again from the page's garage. User
 * actions run the other way: a public method checks the space and its lock, then starts a
 * coroutine that writes through change(). Positions are fractions of the canvas from 0 to 1, so
 * they hold at whatever size the drawing is shown. A point in m_pendingLabelPositions overrides
 * the stored one until it is cancelled or a building is shown again.
 */
#include "features/parking/parking_plan_panel_state.h"

#include "core/localization/app_strings.h"
#include "core/parking/parking_rules.h"
#include "core/store/json_text.h"
#include "core/store/record_id.h"
#include "features/parking/parking_garage_manager_page_state.h"
#include "platform/environment.h"
#include "platform/files/file_picker.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// A garage drawing is held in memory whole; a larger file is no drawing.
constexpr qint64 MaxGaragePlanBytes = 100LL * 1024 * 1024;
// Without these bounds a very long or very tall drawing would leave a canvas with hardly any
// height or width. A 10:1 image is laid out as 5:1.
constexpr double MinPlanRatio = 0.2;
constexpr double MaxPlanRatio = 5.0;

// A click or drag that ends past the edge is held on the edge: 1.08 becomes 1.0 and -0.02 becomes
// 0.0.
double planUnit(double fraction)
{
    return std::clamp(fraction, 0.0, 1.0);
}

// This text is the key of the selection, of the pending points and of the model rows alike, so
// they must all be made here to match.
QString planRowId(const QJsonObject& row)
{
    return jsonText(row.value(QStringLiteral("id")));
}

// The keys of ParkingPlanPanelState::planChip().
const QByteArrayList PlanChipRoles{"id",        "label",          "accessible",     "locked", "lockTip",
                                   "spaceLine", "vehicleLockTip", "assigned",       "swatch", "darkIcon",
                                   "plateLine", "color",          "availableSuffix"};

} // namespace

ParkingPlanPanelState::ParkingPlanPanelState(ParkingGarageManagerPageState& page) : ParkingPanelState(page)
{
    const auto garage = &ParkingPlanPanelState::garageChanged;
    m_placementChoiceModel =
        RowListModel::following(this, garage, {"value", "label"}, [this] { return placementChoices(); });
    m_planChipModel = RowListModel::following(this, garage, PlanChipRoles, [this] { return planChips(); });
    m_planLabelModel = RowListModel::following(this, garage, PlanChipRoles, [this] { return planLabels(); });
    // A drag step changes points only, hence the separate signal. garageShown() emits both
    // signals, so after a read the points line up with the rows of planLabels again.
    m_labelPointModel = RowListModel::following(this, &ParkingPlanPanelState::labelPointsChanged,
                                                {"spaceId", "point"}, [this] { return labelPoints(); });
}

ParkingPlanPanelState::~ParkingPlanPanelState() = default;

// The ratio, not the bytes, decides whether there is a drawing, because the canvas cannot be laid
// out without one.
bool ParkingPlanPanelState::hasPlan() const
{
    return page().garage().planAspectRatio().has_value();
}

bool ParkingPlanPanelState::showsCanvas() const
{
    return hasPlan() && !page().garage().spaces().isEmpty();
}

// The source, the pending points, the flag and the selection are settled before the first signal,
// since models and bindings read them back as soon as it fires.
void ParkingPlanPanelState::garageShown()
{
    // No bytes clear the URL, equal bytes keep it and other bytes are encoded anew. The MIME type
    // is found from the content, as no file name is at hand here. Base64 makes the text a third
    // longer than the drawing: 30 MB become 40 MB.
    const GarageSnapshot& garage = page().garage();
    // The same drawing read again keeps its encoded form.
    if (garage.planBytes().isEmpty())
        m_planSource.clear();
    else if (m_planSource.isEmpty() || garage.planBytes() != m_planBytes)
        m_planSource = QStringLiteral("data:%1;base64,%2")
                           .arg(QMimeDatabase().mimeTypeForData(garage.planBytes()).name(),
                                QString::fromLatin1(garage.planBytes().toBase64()));
    // Stored only after the comparison above. Set earlier, it would make new bytes look unchanged
    // and keep the previous drawing's URL.
    m_planBytes = garage.planBytes();
    // A kept point would hide the position just read. If a drag is under way, its next step starts
    // again from the stored point.
    m_pendingLabelPositions.clear();
    // The row functions give nothing until this is set, so it has to come before garageChanged.
    m_garageShown = true;
    // A locked space is not among placementChoices(), so keeping it selected would leave the
    // drop-down on a value it does not list.
    if (m_selectedSpaceId) {
        const auto selected = garage.space(*m_selectedSpaceId);
        if (!selected || ParkingRules::isTrue(*selected, QStringLiteral("plan_label_locked")))
            m_selectedSpaceId.reset();
    }
    emit garageChanged();
    emit planChanged();
    emit labelPointsChanged();
}

// The lower bound also keeps the divisor in planCanvasSize() well away from zero.
double ParkingPlanPanelState::planRatio() const
{
    return std::clamp(page().garage().planAspectRatio().value_or(1.0), MinPlanRatio, MaxPlanRatio);
}

// The limit 680 × ratio is a height limit of 680 expressed as a width. With 1200 available, a
// ratio of 1.5 gives min(1200, 1020, 1320) = 1020 by 680, while a ratio of 3 gives 1200 by 400. A
// negative width gives an empty canvas.
QSizeF ParkingPlanPanelState::planCanvasSize(double availableWidth) const
{
    const double r = planRatio();
    const double w = std::max(0.0, std::min({availableWidth, 680.0 * r, 1320.0}));
    return {w, w / r};
}

// A label 120 wide at x = 0.98 on a canvas of 1000 would start at 980 - 60 = 920 and is pushed
// back to 880. The inner max() keeps the clamp's upper bound from falling below its lower one,
// which std::clamp does not allow; a label wider than the canvas starts at 0 and overhangs on the
// far side.
QRectF ParkingPlanPanelState::planLabelBox(double x, double y, double w, double h, double canvasWidth,
                                           double canvasHeight)
{
    const double left = std::clamp(x * canvasWidth - w / 2, 0.0, std::max(canvasWidth - w, 0.0));
    const double top = std::clamp(y * canvasHeight - h / 2, 0.0, std::max(canvasHeight - h, 0.0));
    return {left, top, w, h};
}

QString ParkingPlanPanelState::planHint() const
{
    const AppStrings s = stringsOf();
    if (!m_selectedSpaceId)
        return s.parkPlanHint();
    // selectSpace() takes an id without looking it up, so the row may be absent. The hint then
    // uses the general word for a space.
    const auto row = page().garage().space(*m_selectedSpaceId);
    return s.parkPlanSelected().arg(row ? jsonText(row->value(QStringLiteral("label")))
                                        : s.parkPlanSpaceWord());
}

QJsonArray ParkingPlanPanelState::shownSpaces() const
{
    return m_garageShown ? page().garage().spaces() : QJsonArray();
}

// Leaves out locked labels because placeSelectedLabel() refuses them. That method still checks the
// lock itself, as the selection is not bound to this list.
QVariantList ParkingPlanPanelState::placementChoices() const
{
    QVariantList choices;
    for (const QJsonValue& v : shownSpaces()) {
        const QJsonObject space = v.toObject();
        if (ParkingRules::isTrue(space, QStringLiteral("plan_label_locked")))
            continue;
        choices.append(
            QVariantMap{{QStringLiteral("value"), planRowId(space)},
                        {QStringLiteral("label"), jsonText(space.value(QStringLiteral("label")))}});
    }
    return choices;
}

// Both ways out of this method fill the same keys, those in PlanChipRoles. A new role has to be
// added to that list and set for free and assigned spaces alike.
QVariantMap ParkingPlanPanelState::planChip(const QJsonObject& space) const
{
    using namespace ParkingRules;
    const AppStrings s = stringsOf();
    const QString spaceId = planRowId(space);
    const QString label = jsonText(space.value(QStringLiteral("label")));
    const bool locked = isTrue(space, QStringLiteral("plan_label_locked"));
    QVariantMap chip{{QStringLiteral("id"), spaceId},
                     {QStringLiteral("label"), label},
                     {QStringLiteral("accessible"), isTrue(space, QStringLiteral("is_accessible"))},
                     {QStringLiteral("locked"), locked},
                     {QStringLiteral("lockTip"), locked ? s.parkUnlockLabelTip() : s.parkLockLabelTip()}};
    // The vehicle's keys are there for every space, so that a label's two looks always bind.
    chip.insert(QStringLiteral("spaceLine"), s.parkPlanSpaceLine().arg(label));
    chip.insert(QStringLiteral("vehicleLockTip"), locked ? s.parkUnlockVehicleTip() : s.parkLockVehicleTip());
    const std::optional<QJsonObject> assignment = page().garage().assignmentOf(spaceId);
    chip.insert(QStringLiteral("assigned"), assignment.has_value());
    // For a free space this is an empty object, so the colour and plate lookups below run on
    // absent values and need no branch of their own.
    const QJsonObject a = assignment.value_or(QJsonObject());
    const QColor swatch = planSwatchOf(jsonText(a.value(QStringLiteral("vehicle_color"))));
    const QString plate = jsonText(a.value(QStringLiteral("vehicle_plate"))).trimmed();
    chip.insert(QStringLiteral("swatch"), swatch);
    chip.insert(QStringLiteral("darkIcon"), wantsDarkIcon(swatch));
    chip.insert(QStringLiteral("plateLine"), plate.isEmpty() ? s.parkNoPlate() : plate);
    if (!assignment) {
        chip.insert(QStringLiteral("color"), AvailableColor);
        chip.insert(QStringLiteral("availableSuffix"), s.parkChipAvailable());
        return chip;
    }
    chip.insert(QStringLiteral("availableSuffix"), QString());
    // Documents belong to the assignment, so its id is passed here and not the space's. They are
    // judged for the date on which the rows are built.
    chip.insert(QStringLiteral("color"), page().garage().documentsCurrent(planRowId(a), page().today())
                                             ? CurrentColor
                                             : AttentionColor);
    return chip;
}

QVariantList ParkingPlanPanelState::planChips() const
{
    QVariantList chips;
    for (const QJsonValue& v : shownSpaces())
        chips.append(planChip(v.toObject()));
    return chips;
}

// No value means that the label is not being dragged, and callers then fall back to the stored
// fractions.
std::optional<QPointF> ParkingPlanPanelState::pendingLabelPosition(const QString& spaceId) const
{
    const auto found = m_pendingLabelPositions.constFind(spaceId);
    if (found == m_pendingLabelPositions.constEnd())
        return std::nullopt;
    return *found;
}

// A space with only one of the two fractions counts as not placed. The test must stay the same as
// in labelPoints(), because the two lists are paired by row.
QVariantList ParkingPlanPanelState::planLabels() const
{
    QVariantList labels;
    for (const QJsonValue& v : shownSpaces()) {
        const QJsonObject space = v.toObject();
        if (ParkingRules::planFraction(space, QStringLiteral("plan_x")) &&
            ParkingRules::planFraction(space, QStringLiteral("plan_y")))
            labels.append(planChip(space));
    }
    return labels;
}

// A pending point replaces the stored one but adds no row: a space without stored fractions is
// skipped before the pending points are looked at.
QVariantList ParkingPlanPanelState::labelPoints() const
{
    QVariantList points;
    for (const QJsonValue& v : shownSpaces()) {
        const QJsonObject space = v.toObject();
        const std::optional<double> x = ParkingRules::planFraction(space, QStringLiteral("plan_x"));
        const std::optional<double> y = ParkingRules::planFraction(space, QStringLiteral("plan_y"));
        if (!x || !y)
            continue;
        const QString id = planRowId(space);
        points.append(
            QVariantMap{{QStringLiteral("spaceId"), id},
                        {QStringLiteral("point"), pendingLabelPosition(id).value_or(QPointF(*x, *y))}});
    }
    return points;
}

// An empty id clears the selection, matching the empty text that selectedSpaceId() gives for none.
// Choosing the same space again emits nothing, so a drop-down that writes its value back starts no
// loop.
void ParkingPlanPanelState::selectSpace(const QString& spaceId)
{
    std::optional<QString> chosen;
    if (!spaceId.isEmpty())
        chosen = spaceId;
    if (chosen == m_selectedSpaceId)
        return;
    m_selectedSpaceId = chosen;
    emit planChanged();
}

void ParkingPlanPanelState::uploadPlan()
{
    runUploadPlan();
}

QCoro::Task<void> ParkingPlanPanelState::runUploadPlan()
{
    // The picker may stay open while the page is closed. This pointer is tested first after the
    // wait, before any member is used.
    QPointer<ParkingPlanPanelState> self(this);
    if (!scope())
        co_return;
    const AppStrings s = stringsOf();
    const quint64 shown = choiceMark();
    const OpenFileRequest request{
        s.parkPlanPickTitle(), {s.parkPlanPickFilter()}, {}, OpenFileRequest::Start::Pictures};
    const std::optional<QString> path = co_await Environment::current().filePicker().pickOpenFile(request);
    // The drawing was asked for the building shown then.
    if (!self || !path || path->isEmpty() || !choiceHolds(shown))
        co_return;
    const QString from = *path;
    const QString fileName = QFileInfo(from).fileName();
    // The bytes live in this coroutine's frame and both lambdas below refer to them, so each must
    // be awaited here before the frame ends.
    QByteArray bytes;
    const auto reading = [&]() -> QCoro::Task<void> {
        bytes = co_await readFileInBackground(from, MaxGaragePlanBytes);
    };
    const PageWork how{.busy = false, .failure = s.parkUpdateFailed(), .forChoice = true};
    const bool read = co_await run(reading, how);
    // An empty file reads without error but holds nothing to upload.
    if (!read || bytes.isEmpty())
        co_return;
    // The content type follows from the file name's extension, with png as the fallback, and not
    // from the bytes.
    const QString ext = ParkingRules::extension(fileName, QStringLiteral("png"));
    const QString contentType = ParkingRules::mime(ext);
    // The one id generator's clock: two uploads never share a path.
    const qint64 ms = nextRecordMicros() / 1000;
    const QJsonValue by = signedInUserId();
    // The object goes up before the layout row that names it. If the upload throws, the row is not
    // written and goes on naming the previous drawing.
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString& org,
                           const QString& building) -> QCoro::Task<void> {
        const QString objectPath = ParkingRules::planPath(org, building, ms, ext);
        co_await cloud.upload(objectPath, bytes, contentType);
        co_await cloud.upsertLayout(org, building, objectPath, fileName, by);
    };
    co_await change(write);
}

// Turns a click into fractions: (300, 170) on a 1200 by 680 canvas becomes (0.25, 0.25). The size
// check prevents a division by zero before the canvas is laid out. A label that already has a
// place is moved.
void ParkingPlanPanelState::placeSelectedLabel(double px, double py, double canvasWidth, double canvasHeight)
{
    if (!m_selectedSpaceId || canvasWidth <= 0 || canvasHeight <= 0 || !scope())
        return;
    const auto space = page().garage().space(*m_selectedSpaceId);
    if (!space)
        return;
    if (ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked"))) {
        showNotice(stringsOf().parkUnlockFirst());
        return;
    }
    runPlaceLabel(*m_selectedSpaceId, planUnit(px / canvasWidth), planUnit(py / canvasHeight));
}

// The id is taken by value because the coroutine outlives the call that started it; a reference
// could dangle at the first wait.
QCoro::Task<void> ParkingPlanPanelState::runPlaceLabel(QString spaceId, double x, double y)
{
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.placeSpaceLabel(spaceId, x, y);
    };
    const bool placed = co_await change(write);
    if (!placed)
        co_return;
    // Letting the selection go keeps the next click on the drawing from moving the same label
    // again. After a failed write it stays, so the user can simply click once more.
    m_selectedSpaceId.reset();
    emit planChanged();
}

// Adds one step to the pending point, or to the stored point on the first step: 24 pixels on a
// canvas of 1200 add 0.02. The clamp applies to each step, so from 0.98 a step of +0.05 stops at
// 1.0 and a step of -0.05 then gives 0.95.
void ParkingPlanPanelState::updateDraggedLabel(const QString& spaceId, double dx, double dy,
                                               double canvasWidth, double canvasHeight)
{
    if (page().busy() || canvasWidth <= 0 || canvasHeight <= 0 || (dx == 0 && dy == 0))
        return;
    const auto space = page().garage().space(spaceId);
    if (!space || ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked")))
        return;
    std::optional<QPointF> from = pendingLabelPosition(spaceId);
    if (!from) {
        const std::optional<double> x = ParkingRules::planFraction(*space, QStringLiteral("plan_x"));
        const std::optional<double> y = ParkingRules::planFraction(*space, QStringLiteral("plan_y"));
        // A label that was never placed has no point from which a drag could start.
        if (!x || !y)
            return;
        from = QPointF(*x, *y);
    }
    m_pendingLabelPositions.insert(
        spaceId, QPointF(planUnit(from->x() + dx / canvasWidth), planUnit(from->y() + dy / canvasHeight)));
    emit labelPointsChanged();
}

// Emits only if a point was removed, so it may be called when no drag is under way.
void ParkingPlanPanelState::cancelDraggedLabel(const QString& spaceId)
{
    if (m_pendingLabelPositions.remove(spaceId) > 0)
        emit labelPointsChanged();
}

void ParkingPlanPanelState::saveDraggedLabel(const QString& spaceId)
{
    const std::optional<QPointF> point = pendingLabelPosition(spaceId);
    if (!point)
        return;
    const auto space = page().garage().space(spaceId);
    // A release that cannot be saved (a change running, the label locked meanwhile, the space
    // gone) puts the label back rather than leaving it where nothing stores it.
    const bool storable = !page().busy() && space && scope() &&
                          !ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked"));
    // A drag back to where it started is no move: its fractions differ only by rounding.
    const auto differs = [&](const QString& column, double now) {
        const std::optional<double> stored = ParkingRules::planFraction(*space, column);
        return !stored || std::abs(*stored - now) > 1e-9;
    };
    // The test of space comes first because differs() dereferences it. One changed fraction is
    // enough for a move.
    const bool moved = space && (differs(QStringLiteral("plan_x"), point->x()) ||
                                 differs(QStringLiteral("plan_y"), point->y()));
    if (!storable || !moved) {
        cancelDraggedLabel(spaceId);
        return;
    }
    // The pending point stays in place during the write, so the label does not jump back to its
    // old position while the answer is awaited.
    runSaveDraggedLabel(spaceId, *point);
}

QCoro::Task<void> ParkingPlanPanelState::runSaveDraggedLabel(QString spaceId, QPointF point)
{
    QPointer<ParkingPlanPanelState> self(this);
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.placeSpaceLabel(spaceId, point.x(), point.y());
    };
    const bool saved = co_await change(write);
    // After a successful save the point stays until garageShown() drops it. After a failure the
    // label returns to its stored place, provided this object still exists.
    if (!saved && self)
        cancelDraggedLabel(spaceId);
}

// The wanted state is worked out here from the row shown and sent as a plain value, so sending it
// twice does not flip the lock back. The lock itself does not block this call, as it is the way to
// unlock.
void ParkingPlanPanelState::toggleLabelLock(const QString& spaceId)
{
    const auto space = page().garage().space(spaceId);
    if (!space || !scope())
        return;
    runToggleLabelLock(spaceId, !ParkingRules::isTrue(*space, QStringLiteral("plan_label_locked")));
}

QCoro::Task<void> ParkingPlanPanelState::runToggleLabelLock(QString spaceId, bool locked)
{
    const auto write = [&](const SupabaseParkingRepository& cloud, const QString&,
                           const QString&) -> QCoro::Task<void> {
        co_await cloud.lockSpaceLabel(spaceId, locked);
    };
    co_await change(write);
}
