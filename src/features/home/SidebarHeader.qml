import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// The product header of the sidebar. Expanded: the product logo, the collapse button and the
// product lines; collapsed: the product mark and the expand button.
ColumnLayout {
    id: root

    property bool collapsed: false
    signal toggle()

    spacing: 6

    RowLayout {
        visible: !root.collapsed
        Layout.fillWidth: true
        spacing: 2

        Item {
            Layout.fillWidth: true
            implicitHeight: 82

            Image {
                id: productLogo
                objectName: "productLogo"
                anchors.fill: parent
                // Decoded at the slot's size in the expanded sidebar (248 less its margins and
                // the button), so it is drawn without mipmaps.
                source: "image://picture/assets/branding/korvalinde_logo.png"
                sourceSize.width: 178
                sourceSize.height: 82
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: status !== Image.Error
            }

            BrandMark {
                anchors.centerIn: parent
                visible: productLogo.status === Image.Error
                size: 70
                logo: ""
            }
        }

        AppIconButton {
            objectName: "collapseSidebarButton"
            tipBeside: true
            Layout.alignment: Qt.AlignVCenter
            iconName: "chevron_left"
            tip: AppText.collapseSidebar
            onClicked: root.toggle()
        }
    }

    Text {
        visible: !root.collapsed
        Layout.fillWidth: true
        text: AppText.productTagline
        color: AppPalette.slate
        font.pixelSize: 12
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Text {
        textFormat: Text.PlainText
        visible: !root.collapsed
        Layout.fillWidth: true
        text: AppText.versionLine.arg("1.0.1+33")
        color: AppPalette.slate
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
    }

    Item {
        visible: root.collapsed
        Layout.fillWidth: true
        implicitHeight: 48

        BrandMark {
            objectName: "collapsedProductMark"
            anchors.centerIn: parent
            size: 28
            logo: ""
        }
    }

    AppIconButton {
        objectName: "expandSidebarButton"
        tipBeside: true
        visible: root.collapsed
        Layout.alignment: Qt.AlignHCenter
        iconName: "chevron_right"
        tip: AppText.expandSidebar
        onClicked: root.toggle()
    }
}
