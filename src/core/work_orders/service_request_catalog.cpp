/*
 * Files a free-text request title under a fixed category and issue type, and gives the stored
 * English names their wording in the language of the given strings. The table in categories()
 * feeds both halves of the matching: categoryForTitle searches its issues before falling back on
 * keywords, and requestTypeForTitle then searches the issues of the category found. In the other
 * direction, titleFor joins a category and type into a title, and shownTitle recognises such a
 * title by building it again. Names are compared exactly throughout, so a name changed in the
 * table must change in the keyword list and the translation table too.
 */
#include "core/work_orders/service_request_catalog.h"

#include "core/localization/app_strings.h"

#include <QHash>

#include <utility>

// The list is built on the first call and lives until the program ends, so the references handed
// out here and by definitionFor stay valid.
const QList<ServiceRequestCategoryDefinition>& ServiceRequestCatalog::categories()
{
    // Order matters in two places. Windows stands before Floor because "glass broken" also
    // contains Floor's "broken"; the other way round, the title "Windows · Glass Broken" would be
    // filed under Floor. Within Appliances, Dishwasher stands before Washer, since "dishwasher"
    // contains "washer".
    static const QList<ServiceRequestCategoryDefinition> list{
        {QStringLiteral("Appliances"),
         QStringLiteral("kitchen"),
         QStringLiteral("#1769AA"),
         {QStringLiteral("Stove"), QStringLiteral("Refrigerator"), QStringLiteral("Dishwasher"),
          QStringLiteral("Microwave"), QStringLiteral("Washer"), QStringLiteral("Dryer")}},
        {QStringLiteral("HVAC / Air Conditioning"),
         QStringLiteral("ac_unit"),
         QStringLiteral("#6C63FF"),
         {QStringLiteral("Heater"), QStringLiteral("P-TAC"), QStringLiteral("Exhaust Fan")}},
        {QStringLiteral("Plumbing"),
         QStringLiteral("plumbing"),
         QStringLiteral("#00A896"),
         {QStringLiteral("Bathtub Drain Clogged"), QStringLiteral("Sink Clogged"),
          QStringLiteral("Toilet Not Flushing"), QStringLiteral("Toilet Clogged")}},
        {QStringLiteral("Electrical"),
         QStringLiteral("electrical_services"),
         QStringLiteral("#F08A24"),
         {QStringLiteral("Light Fixture"), QStringLiteral("Electrical Outlet"), QStringLiteral("Switches"),
          QStringLiteral("Bulbs"), QStringLiteral("GFCI")}},
        {QStringLiteral("Wall Painting"),
         QStringLiteral("format_paint"),
         QStringLiteral("#D06A00"),
         {QStringLiteral("Sheetrock Repair"), QStringLiteral("Paint Touch Up")}},
        {QStringLiteral("Life Safety"),
         QStringLiteral("health_and_safety"),
         QStringLiteral("#D32F2F"),
         {QStringLiteral("Gas Detector"), QStringLiteral("Smoke/CO Detector")}},
        {QStringLiteral("Windows"),
         QStringLiteral("window"),
         QStringLiteral("#4455CC"),
         {QStringLiteral("Glass Broken"), QStringLiteral("Out of Balance"), QStringLiteral("Cracked Glass")}},
        {QStringLiteral("Floor"),
         QStringLiteral("grid_view"),
         QStringLiteral("#8A5A44"),
         {QStringLiteral("Discoloration"), QStringLiteral("Chipped"), QStringLiteral("Buckled"),
          QStringLiteral("Broken")}},
        {OtherCategory, QStringLiteral("more_horiz"), QStringLiteral("#66758A"), {OtherRequestType}},
    };
    return list;
}

// A linear search that returns a reference into the shared list, not a copy. An unknown name is no
// error to the caller, so a misspelt category quietly gets the last entry's icon, colour and
// issues.
const ServiceRequestCategoryDefinition& ServiceRequestCatalog::definitionFor(const QString& name)
{
    const auto& list = categories();
    for (const auto& entry : list) {
        if (entry.name == name)
            return entry;
    }
    // This relies on "Other" being the last entry of categories(); a new category has to go in
    // before it.
    return list.last();
}

// Works in two passes over the lower-cased title, first the issue texts of all categories and then
// the keywords. "Ceiling light out" contains no issue text, so the keyword "light" files it under
// Electrical.
QString ServiceRequestCatalog::categoryForTitle(const QString& title)
{
    const QString lowered = title.trimmed().toLower();
    if (lowered.isEmpty())
        return OtherCategory;
    // The first hit in catalog order decides, not the longest one. The match is on plain
    // substrings, so word boundaries don't count, and a short new issue text can capture titles
    // meant for later categories.
    for (const auto& entry : categories()) {
        for (const QString& issue : entry.issues) {
            if (lowered.contains(issue.toLower()))
                return entry.name;
        }
    }
    // Keywords in this order: the first one the title contains decides.
    static const std::pair<const char*, const char*> keywords[] = {
        {"stove", "Appliances"},
        {"refrigerator", "Appliances"},
        {"dishwasher", "Appliances"},
        {"microwave", "Appliances"},
        {"washer", "Appliances"},
        {"dryer", "Appliances"},
        {"heater", "HVAC / Air Conditioning"},
        {"p-tac", "HVAC / Air Conditioning"},
        {"exhaust", "HVAC / Air Conditioning"},
        {"bathtub", "Plumbing"},
        {"sink", "Plumbing"},
        {"toilet", "Plumbing"},
        {"plumb", "Plumbing"},
        {"outlet", "Electrical"},
        {"switch", "Electrical"},
        {"bulb", "Electrical"},
        {"gfci", "Electrical"},
        {"light", "Electrical"},
        {"sheetrock", "Wall Painting"},
        {"paint", "Wall Painting"},
        {"wall", "Wall Painting"},
        {"gas detector", "Life Safety"},
        {"smoke/co detector", "Life Safety"},
        {"smoke detector", "Life Safety"},
        {"co detector", "Life Safety"},
        {"window", "Windows"},
        {"glass", "Windows"},
        {"discoloration", "Floor"},
        {"chipped", "Floor"},
        {"buckled", "Floor"},
        {"floor", "Floor"},
    };
    // Keywords are compared with the lowered title and so must be written in lower case. "Wall
    // outlet dead" becomes Electrical because "outlet" comes before "wall". The category beside
    // each keyword must equal a catalog name, or definitionFor would turn it into "Other".
    for (const auto& [keyword, category] : keywords) {
        if (lowered.contains(QLatin1String(keyword)))
            return QString::fromLatin1(category);
    }
    return OtherCategory;
}

// Finds the category first and looks only at that category's issues, so the type returned belongs
// to the category that categoryForTitle gives for the same title.
QString ServiceRequestCatalog::requestTypeForTitle(const QString& title)
{
    const ServiceRequestCategoryDefinition& entry = definitionFor(categoryForTitle(title));
    const QString lowered = title.trimmed().toLower();
    // The first contained issue wins: "Dishwasher leaking" gives "Dishwasher" and never gets as
    // far as "Washer".
    for (const QString& issue : entry.issues) {
        if (lowered.contains(issue.toLower()))
            return issue;
    }
    // Reached when a keyword alone chose the category, or when the title is blank. "Ceiling light
    // out" ends here as "Light Fixture", and a blank title as "Other / Custom Request". first()
    // needs a non-empty list, so each category must keep at least one issue.
    return entry.issues.first();
}

QString ServiceRequestCatalog::shown(const QString& stored, const AppStrings& strings)
{
    if (!strings.es())
        return stored;
    using Text = QString (AppStrings::*)() const;
    // The table is built once but the strings object can differ from call to call, so it holds
    // pointers to the text methods rather than finished texts. Categories, issue types and areas
    // share the one set of keys, which means that a stored text can have only one translation,
    // whatever field it comes from.
    static const QHash<QString, Text> texts{
        {QStringLiteral("Appliances"), &AppStrings::srCatAppliances},
        {QStringLiteral("Stove"), &AppStrings::termStove},
        {QStringLiteral("Refrigerator"), &AppStrings::termRefrigerator},
        {QStringLiteral("Dishwasher"), &AppStrings::termDishwasher},
        {QStringLiteral("Microwave"), &AppStrings::termMicrowave},
        {QStringLiteral("Washer"), &AppStrings::termWasher},
        {QStringLiteral("Dryer"), &AppStrings::termDryer},
        {QStringLiteral("HVAC / Air Conditioning"), &AppStrings::srCatHvac},
        {QStringLiteral("Heater"), &AppStrings::srIssueHeater},
        {QStringLiteral("Exhaust Fan"), &AppStrings::termExhaustFan},
        {QStringLiteral("Plumbing"), &AppStrings::termPlumbing},
        {QStringLiteral("Bathtub Drain Clogged"), &AppStrings::srIssueBathtubClogged},
        {QStringLiteral("Sink Clogged"), &AppStrings::srIssueSinkClogged},
        {QStringLiteral("Toilet Not Flushing"), &AppStrings::srIssueToiletNotFlushing},
        {QStringLiteral("Toilet Clogged"), &AppStrings::srIssueToiletClogged},
        {QStringLiteral("Electrical"), &AppStrings::termElectrical},
        {QStringLiteral("Light Fixture"), &AppStrings::srIssueLightFixture},
        {QStringLiteral("Electrical Outlet"), &AppStrings::srIssueOutlet},
        {QStringLiteral("Switches"), &AppStrings::srIssueSwitches},
        {QStringLiteral("Bulbs"), &AppStrings::srIssueBulbs},
        {QStringLiteral("Wall Painting"), &AppStrings::srCatWallPainting},
        {QStringLiteral("Sheetrock Repair"), &AppStrings::srIssueSheetrock},
        {QStringLiteral("Paint Touch Up"), &AppStrings::srIssuePaintTouchUp},
        {QStringLiteral("Life Safety"), &AppStrings::srCatLifeSafety},
        {QStringLiteral("Gas Detector"), &AppStrings::srIssueGasDetector},
        {QStringLiteral("Smoke/CO Detector"), &AppStrings::srIssueSmokeCo},
        {QStringLiteral("Windows"), &AppStrings::termWindows},
        {QStringLiteral("Glass Broken"), &AppStrings::srIssueGlassBroken},
        {QStringLiteral("Out of Balance"), &AppStrings::srIssueOutOfBalance},
        {QStringLiteral("Cracked Glass"), &AppStrings::srIssueCrackedGlass},
        {QStringLiteral("Floor"), &AppStrings::srCatFloor},
        {QStringLiteral("Discoloration"), &AppStrings::srIssueDiscoloration},
        {QStringLiteral("Chipped"), &AppStrings::srIssueChipped},
        {QStringLiteral("Buckled"), &AppStrings::srIssueBuckled},
        {QStringLiteral("Broken"), &AppStrings::srIssueBroken},
        {OtherCategory, &AppStrings::unitTypeOther},
        {OtherRequestType, &AppStrings::srIssueOtherCustom},
        {QStringLiteral("Lobby"), &AppStrings::termLobby},
        {QStringLiteral("Hallway / Corridor"), &AppStrings::srAreaHallway},
        {QStringLiteral("Stairwell"), &AppStrings::srAreaStairwell},
        {QStringLiteral("Elevator"), &AppStrings::srAreaElevator},
        {QStringLiteral("Laundry Room"), &AppStrings::termLaundryRoom},
        {QStringLiteral("Garage / Parking"), &AppStrings::srAreaGarage},
        {QStringLiteral("Basement"), &AppStrings::srAreaBasement},
        {QStringLiteral("Roof / Rooftop"), &AppStrings::srAreaRoof},
        {QStringLiteral("Community Room"), &AppStrings::termCommunityRoom},
        {QStringLiteral("Exterior / Grounds"), &AppStrings::srAreaExterior},
        {QStringLiteral("Trash / Recycling Area"), &AppStrings::srAreaTrash},
        {QStringLiteral("Other Common Area"), &AppStrings::srAreaOther},
        // The assignee of work given to an outside company.
        {QStringLiteral("Contractor"), &AppStrings::srContractor},
    };
    // A text without an entry, such as "P-TAC", "GFCI" or a type typed by hand, gives a null
    // pointer here and is returned unchanged.
    const Text text = texts.value(stored, nullptr);
    return text ? (strings.*text)() : stored;
}

// shownTitle compares stored titles with this result, so changing the separator or the rule for
// "Other" would stop titles already stored in the old form from being recognised and translated.
QString ServiceRequestCatalog::titleFor(const QString& category, const QString& requestType)
{
    if (category == OtherCategory)
        return requestType;
    return category + QStringLiteral(" · ") + requestType;
}

// Only an exact match counts as a made title. With Plumbing and Sink Clogged, "Plumbing · Sink
// Clogged" is rebuilt from the two shown names, while "Plumbing · Sink Clogged again" comes back
// as written.
QString ServiceRequestCatalog::shownTitle(const QString& title, const QString& category,
                                          const QString& requestType, const AppStrings& strings)
{
    if (title.isEmpty() || category.isEmpty() || requestType.isEmpty() ||
        title != titleFor(category, requestType))
        return title;
    return category == OtherCategory
               ? shown(requestType, strings)
               : shown(category, strings) + QStringLiteral(" · ") + shown(requestType, strings);
}
