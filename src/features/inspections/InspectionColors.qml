pragma Singleton
import QtQuick

// The colours of the inspection statuses and of the inspection screens' own panels.
QtObject {
    readonly property color satisfactory: "#00A896"
    readonly property color defect: "#E04F5F"
    readonly property color na: "#7A8797"
    readonly property color defectGround: "#FFF5F5"
    readonly property color blue: "#1769AA"
    readonly property color photoBadge: "#EAF4FF"
    readonly property color brokenTile: "#F2F6FC"
    readonly property color choiceGround: "#E7F1FF"
    readonly property color choiceLine: "#D9E3EF"
    readonly property color choiceIdleGround: "#F8FAFD"
    readonly property color avatarIdle: "#E4EAF2"
    readonly property color avatarIdleIcon: "#52657A"
    readonly property color radioIdle: "#9AA8B8"
    // The common-area page's count chips.
    readonly property color itemsViolet: "#6C63FF"
    readonly property color issueRed: "#E04F5F"
    readonly property color naSlate: "#66758A"
    readonly property color photoOrange: "#F08A24"

    function colorOf(status: string): color {
        if (status === "Satisfactory")
            return satisfactory
        if (status === "Defect")
            return defect
        return na
    }
}
