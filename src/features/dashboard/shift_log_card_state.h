#pragma once

#include "core/cloud_card_state.h"

#include <QDate>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The dashboard's front desk activity log: the 20 newest entries of the organization, new
// entries by any signed-in member, and updates by the members the roles allow. The roles are
// compared as stored. A write whose row the server refuses reads as a failure, never a success.
class ShiftLogCardState : public CloudCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(bool canWriteInstructions READ canWriteInstructions NOTIFY rowsChanged)

public:
    static inline const QString ChannelPrefix = QStringLiteral("front-desk-activity-");
    static constexpr int ShiftLabelLimit = 60;
    static constexpr int EntryLimit = 2000;

    // What the dialog returns.
    struct Draft {
        QDate date;
        QString shiftLabel; // trimmed
        QString entry;      // trimmed
        bool managerInstruction = false;
    };

    explicit ShiftLogCardState(QObject* parent = nullptr);

    bool saving() const { return m_saving; }
    QString role() const { return m_role; }
    QString userId() const { return m_userId; }
    // Whether the update control shows for the row.
    bool canEdit(const QJsonObject& row) const { return mayUpdate(m_role, m_userId, row); }
    // The same for a user of that role (as stored, empty without a membership) and id.
    static bool mayUpdate(const QString& role, const QString& userId, const QJsonObject& row);
    bool canWriteInstructions() const;

    // The dialog's starting values for a row (empty: a new entry): year, month, day, shiftLabel,
    // entry, instruction.
    Q_INVOKABLE QVariant dialogStart(const QVariantMap& row) const;
    // The dialog's words for the switch and the mode: title, entryLabel, entryHint, primary.
    Q_INVOKABLE QVariantMap dialogWords(bool instruction, bool updating) const;
    // The sentence refusing a field's text, empty when it passes.
    Q_INVOKABLE QString shiftLabelError(const QString& text) const;
    Q_INVOKABLE QString entryError(const QString& text) const;
    // "3/7/2026".
    Q_INVOKABLE QString dateText(int year, int month, int day) const;
    // The date picker's range: January 1 five years back, and today.
    QDate firstPickerDate() const;
    QDate lastPickerDate() const;
    // The same as year, month (1 to 12), day of the first then the last date, for JS dates made
    // in local time.
    Q_INVOKABLE QVariantList pickerRange() const;
    // Writes a confirmed dialog (row: the entry updated, empty for a new one).
    Q_INVOKABLE void saveActivity(const QVariantMap& row, int year, int month, int day,
                                  const QString& shiftLabel, const QString& entry, bool instruction);
    QCoro::Task<void> save(std::optional<QJsonObject> existing, Draft draft);

signals:
    void savingChanged();

protected:
    QCoro::Task<CardRead> read(QPointer<CloudCardState> self) override;
    QVariantMap present(const QJsonObject& row) const override;
    void applied(const CardRead& read) override;

private:
    void setSaving(bool saving);

    QString m_userId;
    QString m_role;
    bool m_saving = false;
};
