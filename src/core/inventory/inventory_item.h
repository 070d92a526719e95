#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One item of either inventory: a cleaning supply or a tool or piece of equipment. A value: a
// changed item is a new one, built again or made with copyWith().
struct InventoryItem {
    static inline const QString CleaningSupplies = QStringLiteral("Cleaning Supplies");
    static inline const QString MaintenanceTools = QStringLiteral("Maintenance Tools & Equipment");
    static inline const QString IdPrefix = QStringLiteral("INV-");

    QString id; // "INV-" and the creation time in microseconds since the epoch
    QString inventoryType = CleaningSupplies;
    QString name;
    QString description;
    QString category;
    QString brand;
    QString model;
    QString serialNumber;
    QString assetTag;
    double quantity = 0;
    QString unit = QStringLiteral("each");
    QString location;
    QString status = QStringLiteral("In Stock");
    QString notes;
    QStringList photos;  // local file paths or "org-storage://inspection-media/..." references
    QString scannedText; // the scanned barcode (supplies) or the label's text (tools)
    QDateTime createdAt;
    QDateTime updatedAt; // lists are ordered by it, newest first

    // Missing or null keys take the defaults; text fields take the text form of any value; an
    // unreadable or missing time is now (the environment's clock). Throws AppError (format) for a
    // quantity that is not a number or photos that are not a list of texts.
    static InventoryItem fromJson(const QJsonObject& json);
    // The 18 keys; quantity a number; times as ISO-8601 text as stored (local: no offset).
    QJsonObject toJson() const;
    // toJson() written straight into a JSON text, keys in their order.
    void appendJson(QString& out) const;

    // A copy with the type and the update time replaced where given.
    InventoryItem copyWith(std::optional<QString> type = std::nullopt,
                           std::optional<QDateTime> updated = std::nullopt) const;

    // A new item's identifier from the one id generator.
    static QString newId();

    bool operator==(const InventoryItem&) const = default;
};
