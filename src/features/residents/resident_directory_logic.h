#pragma once

#include "core/directory/resident.h"
#include "core/text/search_text.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One apartment of the directory list: its number and the positions of its residents in the
// list the groups were made from, in list order.
struct ApartmentGroup {
    QString apartmentNumber;
    QList<int> residents;
};

// The residents shown by the directory page with what its search needs made once per list: each
// resident's searched fields lower-cased and joined, so that a search as the user types is a
// substring scan per resident and nothing else.
class ResidentSearchIndex {
public:
    void setResidents(QList<Resident> residents);
    const QList<Resident>& residents() const { return m_residents; }

    // Positions of the residents whose name, apartment, phone, e-mail, key tag, language or
    // ADA/emergency notes (lower-cased) hold the trimmed, lower-cased query; all for a blank one.
    QList<int> filter(const QString& query) const;
    // The distinct apartment numbers among all residents.
    int apartmentCount() const { return m_apartmentCount; }
    // Whether the residents' search texts are made: at the first search with a query, not with
    // the list, so that a long directory is drawn without them.
    bool searchTextsMade() const { return m_searchTexts.made(); }

private:
    QList<Resident> m_residents;
    SearchTexts m_searchTexts;
    int m_apartmentCount = 0;
};

// The given residents grouped by apartment number, groups in apartment order.
QList<ApartmentGroup> groupByApartment(const QList<Resident>& residents, const QList<int>& positions);

// The three residents of the built-in demonstration directory.
QList<Resident> demoResidents();

// The colour of an apartment's badge, 0 to 3: the spreadsheet import's name hash of the number
// modulo 4, so an apartment keeps its colour.
int apartmentBadge(const QString& apartmentNumber);

// The line under a resident's name: the non-empty values among phone, e-mail, language,
// key tag and ADA/emergency notes, joined by " • ".
QString residentContactLine(const Resident& resident);

// One sentence for each resident of the list the cloud refused for good (id to reason), naming
// the resident and the reason, in list order and joined by a space; empty when none is.
QString residentsNotShared(const QList<Resident>& residents, const QMap<QString, QString>& refused);

// How long the resident pages show their own messages.
constexpr int ResidentNoticeMs = 5000;

// A resident as the pages pass it to QML and back (the fourteen JSON keys).
QVariantMap residentToMap(const Resident& resident);
Resident residentFromMap(const QVariantMap& map);
