#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class BackendClient;

// The rows of one building's garage as one load reads them.
struct ParkingBuildingRows {
    QJsonArray apartments;
    QJsonArray residents;
    QJsonArray spaces;      // active only, highest display_order first
    QJsonArray assignments; // active only (ended_at null)
    std::optional<QString> layoutPath;
};

// The new assignment of a space, as the assign dialog gives it.
struct NewParkingAssignment {
    QString spaceId;
    QString residentId;
    QJsonValue apartmentId; // the resident's apartment as read (may be null)
    bool needsAccessibleSpace = false;
    bool needsNearEntrance = false;
    QString accommodationNotes; // trimmed, "" when none
    QString vehicleModel;       // trimmed
    QString vehiclePlate;       // trimmed, upper case
    QString vehicleColor;       // a colour name or ""
};

// A vehicle document as it is stored after its upload.
struct NewParkingDocument {
    QString spaceId;
    QString assignmentId;
    QString typeKey;
    QString filePath;
    QString fileName;
    QString expiresOn; // "yyyy-MM-dd"
};

// The parking garage in the cloud: buildings (read and renamed), the directory rows the page
// looks residents up in, parking spaces, assignments, vehicle documents, the garage layout row
// and the private bucket's objects. Every read is filtered by the organization, and all but
// the buildings by the building; every new row carries both. Writes the row rules hide (no row
// changed) fail with the caller's sentence as a state error. A value over the backend client.
class SupabaseParkingRepository {
public:
    static inline const QString Buildings = QStringLiteral("buildings");
    static inline const QString Spaces = QStringLiteral("parking_spaces");
    static inline const QString Assignments = QStringLiteral("parking_assignments");
    static inline const QString Documents = QStringLiteral("parking_documents");
    static inline const QString Layouts = QStringLiteral("parking_garage_layouts");

    explicit SupabaseParkingRepository(BackendClient& client);
    // Over the process's backend client; none without a ready cloud.
    static std::optional<SupabaseParkingRepository> current();

    // id, name, created_at; newest first.
    QCoro::Task<QJsonArray> buildings(QString organizationId) const;
    // The five reads of a building, at the same time.
    QCoro::Task<ParkingBuildingRows> buildingRows(QString organizationId, QString buildingId) const;
    // The documents of these assignments, newest upload first.
    QCoro::Task<QJsonArray> documents(QString organizationId, QString buildingId,
                                      QStringList assignmentIds) const;
    QCoro::Task<QByteArray> download(QString path) const;

    QCoro::Task<void> addSpace(QString organizationId, QString buildingId, QString label, bool accessible,
                               bool nearEntrance, int displayOrder) const;
    // Throws `refused` (state) when no row changed (another workstation removed the building).
    QCoro::Task<void> renameBuilding(QString organizationId, QString buildingId, QString name,
                                     QString refused) const;
    QCoro::Task<void> assign(QString organizationId, QString buildingId, NewParkingAssignment assignment,
                             QJsonValue assignedBy) const;
    // Throws `refused` (state) when no row changed.
    QCoro::Task<void> updateVehicle(QString organizationId, QString buildingId, QString assignmentId,
                                    QString model, QString plate, QString color, QString refused) const;
    QCoro::Task<void> endAssignment(QString assignmentId, QString endedAt) const;
    // Never replaces an object: an existing path fails.
    QCoro::Task<void> upload(QString path, QByteArray bytes, QString contentType) const;
    QCoro::Task<void> addDocument(QString organizationId, QString buildingId, NewParkingDocument document,
                                  QJsonValue uploadedBy) const;

    // The building's current drawing, one row per organization and building; an earlier
    // drawing's object stays in the bucket.
    QCoro::Task<void> upsertLayout(QString organizationId, QString buildingId, QString layoutPath,
                                   QString fileName, QJsonValue updatedBy) const;
    // The point a space's label is centred on, as fractions of the drawing.
    QCoro::Task<void> placeSpaceLabel(QString spaceId, double x, double y) const;
    QCoro::Task<void> lockSpaceLabel(QString spaceId, bool locked) const;

    static QJsonObject assignmentRow(const QString& organizationId, const QString& buildingId,
                                     const NewParkingAssignment& assignment, const QJsonValue& assignedBy);

private:
    BackendClient* m_client;
};
