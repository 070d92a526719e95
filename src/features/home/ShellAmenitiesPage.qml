import QtQuick
import Korvalinde.Residents
import Korvalinde.Home

// The amenity reservations as the shell opens them: managers and staff see more.
AmenityReservationsPage {
    id: page

    required property HomePageState shell

    canManageAmenities: page.shell.isManager
    staffMode: page.shell.staffMode
}
