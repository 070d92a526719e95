#pragma once

#include <QLocale>
#include <QString>

class AppLocaleController;

// The translated texts of the application, made for one lookup in the locale of the screen
// that asked. Only some texts are translated; everything else is English in both languages.
class AppStrings {
public:
    // The example address that completes enterValidWebsite.
    static inline const QString ExampleWebsite = QStringLiteral("https://www.example-property.com");

    explicit AppStrings(const QLocale& locale);

    QLocale locale() const { return m_locale; }
    // True when the locale's language is Spanish.
    bool es() const { return m_es; }

    QString preparingWorkspace() const;
    QString dashboard() const;
    QString residents() const;
    QString buildings() const;
    QString inspections() const;
    QString workOrders() const;
    QString schedulers() const;
    QString frontDesk() const;
    QString reports() const;
    QString settings() const;
    QString residentPortal() const;
    QString residentPortalDescription() const;
    QString yourResidentAccess() const;
    QString residentAccessDescription() const;
    QString residentProfile() const;
    QString requestUpdates() const;
    QString serviceRequests() const;
    QString packageNotifications() const;
    QString packageNotificationsDescription() const;
    QString noPackageNotifications() const;
    QString liveNotificationsWaiting() const;
    QString liveNotificationsConnected() const;
    QString markAllRead() const;
    QString newLabel() const;
    QString newParcelArrived() const;
    QString language() const;
    QString languageDescription() const;
    QString companyProperty() const;
    QString companyPropertyDescription() const;
    QString companyLogo() const;
    QString uploadLogoDescription() const;
    QString uploadLogo() const;
    QString removeLogo() const;
    QString companyName() const;
    QString buildingPropertyName() const;
    QString address() const;
    QString phone() const;
    QString email() const;
    QString companyWebsite() const;
    QString openWebsite() const;
    QString saveSettings() const;
    QString companySettingsSavedCloud() const;
    QString companySettingsSavedLocally() const;
    QString savedLocallyCloudPending() const;
    // One sentence ending with ExampleWebsite.
    QString enterValidWebsite() const;

private:
    QString pick(const char16_t* english, const char16_t* spanish) const;

    QLocale m_locale;
    bool m_es;
};

// The texts in the locale of the root application (the process-wide controller's), or of the
// given controller. Cheap: screens call it on every rebuild.
AppStrings stringsOf();
AppStrings stringsOf(const AppLocaleController& controller);
