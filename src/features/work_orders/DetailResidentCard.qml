import QtQuick
import QtQuick.Layouts
import Korvalinde.App
import Korvalinde.Ui
import Korvalinde.WorkOrders

// The apartment request's resident: name, phone and e-mail, and calling, e-mailing or copying
// the phone.
KitCard {
    id: root
    objectName: "detailResidentCard"

    required property WorkOrderDetailPageState detail

    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        spacing: 12

        WorkOrderSectionTitle { icon: "person"; text: AppText.srDetailResidentCaption }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Rectangle {
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: AppPalette.paleBlue
                MaterialIcon { anchors.centerIn: parent; name: "person"; size: 24; color: AppPalette.brandBlue }
            }
            DataText {
                objectName: "contactName"
                Layout.fillWidth: true
                text: root.detail.contactName !== "" ? root.detail.contactName : AppText.srDetailResidentNotOnFile
                color: AppPalette.ink
                font.pixelSize: 16
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 8
            DetailContactChip {
                objectName: "contactPhone"
                icon: "phone"
                text: root.detail.contactPhone !== "" ? root.detail.contactPhone : AppText.srPhoneNotProvided
            }
            DetailContactChip {
                objectName: "contactEmail"
                icon: "mail"
                text: root.detail.contactEmail !== "" ? root.detail.contactEmail : AppText.srEmailNotProvided
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10
            AppButton {
                objectName: "callResident"
                dense: true
                iconName: "call"
                text: AppText.srDetailCallResident
                enabled: root.detail.contactPhone !== ""
                onClicked: root.detail.contactResident("call")
            }
            AppButton {
                objectName: "emailResident"
                dense: true
                kind: "outlined"
                iconName: "mail"
                text: AppText.srDetailEmailButton
                enabled: root.detail.contactEmail !== ""
                onClicked: root.detail.contactResident("email")
            }
            AppButton {
                objectName: "copyPhone"
                dense: true
                kind: "outlined"
                iconName: "content_copy"
                text: AppText.srDetailCopyPhone
                enabled: root.detail.contactPhone !== ""
                onClicked: root.detail.copyPhone()
            }
        }
    }
}
