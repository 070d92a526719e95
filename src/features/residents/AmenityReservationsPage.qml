pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// The building's shared spaces and the reservations of the coming months, from the company
// cloud alone: residents and staff book and cancel; managers also keep the amenity list.
Rectangle {
    id: page
    objectName: "amenityReservationsPage"

    // Offers the amenity management tools.
    property bool canManageAmenities: false
    // Books for any resident of the directory instead of the signed-in resident.
    property bool staffMode: false
    readonly property alias pageState: amenities

    color: AppPalette.canvas

    AmenityReservationsPageState {
        id: amenities
        canManageAmenities: page.canManageAmenities
        staffMode: page.staffMode
        onNotice: (text, ms) => notice.show(text, ms)
    }

    Component.onCompleted: amenities.start()

    function openBooking(amenityId) {
        // An empty answer: no dialog (the page said why, if there was a reason).
        const choices = amenities.bookingChoices(amenityId)
        if (Object.keys(choices).length > 0)
            bookingDialogSlot.dialog().openWith(choices)
    }

    Flickable {
        id: scroller
        objectName: "amenityScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: page.width < 700 ? 16 : 24
            y: 24
            width: scroller.width - 2 * x
            spacing: 14

            AmenityHeaderCard {
                Layout.fillWidth: true
                canManage: amenities.canManageAmenities
                busy: amenities.busy
                onAddRequested: editDialogSlot.dialog().openFor("")
            }
            AmenityMessageCard {
                objectName: "amenityErrorCard"
                Layout.fillWidth: true
                visible: amenities.error !== ""
                tone: "error"
                text: amenities.error
                refreshEnabled: !amenities.loading
                onRefreshRequested: amenities.refresh()
            }
            AmenityMessageCard {
                objectName: "amenityUnlinkedCard"
                Layout.fillWidth: true
                visible: !amenities.canBook && !amenities.loading
                tone: "warning"
                text: AppText.amUnlinked
            }
            AmenityHeading {
                objectName: "amenityHeading"
                text: amenities.canManageAmenities ? AppText.amHeadingAll : AppText.amHeadingAvailable
            }
            BusyIndicator {
                objectName: "amenityLoading"
                Layout.alignment: Qt.AlignHCenter
                visible: amenities.loading
                running: visible
            }
            AmenityMessageCard {
                objectName: "amenityEmptyCard"
                Layout.fillWidth: true
                visible: !amenities.loading && amenities.amenityCards.length === 0
                text: amenities.canManageAmenities ? AppText.amNoneManager : AppText.amNoneResident
            }
            Repeater {
                model: amenities.loading ? [] : amenities.amenityCards
                AmenityCard {
                    required property var modelData
                    Layout.fillWidth: true
                    amenity: modelData
                    canManage: amenities.canManageAmenities
                    busy: amenities.busy
                    onReserveRequested: (id) => page.openBooking(id)
                    onEditRequested: (id) => editDialogSlot.dialog().openFor(id)
                    onToggleRequested: (id) => amenities.toggleAmenity(id)
                }
            }
            AmenityHeading {
                objectName: "reservationHeading"
                Layout.topMargin: 8
                text: amenities.staffMode ? AppText.amHeadingUpcoming : AppText.amHeadingMine
            }
            Repeater {
                model: amenities.reservationCards
                ReservationCard {
                    required property var modelData
                    Layout.fillWidth: true
                    reservation: modelData
                    busy: amenities.busy
                    onCancelRequested: (id) => cancelDialogSlot.dialog().ask(id)
                }
            }
            AmenityMessageCard {
                objectName: "reservationEmptyCard"
                Layout.fillWidth: true
                visible: !amenities.loading && amenities.reservationCards.length === 0
                text: AppText.amNoReservations
            }
            Text {
                objectName: "amenityFooter"
                Layout.fillWidth: true
                Layout.topMargin: 4
                text: AppText.amFooter
                color: AppPalette.slate
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }

    PullToRefresh {
        objectName: "amenityPullToRefresh"
        flickable: scroller
        refreshing: false
        onRefreshRequested: amenities.refresh()
    }

    DialogSlot {
        id: bookingDialogSlot
        sourceComponent: Component {
            AmenityBookingDialog {
                pageState: amenities
            }
        }
    }

    DialogSlot {
        id: editDialogSlot
        sourceComponent: Component {
            AmenityEditDialog {
                pageState: amenities
            }
        }
    }

    DialogSlot {
        id: cancelDialogSlot
        sourceComponent: Component {
            AmenityCancelDialog {
                onConfirmed: (id) => amenities.cancelReservation(id)
            }
        }
    }

    AppNoticeBar {
        id: notice
        objectName: "amenityNotice"
    }
}
