#pragma once

#include "core/pdf/pdf_palette.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class PdfCanvas;
class PdfFlow;

// The head of every page of a document: a row of the logo (or an initials box), a column of the
// company's lines, and at the right a title block (the report number, the kind of document; as
// plain lines or a badge), then a rule under the row. The title block takes the width its lines
// need, up to a share of the page; the column takes what is left between the logo and it, less
// a gap. A line of either wraps there; one that needs more lines than it may have is set in a
// smaller face, and at the smallest its last line is cut short with an ellipsis. So no line
// ever reaches its neighbour, however long the settings' texts are. Distances are in points.
class PdfLetterhead {
public:
    static inline const QString Initials = QStringLiteral("VTL");

    struct Logo {
        double size = 42; // 0: a head without a logo, its column at the left edge
        double inset = 0; // between the box and the picture
        double radius = 6;
        QColor frameFill;    // under the picture or the initials; invalid: none
        QColor frameBorder;  // 1 point wide; invalid: none
        QColor initialsFill; // behind the initials only; invalid: none
        QColor initialsColour = PdfPalette::White;
        double initialsPoints = 9;
        QString initials = Initials;
    };
    struct Line {
        QString text;
        double points = 8;
        bool bold = false;
        QColor colour = PdfPalette::Black;
        double gapAbove = 0;
        int maxLines = 2;
    };
    struct TitleBlock {
        QList<Line> lines;
        QColor fill; // a badge behind the lines; invalid: plain lines
        double radius = 5;
        double insetAcross = 0;
        double insetDown = 0;
        Qt::Alignment alignment = Qt::AlignRight;
        double maxShare = 0.45; // of the row's width
    };

    Logo logo;
    std::optional<QImage> picture;
    double logoGap = 9;
    QList<Line> column;
    double titleGap = 8; // between the column and the title block, at the least
    TitleBlock title;
    bool centred = false; // the row's parts centred on its middle, else at its top
    double ruleGap = 9;
    double ruleWidth = 1.5;
    QColor ruleColour = PdfPalette::Blue;
    // The smallest face a line shrinks to, as a share of its own size.
    double smallestScale = 0.75;

    // The row, the gap and the rule.
    double height(const PdfCanvas& canvas, double width) const;
    void paint(const PdfCanvas& canvas, const QRectF& rect) const;
    // The header of every page of the flow, `gapBelow` above the content.
    void install(PdfFlow& flow, double gapBelow) const;

private:
    // How much smaller each try of a line that needs too many lines is set.
    static constexpr double ShrinkStep = 0.5;

    struct Set {
        QStringList lines;
        QFont font;
        QColor colour;
        double gapAbove = 0;
        double lineHeight = 0;
        double height() const { return gapAbove + lines.size() * lineHeight; }
    };
    struct Layout {
        QList<Set> column;
        QList<Set> title;
        double columnWidth = 0;
        double columnHeight = 0;
        double titleWidth = 0;
        double titleHeight = 0;
        double row = 0;
    };

    Layout layout(const PdfCanvas& canvas, double width) const;
    // The width the logo and its gap take.
    double logoRoom() const { return logo.size > 0 ? logo.size + logoGap : 0; }
    Set fit(const PdfCanvas& canvas, const Line& line, double width) const;
};
