import QtQuick
import QtQuick.Layouts
import Korvalinde.Ui

// A titled card around a block of content. The title and subtitle take the row's free width, the
// optional trailing control sits at its right end; child fills the card's width under it (its
// implicitHeight sets the card's height).
KitCard {
    id: root

    property string title
    property string subtitle
    property Item child: null
    property Item trailing: null

    implicitWidth: 480
    implicitHeight: layout.implicitHeight + 18 + 20

    Binding { target: root.child; property: "parent"; value: body; when: root.child !== null }
    Binding { target: root.child; property: "width"; value: body.width; when: root.child !== null }
    Binding { target: root.child; property: "height"; value: body.height; when: root.child !== null }
    Binding { target: root.trailing; property: "parent"; value: trailingSlot; when: root.trailing !== null }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 20
        anchors.topMargin: 18
        spacing: 14

        RowLayout {
            objectName: "sectionTitleRow"
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                objectName: "sectionHeading"
                Layout.fillWidth: true
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    objectName: "sectionTitle"
                    Layout.fillWidth: true
                    text: root.title
                    color: AppPalette.ink
                    font.pixelSize: 16
                    font.weight: Font.Black
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "sectionSubtitle"
                    Layout.fillWidth: true
                    text: root.subtitle
                    color: AppPalette.slate
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }

            Item {
                id: trailingSlot
                objectName: "sectionTrailing"
                Layout.alignment: Qt.AlignVCenter
                visible: root.trailing !== null
                implicitWidth: root.trailing ? root.trailing.implicitWidth : 0
                implicitHeight: root.trailing ? root.trailing.implicitHeight : 0
            }
        }

        Item {
            id: body
            objectName: "sectionBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: root.child ? root.child.implicitHeight : 0
        }
    }
}
