#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The colours of the application, each named once: pages and the visual kit use these names and
// never write a colour themselves.
class AppPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Blues: the brand, the deep end of the brand gradient, texts on that gradient.
    Q_PROPERTY(QColor brandBlue MEMBER m_brandBlue CONSTANT)
    // The top of the application icon's tile, which shades down to brandBlue.
    Q_PROPERTY(QColor iconTop MEMBER m_iconTop CONSTANT)
    Q_PROPERTY(QColor deepBlue MEMBER m_deepBlue CONSTANT)
    Q_PROPERTY(QColor skyText MEMBER m_skyText CONSTANT)
    Q_PROPERTY(QColor frostText MEMBER m_frostText CONSTANT)
    // Texts: headings and body, secondary lines, hints in empty fields; the dark notice bar.
    Q_PROPERTY(QColor ink MEMBER m_ink CONSTANT)
    Q_PROPERTY(QColor slate MEMBER m_slate CONSTANT)
    Q_PROPERTY(QColor hint MEMBER m_hint CONSTANT)
    Q_PROPERTY(QColor noticeInk MEMBER m_noticeInk CONSTANT)
    // Lines and fills.
    Q_PROPERTY(QColor line MEMBER m_line CONSTANT)
    Q_PROPERTY(QColor strongLine MEMBER m_strongLine CONSTANT)
    Q_PROPERTY(QColor blueLine MEMBER m_blueLine CONSTANT)
    Q_PROPERTY(QColor disabledFill MEMBER m_disabledFill CONSTANT)
    Q_PROPERTY(QColor hoverFill MEMBER m_hoverFill CONSTANT)
    Q_PROPERTY(QColor paleBlue MEMBER m_paleBlue CONSTANT)
    Q_PROPERTY(QColor paleTeal MEMBER m_paleTeal CONSTANT)
    Q_PROPERTY(QColor faint MEMBER m_faint CONSTANT)
    Q_PROPERTY(QColor canvas MEMBER m_canvas CONSTANT)
    // States: ready, success, failure and the fill behind a failure.
    Q_PROPERTY(QColor green MEMBER m_green CONSTANT)
    Q_PROPERTY(QColor teal MEMBER m_teal CONSTANT)
    Q_PROPERTY(QColor danger MEMBER m_danger CONSTANT)
    Q_PROPERTY(QColor dangerFill MEMBER m_dangerFill CONSTANT)
    // Directory screens: module accents, apartment badges, occupancy, sync outcomes.
    Q_PROPERTY(QColor steelBlue MEMBER m_steelBlue CONSTANT)
    Q_PROPERTY(QColor violet MEMBER m_violet CONSTANT)
    Q_PROPERTY(QColor amber MEMBER m_amber CONSTANT)
    Q_PROPERTY(QColor rose MEMBER m_rose CONSTANT)
    Q_PROPERTY(QColor occupiedGreen MEMBER m_occupiedGreen CONSTANT)
    Q_PROPERTY(QColor statusTeal MEMBER m_statusTeal CONSTANT)
    Q_PROPERTY(QColor statusGrey MEMBER m_statusGrey CONSTANT)
    Q_PROPERTY(QColor successLine MEMBER m_successLine CONSTANT)
    Q_PROPERTY(QColor failureRed MEMBER m_failureRed CONSTANT)
    Q_PROPERTY(QColor failureFill MEMBER m_failureFill CONSTANT)
    Q_PROPERTY(QColor failureLine MEMBER m_failureLine CONSTANT)
    // Service request analytics: the emergency figure, the completion-time accent, bar tracks.
    Q_PROPERTY(QColor emergencyRed MEMBER m_emergencyRed CONSTANT)
    Q_PROPERTY(QColor timerViolet MEMBER m_timerViolet CONSTANT)
    Q_PROPERTY(QColor barTrack MEMBER m_barTrack CONSTANT)
    // Inspection screens: the not-applicable grey and the common-area chip's, the defect row's
    // fill, the broken photo tile, the type choice, the idle avatar and radio.
    Q_PROPERTY(QColor naGrey MEMBER m_naGrey CONSTANT)
    Q_PROPERTY(QColor naSlate MEMBER m_naSlate CONSTANT)
    Q_PROPERTY(QColor defectFill MEMBER m_defectFill CONSTANT)
    Q_PROPERTY(QColor brokenTile MEMBER m_brokenTile CONSTANT)
    Q_PROPERTY(QColor choiceFill MEMBER m_choiceFill CONSTANT)
    Q_PROPERTY(QColor choiceLine MEMBER m_choiceLine CONSTANT)
    Q_PROPERTY(QColor avatarIdle MEMBER m_avatarIdle CONSTANT)
    Q_PROPERTY(QColor avatarIdleIcon MEMBER m_avatarIdleIcon CONSTANT)
    Q_PROPERTY(QColor radioIdle MEMBER m_radioIdle CONSTANT)
    // Completed inspections: the deep green and its fill.
    Q_PROPERTY(QColor doneGreen MEMBER m_doneGreen CONSTANT)
    Q_PROPERTY(QColor doneFill MEMBER m_doneFill CONSTANT)
    // A reminder due (the monthly inspection) and a notice to act on: amber, its ink, fill, line.
    Q_PROPERTY(QColor dueAmber MEMBER m_dueAmber CONSTANT)
    Q_PROPERTY(QColor dueInk MEMBER m_dueInk CONSTANT)
    Q_PROPERTY(QColor dueFill MEMBER m_dueFill CONSTANT)
    Q_PROPERTY(QColor dueLine MEMBER m_dueLine CONSTANT)
    Q_PROPERTY(QColor warningFill MEMBER m_warningFill CONSTANT)
    // A day staffed around the clock, and one with a gap.
    Q_PROPERTY(QColor coveredGreen MEMBER m_coveredGreen CONSTANT)
    Q_PROPERTY(QColor coveredFill MEMBER m_coveredFill CONSTANT)
    Q_PROPERTY(QColor gapFill MEMBER m_gapFill CONSTANT)
    // The garage plan: the canvas behind the drawing and a vehicle of no known colour (the
    // parking status colours are teal, brandBlue, amber, danger and violet above).
    Q_PROPERTY(QColor planFill MEMBER m_planFill CONSTANT)
    Q_PROPERTY(QColor vehicleGrey MEMBER m_vehicleGrey CONSTANT)
    // The report center's service request reports.
    Q_PROPERTY(QColor reportBlue MEMBER m_reportBlue CONSTANT)
public:
    using QObject::QObject;

    // An accent colour at alpha 24 of 255: the fill of the rounded square behind an accent icon.
    Q_INVOKABLE QColor tint(const QColor& accent) const;
    // The colour at the given opacity (0 to 1).
    Q_INVOKABLE QColor alpha(const QColor& color, qreal opacity) const;
    // The colour of an inspection item's status: "Satisfactory", "Defect", anything else N/A.
    Q_INVOKABLE QColor inspectionStatus(const QString& status) const;

private:
    QColor m_brandBlue{0x14, 0x6C, 0xBE};
    QColor m_iconTop{0x1F, 0x7D, 0xD2};
    QColor m_deepBlue{0x0D, 0x4F, 0x8C};
    QColor m_skyText{0xB9, 0xD7, 0xF5};
    QColor m_frostText{0xD8, 0xE7, 0xF8};
    QColor m_ink{0x13, 0x24, 0x3A};
    QColor m_slate{0x64, 0x74, 0x8B};
    QColor m_hint{0x8A, 0x99, 0xAA};
    QColor m_noticeInk{0x1F, 0x2D, 0x3D};
    QColor m_line{0xDC, 0xE5, 0xF0};
    QColor m_strongLine{0xB8, 0xC7, 0xDA};
    QColor m_blueLine{0x9D, 0xB8, 0xD8};
    QColor m_disabledFill{0xC9, 0xD3, 0xDE};
    QColor m_hoverFill{0xF1, 0xF5, 0xF9};
    QColor m_paleBlue{0xEA, 0xF4, 0xFF};
    QColor m_paleTeal{0xEF, 0xFF, 0xFB};
    QColor m_faint{0xF8, 0xFA, 0xFD};
    QColor m_canvas{0xF5, 0xF8, 0xFC};
    QColor m_green{0x0F, 0x9D, 0x75};
    QColor m_teal{0x00, 0xA8, 0x96};
    QColor m_danger{0xD6, 0x45, 0x50};
    QColor m_dangerFill{0xFF, 0xEE, 0xF0};
    QColor m_steelBlue{0x17, 0x69, 0xAA};
    QColor m_violet{0x6C, 0x63, 0xFF};
    QColor m_amber{0xF0, 0x8A, 0x24};
    QColor m_rose{0xE0, 0x4F, 0x5F};
    QColor m_occupiedGreen{0x1B, 0x9E, 0x5A};
    QColor m_statusTeal{0x12, 0xA9, 0x9A};
    QColor m_statusGrey{0x66, 0x79, 0x93};
    QColor m_successLine{0xB7, 0xE5, 0xD5};
    QColor m_failureRed{0xD9, 0x48, 0x5F};
    QColor m_failureFill{0xFF, 0xF1, 0xF2};
    QColor m_failureLine{0xF2, 0xB8, 0xC0};
    QColor m_emergencyRed{0xD3, 0x2F, 0x2F};
    QColor m_timerViolet{0x7A, 0x5A, 0xF8};
    QColor m_barTrack{0xE7, 0xEC, 0xF3};
    QColor m_naGrey{0x7A, 0x87, 0x97};
    QColor m_naSlate{0x66, 0x75, 0x8A};
    QColor m_defectFill{0xFF, 0xF5, 0xF5};
    QColor m_brokenTile{0xF2, 0xF6, 0xFC};
    QColor m_choiceFill{0xE7, 0xF1, 0xFF};
    QColor m_choiceLine{0xD9, 0xE3, 0xEF};
    QColor m_avatarIdle{0xE4, 0xEA, 0xF2};
    QColor m_avatarIdleIcon{0x52, 0x65, 0x7A};
    QColor m_radioIdle{0x9A, 0xA8, 0xB8};
    QColor m_doneGreen{0x00, 0x8A, 0x7B};
    QColor m_doneFill{0xE7, 0xF8, 0xF1};
    QColor m_dueAmber{0xD8, 0x89, 0x00};
    QColor m_dueInk{0x7A, 0x4B, 0x00};
    QColor m_dueFill{0xFF, 0xF6, 0xDF};
    QColor m_dueLine{0xF2, 0xC3, 0x6B};
    QColor m_warningFill{0xFF, 0xF6, 0xD6};
    QColor m_coveredGreen{0x18, 0x86, 0x4B};
    QColor m_coveredFill{0xE9, 0xF8, 0xF2};
    QColor m_gapFill{0xFF, 0xF5, 0xE8};
    QColor m_planFill{0xE9, 0xEF, 0xF6};
    QColor m_vehicleGrey{0x7C, 0x87, 0x93};
    QColor m_reportBlue{0x24, 0x74, 0xC8};
};
