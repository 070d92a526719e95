import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Korvalinde.Ui

// The application's one-line text field: white and rounded, a leading icon, a label that stays in
// view (on the border once focused or filled, or above the frame with `labelAbove`), a hint while
// empty, an optional unit at its end and a control at the right with `trailing`. Enter moves to
// `nextField` when one is named.
TextField {
    id: field

    property string label
    property string iconName
    property string hint
    property string suffix
    property bool labelAbove: false
    // The label above the frame: ink and bold, or quieter where the form's other labels are.
    property color labelColor: AppPalette.ink
    property int labelWeight: Font.Bold
    property int fontSize: 15
    property Item trailing: null
    property Item nextField: null

    readonly property real labelSpace: labelAbove && label !== "" ? decor.aboveHeight + 6 : 0
    readonly property real frameHeight: labelAbove ? 48 : 56

    implicitHeight: labelSpace + frameHeight
    topInset: labelSpace
    leftPadding: iconName !== "" ? (labelAbove ? 44 : 48) : (labelAbove ? 14 : 16)
    rightPadding: trailing ? 52 : suffix !== "" ? suffixText.implicitWidth + 24 : (labelAbove ? 14 : 16)
    topPadding: labelSpace + (labelAbove ? 12 : 16)
    bottomPadding: labelAbove ? 12 : 16
    verticalAlignment: TextInput.AlignVCenter
    font.pixelSize: fontSize
    color: AppPalette.ink
    selectionColor: AppPalette.alpha(AppPalette.brandBlue, 0.3)
    selectedTextColor: AppPalette.ink
    passwordCharacter: "•"
    placeholderText: ""
    Material.accent: AppPalette.brandBlue

    onAccepted: {
        if (nextField)
            nextField.forceActiveFocus()
    }

    background: FieldFrame {
        implicitHeight: field.frameHeight
        focused: field.activeFocus
        above: field.labelAbove
        dimmed: field.readOnly || !field.enabled
    }

    FieldDecoration {
        id: decor
        label: field.label
        iconName: field.iconName
        hint: field.hint
        trailing: field.trailing
        above: field.labelAbove
        aboveColor: field.labelColor
        aboveWeight: field.labelWeight
        focused: field.activeFocus
        empty: field.text.length === 0
        fontSize: field.fontSize
        frameTop: field.labelSpace
        textLeft: field.leftPadding
        textRight: field.rightPadding
        textTop: field.topPadding
        textBottom: field.bottomPadding
    }

    Text {
        id: suffixText
        visible: field.suffix !== ""
        text: field.suffix
        color: AppPalette.slate
        font.pixelSize: 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: field.labelSpace + (field.height - field.labelSpace - height) / 2
    }
}
