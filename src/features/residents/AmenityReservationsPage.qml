import QtQuick
import Korvalinde.Ui

// The amenity and reservation page's place in the shell.
ModulePlaceholder {
    objectName: "amenityReservationsPage"
    // Offers the amenity management tools.
    property bool canManageAmenities: false
    // Books for any resident of the directory instead of the signed-in resident.
    property bool staffMode: false

    title: "Amenities Reservation"
    line: "The building's amenities and their reservations."
}
