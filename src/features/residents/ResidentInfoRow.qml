import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui

// One labelled value of the profile; "Not provided" when the value is empty.
RowLayout {
    id: row

    property string icon
    property string label
    property string value

    Layout.fillWidth: true
    spacing: 12

    MaterialIcon {
        Layout.alignment: Qt.AlignTop
        name: row.icon
        size: 20
        color: AppPalette.hint
    }
    Text {
        textFormat: Text.PlainText
        Layout.preferredWidth: 150
        Layout.alignment: Qt.AlignTop
        text: row.label
        color: AppPalette.ink
        font.pixelSize: 14
        font.weight: Font.Bold
        wrapMode: Text.Wrap
    }
    DataText {
        objectName: "infoRowValue"
        Layout.fillWidth: true
        text: row.value !== "" ? row.value : AppText.notProvided
        color: AppPalette.slate
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }
}
