/*
 * Reads a preferences key that may hold one text or a list of rows and gives either back as a
 * single JSON text, with the text taking precedence.
 */
#include "support/stored_list_text.h"

#include "platform/environment.h"
#include "platform/prefs/preferences_store.h"

#include <QStringList>

QString storedListText(const QString& key)
{
    PreferencesStore& prefs = Environment::current().prefs();
    if (const std::optional<QString> text = prefs.getString(key))
        return *text;
    const QList<StoredRow> rows = prefs.rows(key).value_or(QList<StoredRow>());
    if (rows.isEmpty())
        return {};
    QStringList texts;
    texts.reserve(rows.size());
    for (const StoredRow& row : rows)
        texts.append(QString::fromUtf8(row.json));
    // Rows `1` and `2` give `[1,2]`.
    return QLatin1Char('[') + texts.join(QLatin1Char(',')) + QLatin1Char(']');
}
