#pragma once

#include "core/directory/property_settings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <qcoro/qcorotask.h>

struct DirectoryState;

// The company and property settings of the active organization: kept on this computer under
// the organization's scoped prefix and, while the cloud is ready, overlaid with the
// organization's row and its newest building. The merged result is cached for 30 seconds
// (by the injected clock) per organization in the state's cache.
class PropertySettingsService {
public:
    static inline const QString BaseKey = QStringLiteral("vantorel.settings.");
    static inline const QString LogoBucket = QStringLiteral("organization-assets");
    static inline const QString PlaceholderBuilding = QStringLiteral("Main Property");

    explicit PropertySettingsService(DirectoryState& state);
    PropertySettingsService(); // on DirectoryState::shared()

    // The settings. No cloud failure reaches the caller: it gives the local values.
    QCoro::Task<PropertySettings> load();
    // Writes the eight local values and caches them for the active organization, so that
    // load() answers with them for 30 seconds. Throws AppError when they cannot be stored.
    QCoro::Task<void> save(PropertySettings settings);

    // The scoped prefix ("vantorel.settings." then ".org.<id>" or ".local").
    static QCoro::Task<QString> prefix();
    static QString prefixFor(const QString& organizationId); // "" for local
    static PropertySettings readLocal(const QString& prefix);

    // The merge rules, public for their tests.
    static QString companyName(const QJsonValue& cloud, const QString& local);
    static QString buildingName(const QJsonValue& cloud, const QString& local);
    static PropertySettings merge(const PropertySettings& local, const QJsonObject& organization,
                                  const QJsonObject& building, const QString& logoBase64);

private:
    static void writeLocal(const QString& prefix, const PropertySettings& settings);
    QCoro::Task<PropertySettings> mergeCloud(QString organizationId, QString prefix, PropertySettings local);

    DirectoryState* m_state;
};
