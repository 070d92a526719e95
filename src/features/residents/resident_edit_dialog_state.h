#pragma once

#include "core/directory/resident.h"
#include "core/page_state.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The edit form of one resident: the nine texts and the status, the date fields' picker, and
// the edited record. Identifier, apartment and photo pass through unchanged. Stores nothing.
// Unsaved input: a field that differs from the resident's own, until the record is handed on.
class ResidentEditDialogState : public PageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap resident READ resident WRITE setResident NOTIFY residentChanged)
    Q_PROPERTY(QString name MEMBER m_name NOTIFY fieldsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY fieldsChanged)
    Q_PROPERTY(QString keyTag MEMBER m_keyTag NOTIFY fieldsChanged)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY fieldsChanged)
    Q_PROPERTY(QString ada MEMBER m_ada NOTIFY fieldsChanged)
    Q_PROPERTY(QString moveIn MEMBER m_moveIn NOTIFY fieldsChanged)
    Q_PROPERTY(QString moveOut MEMBER m_moveOut NOTIFY fieldsChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY fieldsChanged)
    Q_PROPERTY(QString status MEMBER m_status NOTIFY fieldsChanged)
    // The header's name: the name when the dialog opened.
    Q_PROPERTY(QString headerName READ headerName NOTIFY residentChanged)
    Q_PROPERTY(QString apartmentNumber READ apartmentNumber NOTIFY residentChanged)
    Q_PROPERTY(QStringList statusChoices READ statusChoices CONSTANT)
    // The choices as {value (stored English), label (in the screen's language)}.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    // The chosen status's position among the choices; -1 for a stored status that is neither.
    Q_PROPERTY(int statusIndex READ statusIndex NOTIFY fieldsChanged)
    Q_PROPERTY(bool occupied READ occupied NOTIFY fieldsChanged)
public:
    // Fields go two to a row from this width on.
    static constexpr int TwoColumnWidth = 620;

    explicit ResidentEditDialogState(QObject* parent = nullptr);

    QVariantMap resident() const;
    void setResident(const QVariantMap& resident);
    void setResident(const Resident& resident);

    QString headerName() const { return m_resident.name; }
    QString apartmentNumber() const { return m_resident.apartmentNumber; }
    static QStringList statusChoices();
    static QVariantList statusOptions();
    int statusIndex() const { return int(statusChoices().indexOf(m_status)); }
    bool occupied() const { return m_status == Resident::Occupied; }
    static QDate firstDate() { return {1950, 1, 1}; }
    static QDate lastDate() { return {2100, 1, 1}; }

    // Where the picker of a date field opens: the text read as an ISO date (or date and time),
    // else today; a date outside the picker's range opens at the nearest end of it.
    QDate pickerStart(const QString& text) const;
    // The same as yyyy-MM-dd, for the picker.
    Q_INVOKABLE QString pickerStartText(const QString& text) const
    {
        return pickerStart(text).toString(Qt::ISODate);
    }
    // The stored form of a picked date: yyyy-MM-dd.
    Q_INVOKABLE static QString storedDate(int year, int month, int day);
    Q_INVOKABLE static bool twoColumns(qreal width) { return width >= TwoColumnWidth; }
    Q_INVOKABLE void chooseStatus(int index);

    // The record with the texts trimmed and the chosen status; nothing validated.
    Resident edited() const;
    Q_INVOKABLE QVariantMap result() const;
    // The edited record was handed on: its fields are no longer unsaved input.
    Q_INVOKABLE void markKept();
    QString discardQuestion() const override;

signals:
    void residentChanged();
    void fieldsChanged();

private:
    QStringList fields() const;

    Resident m_resident;
    QStringList m_openedWith;
    QString m_name, m_phone, m_email, m_keyTag, m_language, m_ada, m_moveIn, m_moveOut, m_notes, m_status;
};
