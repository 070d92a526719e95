/*
 * Collects the fields of a new parcel and, on submit(), checks them and builds the record that
 * parcel() then hands out. The barcode arrives by editBarcode() or from the asynchronous scan;
 * both write the same field, and the scanner line tells what happened last. The chosen resident is
 * kept as a position in the sorted list, so the list, the options and the index have to change
 * together. Closing or a successful submit clears the open flag, after which a running scan's
 * result is dropped.
 */
#include "receive_parcel_dialog_state.h"

#include "core/localization/app_strings.h"
#include "core/store/record_id.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// The space keeps apartment 1 ahead of 10, since it sorts before a digit. The order is still that
// of text, not numbers: "10 Ann" comes before "2 Bob".
QString sortText(const Resident& r)
{
    return r.apartmentNumber + QLatin1Char(' ') + r.name;
}

} // namespace

ReceiveParcelDialogState::ReceiveParcelDialogState(QObject* parent) : PageState(parent) {}

void ReceiveParcelDialogState::setResidents(const QList<Resident>& residents)
{
    m_residents = residents;
    // Stable, so residents with equal apartment and name keep the order they were given in.
    std::stable_sort(m_residents.begin(), m_residents.end(),
                     [](const Resident& a, const Resident& b) { return sortText(a) < sortText(b); });
    // The old index pointed into the previous list and could now mean another person, so the
    // choice is dropped and has to be made again.
    m_residentIndex = -1;
    emit residentsChanged();
    emit residentChanged();
}

QVariantList ReceiveParcelDialogState::residentOptions() const
{
    const AppStrings s = stringsOf();
    QVariantList options;
    options.reserve(m_residents.size());
    // Options follow the order of m_residents one for one; selectResident() relies on that to use
    // an option's position as its index.
    for (const Resident& r : m_residents)
        options.append(s.fdApt() + r.apartmentNumber + QStringLiteral(" • ") + r.name);
    return options;
}

QString ReceiveParcelDialogState::contactText() const
{
    // An index of 0 or more lies inside the list: selectResident() checks the range and
    // setResidents() resets it to -1.
    if (m_residentIndex < 0)
        return {};
    const AppStrings s = stringsOf();
    const Resident& r = m_residents[m_residentIndex];
    return s.fdContactPrefix() + (r.email.isEmpty() ? s.fdNoEmail() : r.email) + QStringLiteral(" • ") +
           (r.phone.isEmpty() ? s.fdNoPhone() : r.phone);
}

QString ReceiveParcelDialogState::scannerText() const
{
    return m_scannerLine.isEmpty() ? stringsOf().fdScannerReady() : m_scannerLine;
}

void ReceiveParcelDialogState::setCarrier(const QString& carrier)
{
    // An empty choice is stored as "Other", so the parcel gets a carrier in any case.
    const QString value = carrier.isEmpty() ? QStringLiteral("Other") : carrier;
    if (m_carrier == value)
        return;
    m_carrier = value;
    emit carrierChanged();
}

void ReceiveParcelDialogState::setPreference(const QString& preference)
{
    // An empty choice counts as "Auto", which submit() treats as a notice still to be sent.
    const QString value = preference.isEmpty() ? QStringLiteral("Auto") : preference;
    if (m_preference == value)
        return;
    m_preference = value;
    emit preferenceChanged();
}

void ReceiveParcelDialogState::setReceivedBy(const QString& text)
{
    if (m_receivedBy == text)
        return;
    m_receivedBy = text;
    emit receivedByChanged();
}

void ReceiveParcelDialogState::setDescription(const QString& text)
{
    if (m_description == text)
        return;
    m_description = text;
    emit descriptionChanged();
}

QStringList ReceiveParcelDialogState::carriers()
{
    return {QStringLiteral("UPS"),       QStringLiteral("FedEx"), QStringLiteral("Amazon"),
            QStringLiteral("USPS"),      QStringLiteral("DHL"),   QStringLiteral("OnTrac"),
            QStringLiteral("LaserShip"), QStringLiteral("Other")};
}

QStringList ReceiveParcelDialogState::preferences()
{
    return {QStringLiteral("Auto"), QStringLiteral("Email"), QStringLiteral("Text"), QStringLiteral("Both"),
            QStringLiteral("None")};
}

void ReceiveParcelDialogState::setScannerLine(const QString& line)
{
    if (m_scannerLine == line)
        return;
    m_scannerLine = line;
    emit scannerLineChanged();
}

void ReceiveParcelDialogState::selectResident(int index)
{
    // A position outside the list, -1 included, keeps the present choice.
    if (index < 0 || index >= m_residents.size())
        return;
    if (m_residentIndex != index) {
        m_residentIndex = index;
        emit residentChanged();
    }
    // Sent even when the same resident is chosen again, so the next scan lands in the barcode
    // field.
    emit focusRequested();
}

void ReceiveParcelDialogState::editBarcode(const QString& text)
{
    if (m_barcode != text) {
        m_barcode = text;
        emit barcodeChanged();
    }
    // The line told of an earlier scan or Enter and no longer fits the edited text; emptied,
    // scannerText() shows the ready text again.
    if (!m_scannerLine.isEmpty())
        setScannerLine({});
}

void ReceiveParcelDialogState::submitBarcode()
{
    // Enter neither clears the field nor logs the parcel; the field keeps the focus.
    if (m_barcode.trimmed().isEmpty())
        return;
    setScannerLine(stringsOf().fdBarcodeReceived());
    emit focusRequested();
}

void ReceiveParcelDialogState::scan()
{
    runScan();
}

QCoro::Task<void> ReceiveParcelDialogState::runScan()
{
    // One scan at a time, and none until an action has been set.
    if (!m_scan || busy())
        co_return;
    // A copy in the coroutine's frame, so the running scan does not depend on m_scan staying the
    // same.
    const ScanAction scan = m_scan;
    std::optional<QString> code;
    // The front desk's scan tells its own problems; anything else it lets through is a notice.
    const PageWork how{.asNotice = true};
    const bool done = co_await work([&]() -> QCoro::Task<void> { code = co_await scan(); }, how);
    if (!done || !m_open)
        co_return;
    // No code means that the scan ended without one: the barcode and scanner line stay, and the
    // focus still goes back to the field.
    if (code) {
        m_barcode = *code;
        emit barcodeChanged();
        setScannerLine(stringsOf().fdBarcodeCaptured());
    }
    emit focusRequested();
}

bool ReceiveParcelDialogState::submit()
{
    const AppStrings s = stringsOf();
    if (m_residentIndex < 0) {
        showNotice(s.fdSelectResident());
        return false;
    }
    // A barcode of blanks counts as missing; " 123 " is logged as "123".
    const QString code = m_barcode.trimmed();
    if (code.isEmpty()) {
        showNotice(s.fdEnterBarcode());
        return false;
    }
    const Resident& r = m_residents[m_residentIndex];
    const QDateTime now = Environment::current().clock().now().toLocalTime();
    PackageRecord p;
    p.id = QStringLiteral("PKG-") + newRecordId();
    // The resident's details are copied into the record, so it does not depend on the dialog's
    // list afterwards.
    p.residentId = r.id;
    p.apartmentNumber = r.apartmentNumber;
    p.residentName = r.name;
    p.residentEmail = r.email;
    p.residentPhone = r.phone;
    p.barcode = code;
    p.carrier = m_carrier;
    p.parcelType = PackageRecord::Parcel;
    p.description = m_description.trimmed();
    p.status = PackageRecord::Received;
    p.receivedAt = now;
    p.receivedBy = m_receivedBy.trimmed();
    p.notificationPreference = m_preference;
    // "None" gives NotSent at once; "Auto", "Email", "Text" and "Both" start as Pending.
    p.notificationStatus =
        m_preference == QLatin1String("None") ? PackageRecord::NotSent : PackageRecord::Pending;
    m_parcel = p;
    // Set after both checks have passed, so a refused submit leaves the dialog working and an
    // accepted one shuts out a late scan result.
    m_open = false;
    return true;
}
