/*
 * Holds the choice of an apartment and an inspection type for a picker and hands both over as a
 * map. reset() has to supply the apartments first, since a selection is accepted only from that
 * list. Each accepted change sends the same changed() signal, and result() reads the current pair.
 */
#include "apartment_inspection_picker_state.h"

#include "core/localization/app_strings.h"

ApartmentInspectionPickerState::ApartmentInspectionPickerState(QObject* parent) : PageState(parent) {}

QVariantList ApartmentInspectionPickerState::types() const
{
    const AppStrings s = stringsOf();
    const QStringList titles{s.inspectionTypeMoveIn(), s.inspectionTypeMoveOut(),
                             s.inspectionTypeRecertification(), s.inspectionTypeCityAgency(),
                             s.inspectionTypeSuperintendent()};
    const QStringList descriptions{s.inspectionTypeMoveInText(), s.inspectionTypeMoveOutText(),
                                   s.inspectionTypeRecertificationText(), s.inspectionTypeCityAgencyText(),
                                   s.inspectionTypeSuperintendentText()};
    const QStringList icons{QStringLiteral("login"), QStringLiteral("logout"), QStringLiteral("checklist"),
                            QStringLiteral("account_balance"), QStringLiteral("engineering")};
    // Sets the order and number of entries for the three lists above, which are matched to it by
    // index. At i = 1 the row takes the move-out title, its description and the "logout" icon, so
    // the second value must be the move-out type. A new type needs an entry in every list at the
    // same place, or the index runs past the end.
    const QStringList values = typeValues();
    QVariantList list;
    for (qsizetype i = 0; i < values.size(); ++i)
        list.append(QVariantMap{{QStringLiteral("value"), values[i]},
                                {QStringLiteral("title"), titles[i]},
                                {QStringLiteral("description"), descriptions[i]},
                                {QStringLiteral("icon"), icons[i]}});
    return list;
}

// Drops the previous choice: the first apartment and the move-in type are selected, and the signal
// is sent even if nothing differs.
void ApartmentInspectionPickerState::reset(const QStringList& apartments)
{
    m_apartments = apartments;
    m_apartment = apartments.isEmpty() ? QString() : apartments.first();
    m_type = MoveIn;
    emit changed();
}

void ApartmentInspectionPickerState::selectApartment(const QString& number)
{
    // A number outside the list is ignored, and choosing the current one again sends no signal.
    if (!m_apartments.contains(number) || number == m_apartment)
        return;
    m_apartment = number;
    emit changed();
}

void ApartmentInspectionPickerState::selectType(const QString& type)
{
    if (!typeValues().contains(type) || type == m_type)
        return;
    m_type = type;
    emit changed();
}

QString ApartmentInspectionPickerState::apartmentLabel(const QString& number) const
{
    return stringsOf().apartmentNumbered().arg(number);
}

QVariantList ApartmentInspectionPickerState::apartmentChoices() const
{
    QVariantList list;
    for (const QString& number : m_apartments)
        list.append(QVariantMap{{QStringLiteral("value"), number},
                                {QStringLiteral("label"), apartmentLabel(number)}});
    return list;
}

// The type is the stored value, not its translated title. The apartment is empty if the last
// reset() was given no apartments.
QVariantMap ApartmentInspectionPickerState::result() const
{
    return {{QStringLiteral("apartment"), m_apartment}, {QStringLiteral("type"), m_type}};
}
