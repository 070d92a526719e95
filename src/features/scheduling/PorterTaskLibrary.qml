pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Scheduling

// The shared task library: search, the archived switch for editors, and the cards to drag.
Rectangle {
    id: root

    required property PorterDailyTasksSectionState section
    required property PorterDragGhost ghost

    objectName: "porterTaskLibrary"
    implicitHeight: layout.implicitHeight + 28
    radius: 14
    color: AppPalette.alpha(AppPalette.brandBlue, 0.03)
    border.width: 1
    border.color: AppPalette.line

    ColumnLayout {
        id: layout
        x: 14
        y: 14
        width: root.width - 28
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: AppText.plannerLibraryTitle
                color: AppPalette.ink
                font.pixelSize: 14
                font.weight: Font.Bold
                font.letterSpacing: 0.6
            }
            Text {
                textFormat: Text.PlainText
                objectName: "porterLibraryCount"
                visible: root.section.libraryRead
                text: root.section.libraryCount
                color: AppPalette.brandBlue
                font.pixelSize: 14
                font.weight: Font.Bold
            }
        }
        Text {
            Layout.fillWidth: true
            Layout.topMargin: -6
            text: AppText.plannerLibraryHint
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        AppButton {
            objectName: "porterAddToLibrary"
            Layout.fillWidth: true
            visible: root.section.canEdit
            enabled: !root.section.busy
            dense: true
            iconName: "add"
            text: AppText.plannerAddToLibraryCaps
            onClicked: root.section.saveTemplate(null)
        }
        AppTextField {
            id: search
            objectName: "porterLibrarySearch"
            countsAsInput: false
            Layout.fillWidth: true
            hint: AppText.plannerSearchTasks
            iconName: "search"
            onTextChanged: root.section.searchText = text
            trailing: AppIconButton {
                objectName: "porterLibraryClear"
                visible: search.text !== ""
                size: 32
                iconName: "close"
                tip: AppText.clearSearch
                onClicked: search.text = ""
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.section.canEdit
            Text {
                Layout.fillWidth: true
                text: AppText.plannerShowArchived
                color: AppPalette.ink
                font.pixelSize: 13
            }
            Switch {
                objectName: "porterShowArchived"
                enabled: !root.section.busy
                checked: root.section.showArchived
                onToggled: root.section.showArchived = checked
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "porterLibraryEmpty"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            visible: root.section.library.count === 0 && root.section.libraryRead
            horizontalAlignment: Text.AlignHCenter
            text: root.section.libraryEmptyText
            color: AppPalette.slate
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        ListView {
            objectName: "porterLibraryList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 540)
            visible: root.section.library.count > 0
            clip: true
            spacing: 6
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: root.section.library
            ScrollBar.vertical: ScrollBar {}
            delegate: PorterLibraryCard {
                width: ListView.view.width
                section: root.section
                ghost: root.ghost
            }
        }
    }
}
