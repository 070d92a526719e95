import QtQuick
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.Inspections

// The running counts: total, satisfactory, defects and N/A.
KitCard {
    id: root

    required property NewInspectionPageState pageState

    implicitHeight: pills.implicitHeight + 32

    Flow {
        id: pills
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 10

        InspectionPill {
            objectName: "pillTotal"
            caption: AppText.totalCaps
            count: root.pageState.totalCount
            accent: AppPalette.steelBlue
        }
        InspectionPill {
            objectName: "pillSatisfactory"
            caption: AppText.satisfactoryCaps
            count: root.pageState.satisfactoryCount
            accent: AppPalette.teal
        }
        InspectionPill {
            objectName: "pillDefects"
            caption: AppText.newInspectionDefectsCaption
            count: root.pageState.defectCount
            accent: AppPalette.rose
        }
        InspectionPill {
            objectName: "pillNa"
            caption: AppText.notApplicable
            count: root.pageState.naCount
            accent: AppPalette.naGrey
        }
    }
}
