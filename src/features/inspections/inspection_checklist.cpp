/*
 * Supplies the fixed list of sections and items, and the keys that tell the items apart.
 * sections() owns the single copy of the data; itemCount() is computed from it, so a changed list
 * needs no second number kept in step. keyFor() joins whatever two names it is given and does not
 * check them against the list.
 */
#include "inspection_checklist.h"

const QList<ChecklistSection>& InspectionChecklist::sections()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it. Names and order are data: an item is known by its section
    // and its name together, so renaming either one changes the key that keyFor() gives.
    static const QList<ChecklistSection> list{
        {QStringLiteral("KITCHEN"),
         {QStringLiteral("Stove"), QStringLiteral("Refrigerator"), QStringLiteral("Microwave"),
          QStringLiteral("Dishwasher"), QStringLiteral("Washer"), QStringLiteral("Dryer"),
          QStringLiteral("Cabinets"), QStringLiteral("Sink"), QStringLiteral("Plumbing"),
          QStringLiteral("Flooring"), QStringLiteral("Walls / Ceiling")}},
        {QStringLiteral("BATHROOM"),
         {QStringLiteral("Toilet"), QStringLiteral("Sink"), QStringLiteral("Tub / Shower"),
          QStringLiteral("Exhaust Fan"), QStringLiteral("Plumbing"), QStringLiteral("Flooring"),
          QStringLiteral("Walls / Ceiling"), QStringLiteral("Mirror"), QStringLiteral("Medicine Cabinet")}},
        {QStringLiteral("LIVING ROOM"),
         {QStringLiteral("Walls"), QStringLiteral("Ceiling"), QStringLiteral("Flooring"),
          QStringLiteral("Windows"), QStringLiteral("Doors"), QStringLiteral("Electrical")}},
        {QStringLiteral("BEDROOM"),
         {QStringLiteral("Walls"), QStringLiteral("Ceiling"), QStringLiteral("Flooring"),
          QStringLiteral("Windows"), QStringLiteral("Window Locks"), QStringLiteral("Doors"),
          QStringLiteral("Door Locks"), QStringLiteral("Closets"), QStringLiteral("Electrical Outlets"),
          QStringLiteral("Light Fixtures"), QStringLiteral("Smoke Detector"),
          QStringLiteral("Carbon Monoxide Detector"), QStringLiteral("Heating"),
          QStringLiteral("Air Conditioning")}},
        {QStringLiteral("GENERAL / APARTMENT"),
         {QStringLiteral("Entrance Door"),
          QStringLiteral("Door Lock"),
          QStringLiteral("Intercom"),
          QStringLiteral("Smoke Detectors"),
          QStringLiteral("Carbon Monoxide Detectors"),
          QStringLiteral("Heating"),
          QStringLiteral("Air Conditioning"),
          QStringLiteral("Electrical Panel"),
          QStringLiteral("Electrical Outlets"),
          QStringLiteral("Light Fixtures"),
          QStringLiteral("Windows"),
          QStringLiteral("Window Locks"),
          QStringLiteral("Water Pressure"),
          QStringLiteral("Hot Water"),
          QStringLiteral("Plumbing"),
          QStringLiteral("Ceiling"),
          QStringLiteral("Walls"),
          QStringLiteral("Flooring"),
          QStringLiteral("Baseboards"),
          QStringLiteral("Pest Activity"),
          QStringLiteral("Fire Safety Equipment")}},
    };
    return list;
}

int InspectionChecklist::itemCount()
{
    // Adds up 11 + 9 + 6 + 14 + 21 = 61 for the list above.
    int count = 0;
    for (const ChecklistSection& section : sections())
        count += int(section.items.size());
    return count;
}

QString InspectionChecklist::keyFor(const QString& section, const QString& item)
{
    // "Sink" stands in two sections and gives "KITCHEN::Sink" and "BATHROOM::Sink". No section
    // name contains "::", so the first one in a key ends the section.
    return section + QStringLiteral("::") + item;
}
