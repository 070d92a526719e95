#pragma once

#include "core/page_state.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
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
// holds the building choice, while busy holds the change controls.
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

signals:
    void canManageChanged();
    void loadingChanged();
    void listsChanged();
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
    // the page is still there.
    template <typename Fn> QCoro::Task<bool> change(const Fn& fn);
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
    CameraSession* m_photoSession = nullptr; // while the photo dialog is open
    QPointer<QObject> m_previewSink;
};
