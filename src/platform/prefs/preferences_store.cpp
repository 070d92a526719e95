#include "platform/prefs/preferences_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

Q_LOGGING_CATEGORY(lcPrefs, "korvalinde.prefs")

namespace {
QString encodeList(const QStringList& list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

QStringList decodeList(const QString& text)
{
    QStringList out;
    const auto array = QJsonDocument::fromJson(text.toUtf8()).array();
    out.reserve(array.size());
    for (const auto& v : array)
        out.append(v.toString());
    return out;
}
} // namespace

PreferencesStore::PreferencesStore(const QString& filePath)
    : m_filePath(filePath),
      m_connection(QStringLiteral("prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (openFile() && loadAll()) {
        m_open = true;
        return;
    }
    // The file is corrupt or not a store: keep it for inspection and start afresh.
    closeDb();
    if (QFileInfo::exists(filePath))
        setAside();
    m_open = openFile() && loadAll();
    if (!m_open)
        qCWarning(lcPrefs) << "Preferences store could not be opened at" << filePath
                           << "; preferences are kept in memory only";
    else if (!m_setAsidePath.isEmpty())
        qCWarning(lcPrefs) << "Preferences store could not be read; set aside as" << m_setAsidePath
                           << "and started a fresh one";
}

void PreferencesStore::setAside()
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString target = m_filePath + QStringLiteral(".corrupt-") + stamp;
    if (!QFile::rename(m_filePath, target))
        return;
    m_setAsidePath = target;
    // Their pages belong to the file set aside; a fresh store must not replay them.
    QFile::remove(m_filePath + QStringLiteral("-wal"));
    QFile::remove(m_filePath + QStringLiteral("-shm"));
}

PreferencesStore::~PreferencesStore()
{
    closeDb();
}

void PreferencesStore::closeDb()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            auto db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

bool PreferencesStore::openFile()
{
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_filePath);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // quick_check reads every page, so a damaged file fails here instead of on a later read.
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() ||
        q.value(0).toString() != QLatin1String("ok"))
        return false;
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    return q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS prefs ("
                                 "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value BLOB)"));
}

bool PreferencesStore::loadAll()
{
    m_cache.clear();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT key, type, value FROM prefs")))
        return false;
    while (q.next()) {
        const auto type = static_cast<Type>(q.value(1).toInt());
        const QString raw = q.value(2).toString();
        QVariant value;
        switch (type) {
        case Type::String:
            value = raw;
            break;
        case Type::StringList:
            value = decodeList(raw);
            break;
        case Type::Bool:
            value = raw == QLatin1String("1");
            break;
        case Type::Int:
            value = raw.toLongLong();
            break;
        default:
            continue;
        }
        m_cache.insert(q.value(0).toString(), Entry{type, value});
    }
    return true;
}

bool PreferencesStore::write(const QString& key, Type type, const QVariant& value)
{
    QString raw;
    switch (type) {
    case Type::String:
        raw = value.toString();
        break;
    case Type::StringList:
        raw = encodeList(value.toStringList());
        break;
    case Type::Bool:
        raw = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Type::Int:
        raw = QString::number(value.toLongLong());
        break;
    }
    if (m_open) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(
            QStringLiteral("INSERT INTO prefs(key, type, value) VALUES(?, ?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
        q.addBindValue(key);
        q.addBindValue(static_cast<int>(type));
        q.addBindValue(raw);
        if (!q.exec()) {
            qCWarning(lcPrefs) << "Preferences write failed for" << key << q.lastError().text();
            return false;
        }
    }
    m_cache.insert(key, Entry{type, value});
    return m_open;
}

const PreferencesStore::Entry* PreferencesStore::find(const QString& key, Type type) const
{
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd() || it->type != type)
        return nullptr;
    return &*it;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    if (auto e = find(key, Type::String))
        return e->value.toString();
    return std::nullopt;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    if (auto e = find(key, Type::StringList))
        return e->value.toStringList();
    return std::nullopt;
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    if (auto e = find(key, Type::Bool))
        return e->value.toBool();
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    if (auto e = find(key, Type::Int))
        return e->value.toLongLong();
    return std::nullopt;
}

QString PreferencesStore::stringOr(const QString& key, const QString& fallback) const
{
    return getString(key).value_or(fallback);
}

bool PreferencesStore::boolOr(const QString& key, bool fallback) const
{
    return getBool(key).value_or(fallback);
}

bool PreferencesStore::contains(const QString& key) const
{
    return m_cache.contains(key);
}

QStringList PreferencesStore::keys() const
{
    return m_cache.keys();
}

bool PreferencesStore::setString(const QString& key, const QString& value)
{
    return write(key, Type::String, value);
}

bool PreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    return write(key, Type::StringList, value);
}

bool PreferencesStore::setBool(const QString& key, bool value)
{
    return write(key, Type::Bool, value);
}

bool PreferencesStore::setInt(const QString& key, qint64 value)
{
    return write(key, Type::Int, value);
}

bool PreferencesStore::remove(const QString& key)
{
    if (m_open) {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("DELETE FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec()) {
            qCWarning(lcPrefs) << "Preferences remove failed for" << key << q.lastError().text();
            return false;
        }
    }
    m_cache.remove(key);
    return m_open;
}
