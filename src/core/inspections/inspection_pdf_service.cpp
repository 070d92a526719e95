#include "core/inspections/inspection_pdf_service.h"

#include "core/inspections/inspection_report_support.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/store/json_text.h"
#include "platform/app_error.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace {

const QColor Navy(0x0D, 0x47, 0xA1);
const QColor Blue(0x19, 0x76, 0xD2);
const QColor Red(0xD3, 0x2F, 0x2F);
const QColor Teal(0x00, 0x79, 0x6B);
const QColor Grey(0x61, 0x61, 0x61);
const QColor FooterGrey(0x75, 0x75, 0x75);
const QColor NoteText(0x42, 0x42, 0x42);
const QColor Line(0xE0, 0xE0, 0xE0);
const QColor PanelFill(0xF5, 0xF5, 0xF5);
const QColor NoteFill(0xFF, 0xF8, 0xE1);
const QColor White(0xFF, 0xFF, 0xFF);
const QColor Black(0, 0, 0);

constexpr double PageMarginLeft = 36;
constexpr double PageMarginTop = 30;
constexpr double PageMarginRight = 36;
constexpr double PageMarginBottom = 34;
constexpr int PhotosPerRun = 8;
constexpr double PictureHeight = 96;
constexpr double CellGapRight = 5;
constexpr double CellGapBelow = 6;
constexpr double CellInset = 5;

const QString Other = QStringLiteral("OTHER");
const QString NotCompleted = QStringLiteral("Not completed");
const QString Defect = QStringLiteral("Defect");
const QString Satisfactory = QStringLiteral("Satisfactory");

QString text(const QJsonObject& item, const char* key, bool* present = nullptr)
{
    return jsonText(item.value(QLatin1String(key)), present);
}

QColor statusColour(const QString& status)
{
    if (status == Defect)
        return Red;
    if (status == Satisfactory)
        return Teal;
    return Grey;
}

// The picture area of a photo cell: half the content width less the cell's margins and border.
QSizeF pictureSize()
{
    const double content =
        QPageSize(QPageSize::Letter).size(QPageSize::Point).width() - PageMarginLeft - PageMarginRight;
    const double cell = content / 2 - CellGapRight;
    return {cell - 2 * CellInset - 2, PictureHeight};
}

// ---- Pieces of the document ------------------------------------------------------------

// The section heading style: capitals, bold 10, navy, letter spacing 1.
void sectionHeading(PdfFlow& flow, const QString& title)
{
    const QString caps = title.toUpper();
    flow.block([](const PdfCanvas& c, double) { return c.lineHeight(c.font(10, true, 1)); },
               [caps](const PdfCanvas& c, const QRectF& r) { c.text(r, caps, c.font(10, true, 1), Navy); });
}

void header(PdfFlow& flow, const InspectionReport& report)
{
    const QString company = report.settings.companyName.isEmpty() ? QStringLiteral("VANTOREL")
                                                                  : report.settings.companyName.toUpper();
    const QString building = report.settings.buildingName;
    const QString website = report.settings.website;
    const QString reportLine = QStringLiteral("REPORT ") + report.reportNumber.toUpper();
    const QString typeLine = report.record.inspectionType.toUpper() + QStringLiteral("  -  APARTMENT ") +
                             report.record.apartmentNumber;
    const std::optional<QImage> logo = report.logo;

    struct Row {
        double left = 0;
        double right = 0;
        double height = 0;
    };
    auto row = [=](const PdfCanvas& c) {
        Row r;
        r.left = c.lineHeight(c.font(12, true));
        if (!building.isEmpty())
            r.left += c.lineHeight(c.font(6.5));
        if (!website.isEmpty())
            r.left += c.lineHeight(c.font(6.5));
        r.right = c.lineHeight(c.font(7.5, true)) + 2 + c.lineHeight(c.font(9, true));
        r.height = std::max({34.0, r.left, r.right});
        return r;
    };
    flow.setHeader([=](const PdfCanvas& c, double) { return row(c).height + 10 + 1.2; },
                   [=](const PdfCanvas& c, const QRectF& rect) {
                       const Row r = row(c);
                       const double top = rect.top();
                       const QRectF logoBox(rect.left(), top + (r.height - 34) / 2, 34, 34);
                       if (logo) {
                           c.image(logoBox.adjusted(2, 2, -2, -2), *logo);
                       } else {
                           c.box(logoBox, Navy, 7);
                           c.text(logoBox, QStringLiteral("VTL"), c.font(9, true), White, Qt::AlignCenter);
                       }
                       const double rightWidth = std::max(c.textWidth(reportLine, c.font(7.5, true)),
                                                          c.textWidth(typeLine, c.font(9, true)));
                       double y = top + (r.height - r.left) / 2;
                       const double x = logoBox.right() + 9;
                       const double width = rect.right() - rightWidth - x;
                       auto line = [&](const QString& t, const QFont& f, const QColor& colour) {
                           const double h = c.lineHeight(f);
                           c.text(QRectF(x, y, width, h), t, f, colour);
                           y += h;
                       };
                       line(company, c.font(12, true), Navy);
                       if (!building.isEmpty())
                           line(building, c.font(6.5), Grey);
                       if (!website.isEmpty())
                           line(website, c.font(6.5), Blue);
                       double ry = top + (r.height - r.right) / 2;
                       const QRectF right(rect.right() - rightWidth, ry, rightWidth, r.right);
                       c.text(QRectF(right.left(), ry, rightWidth, c.lineHeight(c.font(7.5, true))),
                              reportLine, c.font(7.5, true), Grey, Qt::AlignRight);
                       ry += c.lineHeight(c.font(7.5, true)) + 2;
                       c.text(QRectF(right.left(), ry, rightWidth, c.lineHeight(c.font(9, true))), typeLine,
                              c.font(9, true), Navy, Qt::AlignRight);
                       const double ruleY = top + r.height + 10 + 0.6;
                       c.line(QPointF(rect.left(), ruleY), QPointF(rect.right(), ruleY), Blue, 1.2);
                   },
                   8);
}

void footer(PdfFlow& flow)
{
    flow.setFooter([](const PdfCanvas& c, double) { return 1 + 8 + c.lineHeight(c.font(7)); },
                   [](const PdfCanvas& c, const QRectF& rect, int page, int pages) {
                       c.line(QPointF(rect.left(), rect.top() + 0.5), QPointF(rect.right(), rect.top() + 0.5),
                              Line, 1);
                       const QRectF row(rect.left(), rect.top() + 9, rect.width(), c.lineHeight(c.font(7)));
                       c.text(row, QStringLiteral("Generated by Korvalinde"), c.font(7), FooterGrey);
                       c.text(row, QStringLiteral("Page %1 of %2").arg(page).arg(pages), c.font(7),
                              FooterGrey, Qt::AlignRight);
                   });
}

void titleBlock(PdfFlow& flow, const QString& reportNumber)
{
    const QString title = QStringLiteral("PROPERTY INSPECTION REPORT");
    const QString subtitle = QStringLiteral("Residential Unit Condition Assessment");
    const QString idLabel = QStringLiteral("REPORT ID");
    auto boxSize = [=](const PdfCanvas& c) {
        const double w =
            std::max(c.textWidth(idLabel, c.font(6, true)), c.textWidth(reportNumber, c.font(8, true)));
        return QSizeF(w + 20, c.lineHeight(c.font(6, true)) + c.lineHeight(c.font(8, true)) + 14);
    };
    auto leftHeight = [](const PdfCanvas& c) {
        return c.lineHeight(c.font(18, true)) + 4 + c.lineHeight(c.font(8.5));
    };
    flow.block([=](const PdfCanvas& c, double) { return 30 + std::max(leftHeight(c), boxSize(c).height()); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   c.box(r, Navy, 9);
                   const QSizeF box = boxSize(c);
                   const double inner = r.height() - 30;
                   double y = r.top() + 15 + (inner - leftHeight(c)) / 2;
                   const double leftWidth = r.width() - 32 - box.width();
                   c.text(QRectF(r.left() + 16, y, leftWidth, 0), title, c.font(18, true), White);
                   y += c.lineHeight(c.font(18, true)) + 4;
                   c.text(QRectF(r.left() + 16, y, leftWidth, 0), subtitle, c.font(8.5), White);
                   const QRectF idBox(r.right() - 16 - box.width(), r.top() + 15 + (inner - box.height()) / 2,
                                      box.width(), box.height());
                   c.box(idBox, White, 6);
                   const QRectF textArea = idBox.adjusted(10, 7, -10, -7);
                   c.text(textArea, idLabel, c.font(6, true), Grey, Qt::AlignRight);
                   c.text(textArea.adjusted(0, c.lineHeight(c.font(6, true)), 0, 0), reportNumber,
                          c.font(8, true), Navy, Qt::AlignRight);
               });
}

void detailsPanel(PdfFlow& flow, const InspectionReport& report)
{
    const InspectionRecord& record = report.record;
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("Apartment"), record.apartmentNumber},
        {QStringLiteral("Resident"),
         record.residentName.isEmpty() ? QStringLiteral("Vacant") : record.residentName},
        {QStringLiteral("Inspector"),
         record.inspector.isEmpty() ? QStringLiteral("Not specified") : record.inspector},
        {QStringLiteral("Inspection Date"), report.dateText},
        {QStringLiteral("Inspection Time (Eastern)"), report.timeText},
    };
    constexpr double FieldWidth = 135;
    constexpr double Across = 22;
    constexpr double Down = 11;
    constexpr double Inset = 13;
    auto perRow = [](double width) {
        const double inner = width - 2 * Inset;
        return std::max(1, int((inner + Across) / (FieldWidth + Across)));
    };
    auto fieldHeight = [](const PdfCanvas& c, const QString& value) {
        return c.lineHeight(c.font(6.5, true)) + 3 + c.textHeight(value, c.font(9, true), FieldWidth);
    };
    auto rowHeights = [=](const PdfCanvas& c, double width) {
        QList<double> heights;
        const int n = perRow(width);
        for (qsizetype i = 0; i < fields.size(); i += n) {
            double h = 0;
            for (qsizetype j = i; j < std::min(fields.size(), i + n); ++j)
                h = std::max(h, fieldHeight(c, fields[j].second));
            heights.append(h);
        }
        return heights;
    };
    auto height = [=](const PdfCanvas& c, double width) {
        double h = 2 * Inset + c.lineHeight(c.font(8, true, 1)) + 9;
        const QList<double> rows = rowHeights(c, width);
        for (double row : rows)
            h += row;
        return h + Down * double(rows.size() - 1);
    };
    flow.block(height, [=](const PdfCanvas& c, const QRectF& r) {
        const int n = perRow(r.width());
        const int used = std::min(n, int(fields.size()));
        const double panelWidth = 2 * Inset + used * FieldWidth + (used - 1) * Across;
        c.box(QRectF(r.left(), r.top(), panelWidth, r.height()), PanelFill, 8, Line, 1);
        double y = r.top() + Inset;
        c.text(QRectF(r.left() + Inset, y, panelWidth, 0), QStringLiteral("INSPECTION DETAILS"),
               c.font(8, true, 1), Navy);
        y += c.lineHeight(c.font(8, true, 1)) + 9;
        const QList<double> rows = rowHeights(c, r.width());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const int row = int(i) / n;
            const int column = int(i) % n;
            double top = y;
            for (int k = 0; k < row; ++k)
                top += rows[k] + Down;
            const double x = r.left() + Inset + column * (FieldWidth + Across);
            c.text(QRectF(x, top, FieldWidth, 0), fields[i].first.toUpper(), c.font(6.5, true), Grey);
            c.paragraph(QRectF(x, top + c.lineHeight(c.font(6.5, true)) + 3, FieldWidth, 0), fields[i].second,
                        c.font(9, true), Black);
        }
    });
}

void summary(PdfFlow& flow, const InspectionRecord& record)
{
    sectionHeading(flow, QStringLiteral("Inspection Summary"));
    flow.gap(8);
    struct Box {
        QString label;
        int count;
        QColor colour;
        QColor fill;
    };
    const QList<Box> boxes{
        {QStringLiteral("TOTAL ITEMS"), record.total, Blue, QColor(0xE3, 0xF2, 0xFD)},
        {QStringLiteral("SATISFACTORY"), record.satisfactory, Teal, QColor(0xE0, 0xF2, 0xF1)},
        {QStringLiteral("DEFECTS"), record.defects, Red, QColor(0xFF, 0xEB, 0xEE)},
        {QStringLiteral("N/A"), record.na, Grey, QColor(0xEE, 0xEE, 0xEE)},
    };
    auto boxHeight = [](const PdfCanvas& c) {
        return 18 + c.lineHeight(c.font(15, true)) + 2 + c.lineHeight(c.font(6.5, true));
    };
    flow.block([=](const PdfCanvas& c, double) { return boxHeight(c); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   const double width = (r.width() - 3 * 7) / 4;
                   for (qsizetype i = 0; i < boxes.size(); ++i) {
                       const QRectF box(r.left() + double(i) * (width + 7), r.top(), width, r.height());
                       c.box(box, boxes[i].fill, 7);
                       const QRectF inner = box.adjusted(7, 9, -7, -9);
                       c.text(inner, QString::number(boxes[i].count), c.font(15, true), boxes[i].colour,
                              Qt::AlignHCenter | Qt::AlignTop);
                       c.text(inner.adjusted(0, c.lineHeight(c.font(15, true)) + 2, 0, 0), boxes[i].label,
                              c.font(6.5, true), boxes[i].colour, Qt::AlignHCenter | Qt::AlignTop);
                   }
               });
    flow.gap(9);
    const QString note =
        record.defects == 0
            ? QStringLiteral("No defects were recorded during this inspection.")
            : QString::number(record.defects) + QStringLiteral(" defect") +
                  (record.defects == 1 ? QString() : QStringLiteral("s")) +
                  QStringLiteral(" were recorded and should be reviewed in the defect register below.");
    flow.block(
        [=](const PdfCanvas& c, double width) { return 20 + c.textHeight(note, c.font(8.5), width - 20); },
        [=](const PdfCanvas& c, const QRectF& r) {
            c.box(r, NoteFill, 6);
            c.paragraph(r.adjusted(10, 10, -10, -10), note, c.font(8.5), NoteText);
        });
}

void divider(PdfFlow& flow)
{
    flow.block([](const PdfCanvas&, double) { return 1.0; },
               [](const PdfCanvas& c, const QRectF& r) {
                   const double y = r.top() + 0.5;
                   c.line(QPointF(r.left(), y), QPointF(r.right(), y), Line, 0.5);
               });
}

void findingDetail(PdfFlow& flow, const InspectionReport::Finding& finding, bool defect)
{
    flow.keepSpace(60);
    flow.gap(6);
    const QString title = defect ? finding.section + QStringLiteral(" | ") + finding.item
                                 : finding.item + QStringLiteral(" - ") + finding.status;
    flow.paragraph(title, 9, true, statusColour(finding.status));
    if (!finding.priority.isEmpty() && finding.status == Defect)
        flow.paragraph(QStringLiteral("Priority: ") + finding.priority, 8, false, Red);
    const QString notProvided = QStringLiteral("Not provided");
    if (defect || !finding.description.isEmpty())
        flow.paragraph(QStringLiteral("Description: ") +
                           (finding.description.isEmpty() ? notProvided : finding.description),
                       8, false, Black);
    if (defect || !finding.actionRequired.isEmpty())
        flow.paragraph(QStringLiteral("Action Required: ") +
                           (finding.actionRequired.isEmpty() ? notProvided : finding.actionRequired),
                       8, false, Black);
    if (!defect && finding.photoCount > 0)
        flow.paragraph(QStringLiteral("Attached Photos: %1 | See Photo Appendix").arg(finding.photoCount), 7,
                       false, Blue);
    flow.gap(4);
    divider(flow);
}

void findings(PdfFlow& flow, const QList<InspectionReport::Finding>& list)
{
    std::optional<QString> previous;
    for (const InspectionReport::Finding& finding : list) {
        if (!previous || *previous != finding.section) {
            flow.keepSpace(100);
            flow.gap(6);
            const QString name = finding.section;
            flow.block([=](const PdfCanvas& c,
                           double width) { return 10 + c.textHeight(name, c.font(9, true), width - 16); },
                       [=](const PdfCanvas& c, const QRectF& r) {
                           c.box(r, Navy);
                           c.paragraph(r.adjusted(8, 5, -8, -5), name, c.font(9, true), White);
                       });
        }
        previous = finding.section;
        findingDetail(flow, finding, false);
    }
}

void photoRow(PdfFlow& flow, const InspectionReport::Photo* left, const InspectionReport::Photo* right)
{
    auto caption = [](const InspectionReport::Photo* photo) {
        return photo ? photo->section + QStringLiteral(" | ") + photo->item : QString();
    };
    const QString leftCaption = caption(left);
    const QString rightCaption = caption(right);
    const QImage leftImage = left ? left->image : QImage();
    const QImage rightImage = right ? right->image : QImage();
    const bool hasRight = right != nullptr;
    auto captionHeight = [=](const PdfCanvas& c, double cell) {
        const double inner = cell - 2 * CellInset - 2;
        double h = c.textHeight(leftCaption, c.font(6.8, true), inner);
        if (hasRight)
            h = std::max(h, c.textHeight(rightCaption, c.font(6.8, true), inner));
        return h;
    };
    auto cellWidth = [](double width) { return width / 2 - CellGapRight; };
    flow.block(
        [=](const PdfCanvas& c, double width) {
            return 2 + 2 * CellInset + PictureHeight + 4 + captionHeight(c, cellWidth(width)) + CellGapBelow;
        },
        [=](const PdfCanvas& c, const QRectF& r) {
            const double cell = cellWidth(r.width());
            const double height = r.height() - CellGapBelow;
            auto draw = [&](double x, const QImage& image, const QString& text) {
                const QRectF frame(x, r.top(), cell, height);
                c.box(frame, QColor(), 0, Line, 1);
                const QRectF inner =
                    frame.adjusted(1 + CellInset, 1 + CellInset, -1 - CellInset, -1 - CellInset);
                c.image(QRectF(inner.left(), inner.top(), inner.width(), PictureHeight), image);
                c.paragraph(QRectF(inner.left(), inner.top() + PictureHeight + 4, inner.width(), 0), text,
                            c.font(6.8, true), Navy);
            };
            draw(r.left(), leftImage, leftCaption);
            if (hasRight)
                draw(r.left() + cell + CellGapRight, rightImage, rightCaption);
        });
}

void signatureBlock(PdfFlow& flow)
{
    sectionHeading(flow, QStringLiteral("Acknowledgment"));
    flow.gap(12);
    const QStringList labels{QStringLiteral("Inspector Signature"),
                             QStringLiteral("Property Manager / Representative")};
    flow.block([](const PdfCanvas& c, double) { return 28 + 0.7 + 5 + c.lineHeight(c.font(7.5)); },
               [=](const PdfCanvas& c, const QRectF& r) {
                   const double width = (r.width() - 28) / 2;
                   for (int i = 0; i < 2; ++i) {
                       const double x = r.left() + i * (width + 28);
                       const double y = r.top() + 28 + 0.35;
                       c.line(QPointF(x, y), QPointF(x + width, y), Grey, 0.7);
                       c.text(QRectF(x, r.top() + 28 + 0.7 + 5, width, 0), labels[i], c.font(7.5), Grey);
                   }
               });
    flow.gap(18);
    flow.paragraph(
        QStringLiteral("This report documents conditions observed at the time of inspection. Corrective "
                       "actions should be tracked through the property's maintenance/work-order process."),
        7.5, false, Grey);
}

} // namespace

QList<InspectionReport::Finding> InspectionReport::defects() const
{
    QList<Finding> list;
    for (const Finding& finding : findings) {
        if (finding.status == Defect)
            list.append(finding);
    }
    return list;
}

void InspectionReport::loadPhotos()
{
    InspectionReportSupport::loadPhotos(photos, pictureSize());
}

QString InspectionPdfService::reportNumber(const InspectionRecord& record)
{
    QString suffix;
    for (const QChar c : record.id) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            suffix.append(c);
    }
    if (suffix.size() > 8)
        suffix = suffix.right(8);
    const int year = InspectionDateTime::toEastern(record.inspectedAt).year;
    return ReportNumberPrefix + QString::number(year) + u'-' + record.apartmentNumber + u'-' + suffix;
}

QString InspectionPdfService::dateText(InspectionDateTime::Instant instant)
{
    return InspectionReportSupport::dateText(instant);
}

InspectionReport InspectionPdfService::content(const InspectionRecord& record,
                                               const PropertySettings& settings)
{
    InspectionReport report;
    InspectionReportSupport::setHeading(report, record, settings, reportNumber(record));

    // Sections in the order their first item appears; items keep their order inside them.
    QStringList sections;
    QHash<QString, QList<InspectionReport::Finding>> groups;
    QHash<QString, QList<QStringList>> groupPhotos;
    for (const QJsonValue& value : record.orderedItems()) {
        if (!value.isObject())
            throw AppError::format(QStringLiteral("An inspection item is not a map."));
        const QJsonObject item = value.toObject();
        InspectionReport::Finding finding;
        bool hasSection = false;
        finding.section = text(item, "section", &hasSection);
        if (!hasSection)
            finding.section = Other;
        finding.item = text(item, "item");
        bool hasStatus = false;
        finding.status = text(item, "status", &hasStatus);
        if (!hasStatus)
            finding.status = NotCompleted;
        finding.description = text(item, "description");
        finding.actionRequired = text(item, "actionRequired");
        finding.priority = text(item, "priority");
        const QStringList usable = InspectionReportSupport::localPhotoFiles(item);
        finding.photoCount = int(usable.size());
        if (!groups.contains(finding.section))
            sections.append(finding.section);
        groups[finding.section].append(finding);
        groupPhotos[finding.section].append(usable);
    }
    for (const QString& section : sections) {
        const QList<InspectionReport::Finding>& group = groups.value(section);
        const QList<QStringList>& photos = groupPhotos.value(section);
        for (qsizetype i = 0; i < group.size(); ++i) {
            report.findings.append(group[i]);
            for (const QString& path : photos[i])
                report.photos.append({section, group[i].item, path, {}});
        }
    }
    return report;
}

void InspectionPdfService::compose(const InspectionReport& report, PdfFlow& flow)
{
    header(flow, report);
    footer(flow);

    flow.beginRun();
    titleBlock(flow, report.reportNumber);
    flow.gap(8);
    detailsPanel(flow, report);
    flow.gap(8);
    summary(flow, report.record);
    if (!report.findings.isEmpty()) {
        flow.keepSpace(90);
        flow.gap(9);
        sectionHeading(flow, QStringLiteral("Inspection Findings"));
        findings(flow, report.findings);
    }
    const QList<InspectionReport::Finding> defects = report.defects();
    if (!defects.isEmpty()) {
        flow.keepSpace(100);
        flow.gap(10);
        sectionHeading(flow, QStringLiteral("Defect Register"));
        for (const InspectionReport::Finding& defect : defects)
            findingDetail(flow, defect, true);
    }
    if (report.photos.isEmpty()) {
        flow.keepSpace(125);
        flow.gap(10);
        signatureBlock(flow);
        return;
    }
    for (qsizetype start = 0; start < report.photos.size(); start += PhotosPerRun) {
        flow.beginRun();
        sectionHeading(flow, QStringLiteral("Inspection Photo Appendix"));
        flow.gap(7);
        const qsizetype end = std::min(report.photos.size(), start + PhotosPerRun);
        for (qsizetype i = start; i < end; i += 2)
            photoRow(flow, &report.photos[i], i + 1 < end ? &report.photos[i + 1] : nullptr);
        if (end == report.photos.size()) {
            flow.keepSpace(125);
            flow.gap(10);
            signatureBlock(flow);
        }
    }
}

QByteArray InspectionPdfService::writePdf(const InspectionReport& report)
{
    PdfFlow flow(QPageSize(QPageSize::Letter),
                 QMarginsF(PageMarginLeft, PageMarginTop, PageMarginRight, PageMarginBottom));
    compose(report, flow);
    PdfFlow::Metadata metadata;
    metadata.title =
        report.record.inspectionType + QStringLiteral(" - Apartment ") + report.record.apartmentNumber;
    metadata.author = Author;
    metadata.subject = Subject;
    return flow.toPdf(metadata);
}

QCoro::Task<QByteArray> InspectionPdfService::buildPdf(InspectionRecord record)
{
    std::function<InspectionReport(const PropertySettings&)> read =
        [record](const PropertySettings& settings) { return content(record, settings); };
    std::function<QByteArray(std::shared_ptr<InspectionReport>)> write =
        [](std::shared_ptr<InspectionReport> report) { return writePdf(*report); };
    co_return co_await InspectionReportSupport::onWorker(read, write);
}

QCoro::Task<PrintJob> InspectionPdfService::printJob(InspectionRecord record)
{
    std::function<InspectionReport(const PropertySettings&)> read =
        [record](const PropertySettings& settings) { return content(record, settings); };
    // The photos are read on the worker; the pages are drawn where the printer asks for them.
    std::function<std::shared_ptr<InspectionReport>(std::shared_ptr<InspectionReport>)> loaded =
        [](std::shared_ptr<InspectionReport> report) { return report; };
    const std::shared_ptr<InspectionReport> report = co_await InspectionReportSupport::onWorker(read, loaded);
    PrintJob job;
    job.pageSize = QPageSize(QPageSize::Letter);
    job.draw = [report](QPagedPaintDevice& device) {
        PdfFlow flow(QPageSize(QPageSize::Letter),
                     QMarginsF(PageMarginLeft, PageMarginTop, PageMarginRight, PageMarginBottom));
        compose(*report, flow);
        flow.draw(device);
    };
    co_return job;
}
