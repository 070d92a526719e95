import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1280
    height: 800
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "Korvalinde"
    color: "#F5F8FC"
    Material.theme: Material.Light
    Material.accent: "#146CBE"
    Material.primary: "#146CBE"

    Loader {
        anchors.fill: parent
        sourceComponent: RootApp.screen === "boot" ? bootScreen : gatePlaceholder
    }

    Component {
        id: bootScreen
        BootScreen {}
    }

    Component {
        id: gatePlaceholder
        GatePlaceholder {}
    }
}
