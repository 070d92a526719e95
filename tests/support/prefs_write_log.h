#pragma once

// PrefsWriteLog: records, in order, every write and removal that reaches a preferences file,
// through SQLite triggers added to that file. For tests of the order of writes.
//
//   PrefsWriteLog log(Environment::current().prefs().filePath());  // after the store is open
//   ... code under test ...
//   EXPECT_EQ(log.entries(), QStringList({"set vtl.saas.mode", "remove vtl.saas.url"}));
//
// Entries read "set <key>" (insert or update) or "remove <key>" (a row deleted; removing an
// absent key leaves no entry). Failures throw std::runtime_error.

#include <QString>
#include <QStringList>

class PrefsWriteLog {
public:
    explicit PrefsWriteLog(const QString& prefsFile);
    ~PrefsWriteLog();
    PrefsWriteLog(const PrefsWriteLog&) = delete;
    PrefsWriteLog& operator=(const PrefsWriteLog&) = delete;

    QStringList entries() const;
    void clear();
    // From now on the file refuses every write and removal (preferences and the stores' rows), as
    // a full or read-only disk would.
    void refuseWrites();
    // From now on the file refuses the writes and removals of the preferences whose keys end with
    // `suffix`, as a failing disk would refuse that one write.
    void refuseKeysEndingWith(const QString& suffix);
    // From now on the file refuses to write a store's row of the record with this id.
    void refuseRowsOf(const QString& id);
    // Takes back every refusal.
    void allowWrites();
    // From now on the stores' rows are logged too: "row <record id>" for a row written, "row gone
    // <record id>" for one removed.
    void logRows();

private:
    void exec(const QString& sql) const;
    void refuseWhen(const QString& table, const QStringList& events, const QString& condition);
    QString m_connection;
    QStringList m_refusals; // the refusing triggers' names
};
