#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

// The language of the application, English or Spanish, remembered across starts under a
// global preferences key. Tells its listeners "changed" after a new choice has been stored;
// the root application then rebuilds its screens in the new language. The application's is
// AppContext::locale().
class AppLocaleController : public QObject {
    Q_OBJECT
public:
    static inline const QString LanguageKey = QStringLiteral("korvalinde.app.language");

    // A new controller speaks English.
    explicit AppLocaleController(QObject* parent = nullptr);

    QLocale locale() const { return m_locale; }
    // "en" or "es".
    QString languageCode() const;

    // Reads the stored choice: exactly "es" gives Spanish, anything else leaves English.
    // Does not notify.
    QCoro::Task<void> initialize();
    // "es" chooses Spanish, any other code English. The same language as now does nothing;
    // otherwise the locale changes at once, the code is stored, and only a stored choice
    // notifies.
    QCoro::Task<void> setLanguage(QString code);

signals:
    void changed();

private:
    static QLocale localeFor(const QString& code);

    QLocale m_locale;
};
