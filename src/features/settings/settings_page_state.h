#pragma once

#include "core/directory/property_settings.h"
#include "core/localization/app_strings.h"
#include "core/page_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The settings page: the company and property details with the logo, and the language. The six
// fields keep what was typed; a save writes them trimmed on this computer, then, with a ready
// cloud, to the organization's workspace, and says which in a notice. Choosing or removing a
// logo changes only the page until a save. Saves are not serialised and show no progress: each
// writes what it collected and tells its own outcome.
class SettingsPageState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY fieldsChanged)
    Q_PROPERTY(QString buildingName READ buildingName WRITE setBuildingName NOTIFY fieldsChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString website READ website WRITE setWebsite NOTIFY fieldsChanged)
    // Whether OPEN WEBSITE may open the web site field's trimmed address.
    Q_PROPERTY(bool canOpenWebsite READ canOpenWebsite NOTIFY fieldsChanged)
    Q_PROPERTY(QString logoBase64 READ logoBase64 NOTIFY logoChanged)
    Q_PROPERTY(QString logoPath READ logoPath NOTIFY logoChanged)
    // REMOVE LOGO is offered while there is logo data or a logo path.
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY logoChanged)
    // The web site field's hint, the address the invalid-site sentence ends with.
    Q_PROPERTY(QString exampleWebsite READ exampleWebsite CONSTANT)

public:
    // Largest logo file read; a bigger one counts as unreadable.
    static constexpr qint64 MaxLogoBytes = 100LL * 1024 * 1024;

    explicit SettingsPageState(QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    const QString& companyName() const { return m_companyName; }
    const QString& buildingName() const { return m_buildingName; }
    const QString& address() const { return m_address; }
    const QString& phone() const { return m_phone; }
    const QString& email() const { return m_email; }
    const QString& website() const { return m_website; }
    void setCompanyName(const QString& text) { setField(m_companyName, text); }
    void setBuildingName(const QString& text) { setField(m_buildingName, text); }
    void setAddress(const QString& text) { setField(m_address, text); }
    void setPhone(const QString& text) { setField(m_phone, text); }
    void setEmail(const QString& text) { setField(m_email, text); }
    void setWebsite(const QString& text) { setField(m_website, text); }
    bool canOpenWebsite() const { return validWebsite(m_website.trimmed()); }
    const QString& logoBase64() const { return m_logoBase64; }
    const QString& logoPath() const { return m_logoPath; }
    bool hasLogo() const { return !m_logoBase64.isEmpty() || !m_logoPath.isEmpty(); }
    static QString exampleWebsite() { return AppStrings::ExampleWebsite; }

    // An address with the http or https scheme (any case) and a host; nothing else.
    static bool validWebsite(const QString& text);
    // The record a save writes: the fields trimmed, the logo as held.
    PropertySettings collected() const;
    // The notice of a save whose cloud write failed: the failure's text less its first
    // "Exception: ", after the pending sentence.
    static QString cloudPendingMessage(const QString& failureText);

    Q_INVOKABLE void load();
    // Opens the trimmed web site in the system's browser when it is acceptable; nothing is told.
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void pickLogo();
    Q_INVOKABLE void removeLogo();
    Q_INVOKABLE void save();
    Q_INVOKABLE void setLanguage(const QString& code);

    QCoro::Task<void> loadSettings();
    QCoro::Task<void> runPickLogo();
    QCoro::Task<void> runSave();
    QCoro::Task<void> chooseLanguage(QString code);

signals:
    void loadingChanged();
    void fieldsChanged();
    void logoChanged();

private:
    void setField(QString& field, const QString& text);
    void setLogo(const QString& base64, const QString& path);
    // Unsaved input: what the fields would save differs from what was read or last saved.
    void noteInput();

    bool m_loading = true;
    PropertySettings m_kept;
    QString m_companyName;
    QString m_buildingName;
    QString m_address;
    QString m_phone;
    QString m_email;
    QString m_website;
    QString m_logoBase64;
    QString m_logoPath;
};
