#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One request category: its name, the icon of its tile (a Material Symbols name), its colour
// and its issue types in order (never empty).
struct ServiceRequestCategoryDefinition {
    QString name;
    QString icon;
    QString color; // "#RRGGBB"
    QStringList issues;
};

// The fixed catalog of request categories and the rules that file a free-text title under a
// category and an issue type. The order of the categories is the order of every category list
// on screen and of the matching rules.
class AppStrings;

class ServiceRequestCatalog {
public:
    ServiceRequestCatalog() = delete;

    static inline const QString OtherCategory = QStringLiteral("Other");
    static inline const QString OtherRequestType = QStringLiteral("Other / Custom Request");

    static const QList<ServiceRequestCategoryDefinition>& categories();
    // The entry of exactly that name (case-sensitive); any other name gives "Other".
    static const ServiceRequestCategoryDefinition& definitionFor(const QString& name);
    // An issue text contained in the title wins over a keyword; a blank title is "Other".
    static QString categoryForTitle(const QString& title);
    // The first issue of the title's category that the title contains, else its first issue.
    static QString requestTypeForTitle(const QString& title);
    // A category, issue type or common area of a request, and the assignee "Contractor", are stored in
    // English in every language; a screen or document names them in its own. Any other text (a type typed by
    // hand) is shown as stored.
    static QString shown(const QString& stored, const AppStrings& strings);
    // The title the request editor gives a category and type: "<category> · <type>", the type alone for
    // "Other".
    static QString titleFor(const QString& category, const QString& requestType);
    // A request's title as a screen or document shows it: a title the editor made from the request's own
    // category and type is made again from their shown names; any other title as written.
    static QString shownTitle(const QString& title, const QString& category, const QString& requestType,
                              const AppStrings& strings);
};
