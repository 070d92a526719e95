#pragma once

#include <QString>

// The company's and the property's identity, as the shell, the dashboard and the document
// letterheads show it.
struct PropertySettings {
    static inline const QString DefaultCompanyName = QStringLiteral("Vantorel");

    QString companyName = DefaultCompanyName;
    QString buildingName;
    QString address;
    QString phone;
    QString email;
    QString website;
    QString logoBase64; // the logo file's bytes (PNG, JPEG or WebP), base64; "" when none
    QString logoPath;   // object path in "organization-assets", "" when none

    // A copy with another building name.
    PropertySettings copyWith(const QString& newBuildingName) const
    {
        PropertySettings s = *this;
        s.buildingName = newBuildingName;
        return s;
    }

    bool operator==(const PropertySettings&) const = default;
};
