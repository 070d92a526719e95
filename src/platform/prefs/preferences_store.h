#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Key-value preferences: strings, string lists, booleans and integers under string keys,
// kept in one SQLite file (WAL, one row per key, each write an atomic upsert) with an
// in-memory cache for reads. A value read as another type than it was written reads as missing.
class PreferencesStore {
public:
    enum class Type { String = 1, StringList = 2, Bool = 3, Int = 4 };

    // Opens (or creates) the store at filePath. A file that cannot be opened as a store is
    // set aside (renamed with a timestamp) and a fresh one is started.
    explicit PreferencesStore(const QString& filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    QString filePath() const { return m_filePath; }
    // Where an unreadable earlier file was moved to at open, empty when none was moved.
    QString setAsidePath() const { return m_setAsidePath; }
    bool isOpen() const { return m_open; }

    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;

    QString stringOr(const QString& key, const QString& fallback = {}) const;
    bool boolOr(const QString& key, bool fallback) const;

    bool contains(const QString& key) const;
    QStringList keys() const;

    // Each returns true once the value is durably written.
    bool setString(const QString& key, const QString& value);
    bool setStringList(const QString& key, const QStringList& value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool remove(const QString& key);

private:
    struct Entry {
        Type type;
        QVariant value;
    };
    bool openFile();
    // Renames the unreadable file with a timestamp; m_setAsidePath tells where it went.
    void setAside();
    bool loadAll();
    void closeDb();
    bool write(const QString& key, Type type, const QVariant& value);
    const Entry* find(const QString& key, Type type) const;

    QString m_filePath;
    QString m_connection;
    QString m_setAsidePath;
    bool m_open = false;
    QHash<QString, Entry> m_cache;
};
