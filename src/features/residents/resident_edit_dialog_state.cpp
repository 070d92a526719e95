/*
 * Holds the text of a resident form apart from the resident it was opened with. setResident fills
 * the fields and records them as the baseline; each fieldsChanged compares the two to tell whether
 * there is unsaved input, and edited() merges the fields back into a resident. QML sees residents
 * as maps, converted on the way in and out.
 */
#include "features/residents/resident_edit_dialog_state.h"

#include "core/localization/app_strings.h"
#include "features/residents/resident_directory_logic.h"
#include "platform/clock.h"
#include "platform/environment.h"

ResidentEditDialogState::ResidentEditDialogState(QObject* parent) : PageState(parent)
{
    // The fields are filled again as the dialog opens: only a value other than the resident's
    // own is input.
    connect(this, &ResidentEditDialogState::fieldsChanged, this,
            [this] { setUnsavedInput(fields() != m_openedWith); });
}

// A field left out of this list could change without counting as unsaved input. The values are
// compared untrimmed, so a trailing space counts even though edited() drops it.
QStringList ResidentEditDialogState::fields() const
{
    return {m_name, m_phone, m_email, m_keyTag, m_language, m_ada, m_moveIn, m_moveOut, m_notes, m_status};
}

QString ResidentEditDialogState::discardQuestion() const
{
    return stringsOf().discardUnsavedResident();
}

void ResidentEditDialogState::markKept()
{
    // Makes the present values the new baseline; returning to the resident's earlier values
    // afterwards counts as input.
    m_openedWith = fields();
    setUnsavedInput(false);
}

QVariantMap ResidentEditDialogState::resident() const
{
    return residentToMap(m_resident);
}

void ResidentEditDialogState::setResident(const QVariantMap& resident)
{
    setResident(residentFromMap(resident));
}

void ResidentEditDialogState::setResident(const Resident& resident)
{
    m_resident = resident;
    m_name = resident.name;
    m_phone = resident.phone;
    m_email = resident.email;
    m_keyTag = resident.keyTag;
    m_language = resident.language;
    m_ada = resident.adaEmergency;
    m_moveIn = resident.moveInDate;
    m_moveOut = resident.moveOutDate;
    m_notes = resident.notes;
    m_status = resident.status;
    // Must come before fieldsChanged, whose handler would otherwise compare the new fields with
    // the previous resident's and report unsaved input.
    m_openedWith = fields();
    emit residentChanged();
    emit fieldsChanged();
}

QStringList ResidentEditDialogState::statusChoices()
{
    // The order is part of the contract: chooseStatus takes an index into this list, and
    // statusOptions lists its entries in the same order.
    return {Resident::Occupied, Resident::MovedOut};
}

QVariantList ResidentEditDialogState::statusOptions()
{
    const AppStrings strings = stringsOf();
    QVariantList options;
    for (const QString& status : statusChoices()) {
        options.append(QVariantMap{{QStringLiteral("value"), status},
                                   {QStringLiteral("label"), Resident::shownStatus(status, strings)}});
    }
    return options;
}

QDate ResidentEditDialogState::pickerStart(const QString& text) const
{
    // Tries a date, then a date with time, and falls back to the clock's current date for blank or
    // unreadable text. The outcome is clamped, so the picker never starts outside its range.
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        const QDateTime stamp = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (stamp.isValid())
            date = stamp.date();
    }
    if (!date.isValid())
        date = Environment::current().clock().now().date();
    return std::clamp(date, firstDate(), lastDate());
}

QString ResidentEditDialogState::storedDate(int year, int month, int day)
{
    // Months count from 1: 2024, 3, 5 gives "2024-03-05". An impossible date such as 2024, 2, 30
    // gives an empty string.
    return QDate(year, month, day).toString(Qt::ISODate);
}

void ResidentEditDialogState::chooseStatus(int index)
{
    const QStringList choices = statusChoices();
    // An index of -1 or the status already set changes nothing and sends no signal.
    if (index < 0 || index >= choices.size() || m_status == choices[index])
        return;
    m_status = choices[index];
    emit fieldsChanged();
}

Resident ResidentEditDialogState::edited() const
{
    // Starts from the opened resident, so what the form does not edit, such as the id and
    // apartment number, is carried over.
    Resident r = m_resident;
    r.name = m_name.trimmed();
    r.phone = m_phone.trimmed();
    r.email = m_email.trimmed();
    r.keyTag = m_keyTag.trimmed();
    r.language = m_language.trimmed();
    r.adaEmergency = m_ada.trimmed();
    r.moveInDate = m_moveIn.trimmed();
    r.moveOutDate = m_moveOut.trimmed();
    r.notes = m_notes.trimmed();
    r.status = m_status;
    return r;
}

QVariantMap ResidentEditDialogState::result() const
{
    return residentToMap(edited());
}
