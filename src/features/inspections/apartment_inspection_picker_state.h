#pragma once

#include "core/page_state.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The choice of apartment and inspection type before a new apartment inspection. Each opening
// starts anew at the first apartment and "Move In Inspection"; the last selection wins.
class ApartmentInspectionPickerState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList apartments READ apartments NOTIFY changed)
    Q_PROPERTY(QString apartment READ apartment WRITE selectApartment NOTIFY changed)
    Q_PROPERTY(int apartmentIndex READ apartmentIndex NOTIFY changed)
    // The apartments as the drop-down offers them: [{value: number, label: "Apartment <number>"}].
    Q_PROPERTY(QVariantList apartmentChoices READ apartmentChoices NOTIFY changed)
    Q_PROPERTY(QString type READ type WRITE selectType NOTIFY changed)
    // [{value, title, description, icon}] in the order offered; the title is translated, the
    // value is what travels on and is stored.
    Q_PROPERTY(QVariantList types READ types CONSTANT)
public:
    static inline const QString MoveIn = QStringLiteral("Move In Inspection");
    static inline const QString MoveOut = QStringLiteral("Move Out Inspection");
    static inline const QString Recertification = QStringLiteral("Recertification Inspection");
    static inline const QString CityAgency = QStringLiteral("City Agency Inspection");
    static inline const QString Superintendent = QStringLiteral("Superintendent Inspection");
    static QStringList typeValues() { return {MoveIn, MoveOut, Recertification, CityAgency, Superintendent}; }

    explicit ApartmentInspectionPickerState(QObject* parent = nullptr);

    QStringList apartments() const { return m_apartments; }
    QString apartment() const { return m_apartment; }
    int apartmentIndex() const { return int(m_apartments.indexOf(m_apartment)); }
    QVariantList apartmentChoices() const;
    QString type() const { return m_type; }
    QVariantList types() const;

    // A new opening with these apartment numbers, in the order to offer them.
    Q_INVOKABLE void reset(const QStringList& apartments);
    // Numbers not offered and unknown types are ignored.
    Q_INVOKABLE void selectApartment(const QString& number);
    Q_INVOKABLE void selectType(const QString& type);
    // "Apartment <number>".
    Q_INVOKABLE QString apartmentLabel(const QString& number) const;
    // {"apartment", "type"}: what START INSPECTION gives.
    Q_INVOKABLE QVariantMap result() const;

signals:
    void changed();

private:
    QStringList m_apartments;
    QString m_apartment;
    QString m_type = MoveIn;
};
