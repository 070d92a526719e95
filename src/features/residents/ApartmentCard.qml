pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Residents

// One apartment of the directory: a coloured number badge, the title and resident count;
// expanded, one row per resident, which opens the resident's profile.
KitCard {
    id: card
    objectName: "apartmentCard-" + apartmentNumber

    required property int index
    required property string apartmentNumber
    required property int residentCount
    required property var residents
    required property int badge
    required property bool expanded
    required property ResidentApartmentsModel apartments

    signal residentOpened(int position)

    readonly property var badgeColors: [AppPalette.steelBlue, AppPalette.violet, AppPalette.teal, AppPalette.amber]

    implicitHeight: column.implicitHeight + 28

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 10

        Item {
            Layout.fillWidth: true
            implicitHeight: headRow.implicitHeight

            RowLayout {
                id: headRow
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14

                Rectangle {
                    objectName: "apartmentBadge"
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 14
                    color: card.badgeColors[card.badge]
                    DataText {
                        anchors.fill: parent
                        anchors.margins: 4
                        text: card.apartmentNumber
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.Black
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 9
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    DataText {
                        objectName: "apartmentTitle"
                        Layout.fillWidth: true
                        text: AppText.apartmentPrefix + card.apartmentNumber
                        color: AppPalette.ink
                        font.pixelSize: 16
                        font.weight: Font.Black
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "apartmentSubtitle"
                        text: card.residentCount
                              + (card.residentCount === 1 ? AppText.residentCountOne : AppText.residentCountMany)
                        color: AppPalette.slate
                        font.pixelSize: 13
                    }
                }
                MaterialIcon {
                    name: card.expanded ? "expand_less" : "expand_more"
                    color: AppPalette.slate
                }
            }

            MouseArea {
                objectName: "apartmentToggle"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.apartments.toggleExpanded(card.index)
            }
        }

        Repeater {
            model: card.expanded ? card.residents : []

            delegate: Rectangle {
                id: row
                objectName: "residentRow"
                required property var modelData

                Layout.fillWidth: true
                implicitHeight: rowLayout.implicitHeight + 16
                radius: 12
                color: rowArea.containsMouse ? AppPalette.hoverFill : AppPalette.faint

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.margins: 8
                    anchors.leftMargin: 12
                    spacing: 12

                    Rectangle {
                        implicitWidth: 36
                        implicitHeight: 36
                        radius: 18
                        color: AppPalette.tint(AppPalette.brandBlue)
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: "person"
                            size: 20
                            color: AppPalette.brandBlue
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        DataText {
                            objectName: "residentName"
                            Layout.fillWidth: true
                            text: row.modelData.name
                            color: AppPalette.ink
                            font.pixelSize: 14
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        DataText {
                            objectName: "residentLine"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: row.modelData.line
                            color: AppPalette.slate
                            font.pixelSize: 12
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        objectName: "pendingChip"
                        visible: row.modelData.pending
                        implicitWidth: pendingRow.implicitWidth + 16
                        implicitHeight: 26
                        radius: 13
                        color: AppPalette.alpha(AppPalette.amber, 0.14)
                        Row {
                            id: pendingRow
                            anchors.centerIn: parent
                            spacing: 4
                            MaterialIcon { name: "cloud_off"; size: 14; color: AppPalette.amber }
                            Text {
                                text: AppText.cloudSyncPending
                                color: AppPalette.ink
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    MaterialIcon { name: "chevron_right"; size: 20; color: AppPalette.hint }
                }

                MouseArea {
                    id: rowArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.residentOpened(row.modelData.index)
                }
            }
        }
    }
}
