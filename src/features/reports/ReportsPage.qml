import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inventory

// The report center: cards that lead to the parking garage manager (managers only), the work
// orders, the service request analytics and the two inventories, and the tip's way to a new
// request. It reads nothing. The screens it opens go on its own stack and come back here when
// closed; the parking card asks the shell to switch the module's page instead, and "NEW REQUEST"
// replaces the shell with a new one at the work orders.
Item {
    id: root
    objectName: "reportsPage"

    property bool isManager: false
    // The work order list (every apartment, staff mode) and the analytics, given by the shell,
    // whose modules this one does not reach.
    property Component workOrdersPage: null
    property Component analyticsPage: null

    signal openParking()

    readonly property alias stack: stack

    // The cards in their order; the parking card for managers only.
    readonly property var cards: {
        const all = [
            { key: "parking", eyebrow: AppText.centerParkingCategory, title: AppText.centerParkingTitle,
              description: AppText.centerParkingDescription, icon: "local_parking_rounded",
              color: AppPalette.brandBlue, action: AppText.openParkingManagerCaps },
            { key: "workOrders", eyebrow: AppText.maintenance, title: AppText.centerWorkOrdersTitle,
              description: AppText.centerWorkOrdersDescription, icon: "assignment_rounded",
              color: AppPalette.reportBlue, action: AppText.apartmentOpenWorkOrders },
            { key: "analytics", eyebrow: AppText.centerAnalyticsCategory, title: AppText.analyticsTitle,
              description: AppText.centerAnalyticsDescription, icon: "insights_rounded",
              color: AppPalette.violet, action: AppText.centerAnalyticsAction },
            { key: "cleaning", eyebrow: AppText.centerCleaningCategory, title: AppText.invCleaningSupplies,
              description: AppText.centerCleaningDescription, icon: "cleaning_services",
              color: AppPalette.teal, action: AppText.centerCleaningAction },
            { key: "equipment", eyebrow: AppText.centerEquipmentCategory, title: AppText.centerEquipmentTitle,
              description: AppText.centerEquipmentDescription, icon: "handyman",
              color: AppPalette.amber, action: AppText.centerEquipmentAction }
        ]
        return root.isManager ? all : all.slice(1)
    }

    function open(key) {
        if (key === "parking")
            root.openParking()
        else if (key === "workOrders")
            stack.push(screenComponent, { screenTitle: AppText.centerWorkOrdersTitle, content: root.workOrdersPage })
        else if (key === "analytics")
            stack.push(root.analyticsPage)
        else if (key === "cleaning")
            stack.push(screenComponent, { screenTitle: AppText.invCleaningSupplies, content: cleaningComponent })
        else if (key === "equipment")
            stack.push(screenComponent, { screenTitle: AppText.centerEquipmentTitle, content: equipmentComponent })
    }

    StackView {
        id: stack
        objectName: "reportsStack"
        anchors.fill: parent
        initialItem: hub
    }

    Component {
        id: hub
        Flickable {
            id: flick
            objectName: "reportsHub"
            clip: true
            contentWidth: width
            contentHeight: column.implicitHeight + 48
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Rectangle {
                width: flick.width
                height: Math.max(flick.height, flick.contentHeight)
                color: AppPalette.canvas
            }

            ColumnLayout {
                id: column
                x: 24
                y: 24
                width: flick.width - 48
                spacing: 20

                // Laid out again whenever the width changes.
                readonly property real cardWidth: width >= 1100 ? 360 : 340
                // One height for every card, grown to the tallest card's content, so a longer
                // description never pushes its button over the card's edge.
                property real cardHeight: 260

                function fitCards() {
                    let tallest = 260
                    for (let i = 0; i < cardRepeater.count; ++i) {
                        const card = cardRepeater.itemAt(i)
                        if (card)
                            tallest = Math.max(tallest, card.implicitHeight)
                    }
                    cardHeight = Math.ceil(tallest)
                }

                AppPageHeader {
                    Layout.fillWidth: true
                    title: AppText.centerTitle
                    subtitle: AppText.centerSubtitle
                    icon: "analytics_rounded"
                }

                Flow {
                    objectName: "reportCards"
                    Layout.fillWidth: true
                    spacing: 16
                    // Unqualified below: the delegates, made by this Qt in a context of their own, reach this file's ids.
                    // qmllint disable unqualified
                    Repeater {
                        id: cardRepeater
                        model: root.cards
                        FeatureCard {
                            required property var modelData
                            objectName: "reportCard_" + modelData.key
                            width: column.cardWidth
                            height: column.cardHeight
                            onImplicitHeightChanged: column.fitCards()
                            Component.onCompleted: column.fitCards()
                            eyebrow: modelData.eyebrow
                            title: modelData.title
                            description: modelData.description
                            icon: modelData.icon
                            color: modelData.color
                            actionLabel: modelData.action
                            onPressed: root.open(modelData.key)
                        }
                    }
                    // qmllint enable unqualified
                }

                KitCard {
                    objectName: "reportTip"
                    Layout.fillWidth: true
                    implicitHeight: tipRow.implicitHeight + 32
                    RowLayout {
                        id: tipRow
                        anchors.fill: parent
                        anchors.margins: 16
                        spacing: 14
                        IconTile {
                            icon: "tips_and_updates_rounded"
                            accent: AppPalette.brandBlue
                            tileSize: 40
                        }
                        Text {
                            Layout.fillWidth: true
                            text: AppText.centerTip
                            color: AppPalette.ink
                            font.pixelSize: 14
                            wrapMode: Text.Wrap
                        }
                        AppButton {
                            objectName: "newRequestButton"
                            kind: "outlined"
                            dense: true
                            iconName: "add_task_rounded"
                            text: AppText.ownRequestsNewButton
                            onClicked: RootApp.showShell(4)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: cleaningComponent
        InventoryCenterPage { inventoryType: "Cleaning Supplies" }
    }

    Component {
        id: equipmentComponent
        InventoryCenterPage { inventoryType: "Maintenance Tools & Equipment" }
    }

    // A screen opened from a card that has no way back of its own: a bar with one, over it.
    Component {
        id: screenComponent
        Page {
            id: screen
            objectName: "reportScreen"
            property string screenTitle
            property Component content: null
            readonly property alias item: body.item
            header: AppBar {
                backName: "reportScreenBack"
                backTip: AppText.centerBack
                title: screen.screenTitle
                onBack: screen.StackView.view.pop()
            }
            Loader {
                id: body
                anchors.fill: parent
                sourceComponent: screen.content
            }
        }
    }
}
