/*
 * Turns a flat resident list into what the pages display. ResidentSearchIndex narrows the list to
 * positions, groupByApartment gathers those positions under apartments, and the remaining
 * functions word or convert single residents. Positions refer to the list they were made from and
 * mean nothing once that list is replaced.
 */
#include "features/residents/resident_directory_logic.h"

#include "core/directory/apartment_order.h"
#include "core/directory/resident_spreadsheet_import.h"
#include "core/localization/app_strings.h"
#include "core/text/search_text.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <numeric>

void ResidentSearchIndex::setResidents(QList<Resident> residents)
{
    m_residents = std::move(residents);
    // Search texts are looked up by position, so those of the former list must go or a query would
    // match the wrong residents.
    m_searchTexts.clear();
    QSet<QString> apartments;
    for (const Resident& r : std::as_const(m_residents))
        apartments.insert(r.apartmentNumber);
    m_apartmentCount = int(apartments.size());
}

QList<int> ResidentSearchIndex::filter(const QString& query) const
{
    const QString needle = SearchText::folded(query.trimmed());
    // Made at full size for the blank query, which numbers it in place: three residents give 0, 1,
    // 2. A real query empties it again before appending its matches.
    QList<int> positions(m_residents.size());
    if (needle.isEmpty()) {
        std::iota(positions.begin(), positions.end(), 0);
        return positions;
    }
    const auto textOf = [this](qsizetype i) {
        const Resident& r = m_residents[i];
        // Joined by a character no typed query holds, so a match never spans two fields.
        const QChar gap(0x1F);
        return SearchText::folded(r.name + gap + r.apartmentNumber + gap + r.phone + gap + r.email + gap +
                                  r.keyTag + gap + r.language + gap + r.adaEmergency);
    };
    positions.clear();
    for (qsizetype i = 0; i < m_residents.size(); ++i) {
        if (SearchText::matches(m_searchTexts.at(i, m_residents.size(), textOf), needle))
            positions.append(int(i));
    }
    return positions;
}

// Groups form in the order their apartments are first met, then are sorted. With the demo
// residents and positions 0, 1, 2, apartment 110 gets {0} and apartment 511 gets {1, 2}.
QList<ApartmentGroup> groupByApartment(const QList<Resident>& residents, const QList<int>& positions)
{
    QList<ApartmentGroup> groups;
    QHash<QString, int> groupOf;
    for (int position : positions) {
        const QString& number = residents[position].apartmentNumber;
        auto found = groupOf.constFind(number);
        if (found == groupOf.constEnd()) {
            // The hash holds an index into groups, which stays right while the list grows. It no
            // longer holds after the sort below, so the sort must come last.
            found = groupOf.insert(number, int(groups.size()));
            groups.append({number, {}});
        }
        groups[*found].residents.append(position);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const ApartmentGroup& a, const ApartmentGroup& b) {
        return apartmentLess(a.apartmentNumber, b.apartmentNumber);
    });
    return groups;
}

QList<Resident> demoResidents()
{
    const auto make = [](const char* id, const char* apartment, const char* name, const char* phone,
                         const char* keyTag) {
        Resident r;
        r.id = QString::fromUtf8(id);
        r.apartmentNumber = QString::fromUtf8(apartment);
        r.name = QString::fromUtf8(name);
        r.phone = QString::fromUtf8(phone);
        r.keyTag = QString::fromUtf8(keyTag);
        r.language = QStringLiteral("English");
        r.status = Resident::Occupied;
        return r;
    };
    return {make("demo-110", "110", "Demo Resident", "(000) 000-0000", "DEMO"),
            make("demo-511-a", "511", "Jordan Ellis", "(555) 555-0142", ""),
            make("demo-511-b", "511", "Ellis Jordan", "(555) 555-0187", "")};
}

int apartmentBadge(const QString& apartmentNumber)
{
    return int(ResidentSpreadsheetImport::nameHash(apartmentNumber) % 4);
}

// Empty values are skipped before joining, so no separator is left dangling: a phone of "(555)
// 555-0142", no e-mail and the language English give "(555) 555-0142 • English".
QString residentContactLine(const Resident& r)
{
    QStringList parts;
    for (const QString& value : {r.phone, r.email, r.language}) {
        if (!value.isEmpty())
            parts.append(value);
    }
    if (!r.keyTag.isEmpty())
        parts.append(stringsOf().keyPrefix() + r.keyTag);
    if (!r.adaEmergency.isEmpty())
        parts.append(stringsOf().adaEmergencyPrefix() + r.adaEmergency);
    return parts.join(QStringLiteral(" • "));
}

QVariantMap residentToMap(const Resident& resident)
{
    return resident.toJson().toVariantMap();
}

Resident residentFromMap(const QVariantMap& map)
{
    return Resident::fromJson(QJsonObject::fromVariantMap(map));
}

QString residentsNotShared(const QList<Resident>& residents, const QMap<QString, QString>& refused)
{
    if (refused.isEmpty())
        return {};
    const AppStrings s = stringsOf();
    QStringList sentences;
    // The walk follows the residents, not the refusals, which gives list order and passes over a
    // refused id that is not in the list.
    for (const Resident& r : residents) {
        const auto reason = refused.constFind(r.id);
        if (reason == refused.constEnd())
            continue;
        // A resident with a blank name is called by its id, so the sentence still points at
        // someone.
        const QString name = r.name.trimmed().isEmpty() ? r.id : r.name.trimmed();
        // Both values go into one arg call, which fills the places in a single pass: a "%2" inside
        // a name is not taken for a placeholder.
        sentences.append(s.residentNotShared().arg(QStringLiteral("\"%1\"").arg(name), s.failure(*reason)));
    }
    return sentences.join(u' ');
}
