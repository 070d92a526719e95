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
};
