#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed common areas of a property inspection and each area's default items, in the order
// the page and the report show them. Inspectors add items on the page; the catalogue itself
// never changes.
struct PropertyInspectionArea {
    QString name;
    QStringList items;
};

class PropertyInspectionCatalogue {
public:
    PropertyInspectionCatalogue() = delete;

    static const QList<PropertyInspectionArea>& areas();
    static QStringList areaNames();
    // The catalogue's areas present in the list first, in catalogue order, then the others in
    // their own order. Stored records come back with their areas in name order.
    static QStringList inCatalogueOrder(const QStringList& names);
};
