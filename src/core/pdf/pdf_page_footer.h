#pragma once

#include "core/localization/app_strings.h"
#include "core/pdf/pdf_palette.h"

#include <QColor>
#include <QRectF>
#include <QString>

class PdfCanvas;
class PdfFlow;

// The strip at the foot of every page, top to bottom: space, an optional full-width rule, an
// optional band holding one sentence, and a row with a text at the left and the page number at
// the right ("Page n", or "Page n of m", in the language of `strings`), or a text of the
// document's own in its place. Each document sets its own sizes and texts.
struct PdfPageFooter {
    double spaceAbove = 0;

    double ruleWidth = 0; // 0: no rule
    QColor ruleColour = PdfPalette::Rule;
    double ruleGapBelow = 0;

    QString bandText; // "": no band
    double bandPoints = 7.5;
    QColor bandTextColour = PdfPalette::Grey;
    QColor bandFill = PdfPalette::PanelFill;
    double bandRadius = 5;
    double bandInset = 9;
    double bandGapBelow = 4;

    QString left;
    bool pageOfPages = false; // "Page n of m" rather than "Page n"
    QString right;            // "": the page number
    AppStrings strings{QLocale(QLocale::English)};
    double points = 7;
    QColor colour = PdfPalette::MutedGrey;

    double height(const PdfCanvas& canvas) const;
    void paint(const PdfCanvas& canvas, const QRectF& rect, int page, int pages) const;
    // The footer of every page of the flow.
    void install(PdfFlow& flow) const;

private:
    double bandHeight(const PdfCanvas& canvas) const;
};
