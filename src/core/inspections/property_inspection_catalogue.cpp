/*
 * Holds the fixed list of common areas with their default items and sorts area names by it. The
 * list is built once, and the two other methods walk it through areas(), so the order of its
 * entries is the order they return. Names are matched as whole, case-sensitive strings, so the
 * spelling here has to stay equal to the spelling in stored records.
 */
#include "core/inspections/property_inspection_catalogue.h"

const QList<PropertyInspectionArea>& PropertyInspectionCatalogue::areas()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid, and C++ makes this first initialisation safe across threads. Moving an entry moves
    // the area wherever inCatalogueOrder() is used. Renaming one makes records stored under the
    // old name count as unknown, which puts them after the catalogue's areas.
    static const QList<PropertyInspectionArea> list{
        {QStringLiteral("Lobby"),
         {"Floors", "Walls / Ceiling", "Lighting", "Doors / Locks", "Windows", "Intercom",
          "Fire Safety Equipment", "Cleanliness"}},
        {QStringLiteral("Roof"),
         {"Roof Surface", "Drainage / Drains", "Flashing", "Penetrations", "Railings / Guards",
          "Equipment / Curbs", "Leaks / Water Damage"}},
        {QStringLiteral("Hallways"),
         {"Floors", "Walls / Ceiling", "Lighting", "Doors / Locks", "Handrails", "Exit Signs",
          "Fire Extinguishers", "Cleanliness"}},
        {QStringLiteral("Elevators"),
         {"Cab Interior", "Flooring", "Lighting", "Doors", "Door Sensors", "Emergency Phone", "Alarm",
          "Certificate / Inspection Tag"}},
        {QStringLiteral("Community Room"),
         {"Floors", "Walls / Ceiling", "Lighting", "Furniture", "Windows / Doors", "Electrical Outlets",
          "HVAC", "Cleanliness"}},
        {QStringLiteral("Electrical Room"),
         {"Electrical Panels", "Panel Labels", "Clearances", "Conduit / Wiring", "Lighting", "Door / Lock",
          "Housekeeping", "Safety Signage"}},
        {QStringLiteral("Maintenance Room"),
         {"Floors", "Walls / Ceiling", "Lighting", "Tools / Equipment", "Storage", "Electrical Outlets",
          "Plumbing", "Housekeeping"}},
        {QStringLiteral("Laundry Room"),
         {"Washers", "Dryers", "Gas Connections", "Vents / Exhaust", "Water Supply", "Drains",
          "Floors / Walls", "Lighting", "Cleanliness"}},
        {QStringLiteral("Bike Room"),
         {"Door / Lock", "Racks / Storage", "Lighting", "Floors / Walls", "Fire Safety", "Housekeeping"}},
        {QStringLiteral("Gym"),
         {"Flooring", "Walls / Ceiling", "Lighting", "Exercise Equipment", "Mirrors", "Electrical Outlets",
          "HVAC", "Cleanliness"}},
        {QStringLiteral("Lounge"),
         {"Floors", "Walls / Ceiling", "Lighting", "Furniture", "Windows / Doors", "Electrical Outlets",
          "HVAC", "Cleanliness"}},
        {QStringLiteral("Rooftop"),
         {"Surface / Pavers", "Drainage", "Railings / Guards", "Lighting", "Furniture / Equipment",
          "Doors / Locks", "Trip Hazards", "Cleanliness"}},
        {QStringLiteral("Irrigation System"),
         {"Controller", "Valves", "Sprinkler Heads", "Piping", "Leaks", "Timer / Schedule",
          "Backflow Protection"}},
        {QStringLiteral("Parking Garage"),
         {"Floors / Slab", "Lighting", "Doors / Gates", "Ventilation", "Drainage", "Fire Extinguishers",
          "Sprinklers", "Signage", "Housekeeping"}},
        {QStringLiteral("Outdoor Patio"),
         {"Surface", "Furniture", "Railings / Guards", "Lighting", "Drainage", "Doors / Access",
          "Cleanliness"}},
        {QStringLiteral("Pool"),
         {"Pool Surface", "Water Condition", "Deck / Flooring", "Railings / Ladders", "Drain Covers",
          "Lighting", "Safety Equipment", "Chemical / Mechanical Equipment"}},
        {QStringLiteral("Boiler Room"),
         {"Boilers", "Burners", "Piping", "Valves", "Gauges", "Relief Valves", "Ventilation", "Gas Lines",
          "Housekeeping", "Safety Signage"}},
        {QStringLiteral("Fire Pump Room"),
         {"Fire Pump", "Jockey Pump", "Controllers", "Valves", "Pressure Gauges", "Test Header", "Drainage",
          "Access / Signage"}},
        {QStringLiteral("Sprinkler and Standpipe"),
         {"Sprinkler Heads", "Piping", "Valves", "Gauges", "Standpipe Connections", "Hose Valves",
          "Fire Department Connection", "Signs / Labels"}},
    };
    return list;
}

// Makes a new list on each call, so a caller may change its copy freely.
QStringList PropertyInspectionCatalogue::areaNames()
{
    QStringList names;
    for (const PropertyInspectionArea& area : areas())
        names.append(area.name);
    return names;
}

// Given Attic, Gym, Lobby, Roof it returns Lobby, Roof, Gym, Attic: the first loop follows the
// catalogue, the second adds what the catalogue does not know.
QStringList PropertyInspectionCatalogue::inCatalogueOrder(const QStringList& names)
{
    QStringList ordered;
    for (const PropertyInspectionArea& area : areas()) {
        // Compares whole entries, so "Roof" is not found in a list that holds only "Rooftop".
        if (names.contains(area.name))
            ordered.append(area.name);
    }
    for (const QString& name : names) {
        // Tests the result and not the catalogue, which also drops repeated names: each name comes
        // out once.
        if (!ordered.contains(name))
            ordered.append(name);
    }
    return ordered;
}
