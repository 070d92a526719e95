#include "core/work_orders/work_order_pdf_service.h"

#include "core/directory/property_settings_service.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_worker.h"
#include "core/work_orders/work_order_presentation.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QColor Navy(0x0D, 0x47, 0xA1);
const QColor Blue(0x19, 0x76, 0xD2);
const QColor BadgeFill(0xE3, 0xF2, 0xFD);
const QColor Grey(0x61, 0x61, 0x61);
const QColor FooterGrey(0x75, 0x75, 0x75);
const QColor Ink(0x21, 0x21, 0x21);
const QColor Line(0xE0, 0xE0, 0xE0);
const QColor BandFill(0xF5, 0xF5, 0xF5);
const QColor Red(0xD3, 0x2F, 0x2F);
const QColor BrightRed(0xF4, 0x43, 0x36);
const QColor Purple(0x7B, 0x1F, 0xA2);
const QColor Orange(0xF5, 0x7C, 0x00);
const QColor Green(0x38, 0x8E, 0x3C);
const WorkOrderPalette DocumentPalette{Green, Blue, Orange, Red, BrightRed, Purple, Orange};

constexpr double MarginLeft = 40;
constexpr double MarginTop = 34;
constexpr double MarginRight = 40;
constexpr double MarginBottom = 38;
constexpr int Resolution = 1200;

constexpr double LogoSize = 52;
constexpr double LogoInset = 4;
constexpr double LetterheadGap = 12;
constexpr double RuleGapAbove = 12;
constexpr double RuleHeight = 2;
constexpr double RuleGapBelow = 14;
constexpr double BadgeAcross = 9;
constexpr double BadgeDown = 6;
// Between the letterhead's texts and the badge, so a long name never runs into it.
constexpr double TextBadgeGap = 10;

constexpr double SectionAcross = 10;
constexpr double SectionDown = 8;
constexpr double SectionBelow = 2;
constexpr double LabelColumn = 82;
constexpr double RowBelow = 4;
constexpr double TagAcross = 8;
constexpr double TagDown = 5;
constexpr double TagGap = 6;

constexpr double BandInset = 9;
constexpr double BandGapBelow = 4;
// Keeps the body off the band when a page is full.
constexpr double BandGapAbove = 10;

const QString Brand = QStringLiteral("Vantorel");
const QString CommonArea = QStringLiteral("Common Area");

struct Letterhead {
    QString company;
    QString building;
    QString address; // "" when blank: no line
    QString contact; // "" when none: no line
    QString number;
    std::optional<QImage> logo;
};

// ---- Letterhead and footer -------------------------------------------------------------

struct LetterheadLayout {
    double badgeWidth = 0;
    double badgeHeight = 0;
    double textWidth = 0;
    QStringList company, building, address, contact;
    double rowHeight = 0;
};

LetterheadLayout layoutLetterhead(const PdfCanvas& c, const Letterhead& head, double width)
{
    LetterheadLayout l;
    const QFont badgeLabel = c.font(7.5, true);
    const QFont badgeNumber = c.font(10, true);
    const double badgeText = std::max(c.textWidth(QStringLiteral("SERVICE REQUEST"), badgeLabel),
                                      c.textWidth(head.number, badgeNumber));
    l.badgeWidth = std::min(badgeText + 2 * BadgeAcross, width / 3);
    l.badgeHeight = BadgeDown + c.lineHeight(badgeLabel) + 2 + c.lineHeight(badgeNumber) + BadgeDown;
    l.textWidth = std::max(40.0, width - LogoSize - LetterheadGap - l.badgeWidth - TextBadgeGap);
    l.company = c.wrap(head.company, c.font(17, true), l.textWidth);
    l.building = c.wrap(head.building, c.font(11, true), l.textWidth);
    if (!head.address.isEmpty())
        l.address = c.wrap(head.address, c.font(8.5), l.textWidth);
    if (!head.contact.isEmpty())
        l.contact = c.wrap(head.contact, c.font(8), l.textWidth);
    const double text = l.company.size() * c.lineHeight(c.font(17, true)) + 2 +
                        l.building.size() * c.lineHeight(c.font(11, true)) +
                        l.address.size() * c.lineHeight(c.font(8.5)) +
                        l.contact.size() * c.lineHeight(c.font(8));
    l.rowHeight = std::max({LogoSize, text, l.badgeHeight});
    return l;
}

void paintLetterhead(const PdfCanvas& c, const QRectF& rect, const Letterhead& head)
{
    const LetterheadLayout l = layoutLetterhead(c, head, rect.width());
    const QRectF logoBox(rect.left(), rect.top(), LogoSize, LogoSize);
    c.box(logoBox, Qt::white, 7, Line, 1);
    if (head.logo)
        c.image(logoBox.adjusted(LogoInset, LogoInset, -LogoInset, -LogoInset), *head.logo);
    else
        c.text(logoBox, QStringLiteral("VTL"), c.font(11, true), Navy, Qt::AlignCenter);

    const double x = logoBox.right() + LetterheadGap;
    double y = rect.top();
    auto lines = [&](const QStringList& text, const QFont& font, const QColor& colour) {
        const double h = c.lineHeight(font);
        for (const QString& line : text) {
            c.text(QRectF(x, y, l.textWidth, h), line, font, colour);
            y += h;
        }
    };
    lines(l.company, c.font(17, true), Navy);
    y += 2;
    lines(l.building, c.font(11, true), Blue);
    lines(l.address, c.font(8.5), Grey);
    lines(l.contact, c.font(8), Grey);

    const QRectF badge(rect.right() - l.badgeWidth, rect.top(), l.badgeWidth, l.badgeHeight);
    c.box(badge, BadgeFill, 5);
    const QRectF inner = badge.adjusted(BadgeAcross, BadgeDown, -BadgeAcross, -BadgeDown);
    const QFont label = c.font(7.5, true);
    c.text(QRectF(inner.left(), inner.top(), inner.width(), c.lineHeight(label)),
           QStringLiteral("SERVICE REQUEST"), label, Blue, Qt::AlignRight | Qt::AlignTop);
    const double numberTop = inner.top() + c.lineHeight(label) + 2;
    c.text(QRectF(inner.left(), numberTop, inner.width(), c.lineHeight(c.font(10, true))), head.number,
           c.font(10, true), Navy, Qt::AlignRight | Qt::AlignTop);

    const double ruleTop = rect.top() + l.rowHeight + RuleGapAbove;
    c.box(QRectF(rect.left(), ruleTop, rect.width(), RuleHeight), Blue);
}

double bandHeight(const PdfCanvas& c)
{
    return BandInset + c.lineHeight(c.font(7.5)) + BandInset;
}

double footerHeight(const PdfCanvas& c)
{
    return BandGapAbove + bandHeight(c) + BandGapBelow + c.lineHeight(c.font(7));
}

void paintFooter(const PdfCanvas& c, const QRectF& rect, int page, const QString& company)
{
    const QRectF band(rect.left(), rect.top() + BandGapAbove, rect.width(), bandHeight(c));
    c.box(band, BandFill, 5);
    c.text(band.adjusted(BandInset, BandInset, -BandInset, -BandInset),
           QStringLiteral("Generated by Vantorel"), c.font(7.5), Grey);
    const double lineTop = band.bottom() + BandGapBelow;
    const QRectF row(rect.left(), lineTop, rect.width(), c.lineHeight(c.font(7)));
    c.text(row, company, c.font(7), FooterGrey);
    c.text(row, QStringLiteral("Page %1").arg(page), c.font(7), FooterGrey, Qt::AlignRight | Qt::AlignTop);
}

// ---- Body ------------------------------------------------------------------------------

// One slice of the body: kept whole on a page. Slices of a section (group >= 0) sit inside that
// section's bordered box, which closes at a page break and opens again on the next page.
struct Slice {
    double height = 0;
    std::function<void(const PdfCanvas&, double x, double y, double width)> paint; // none: a gap
    int group = -1;
    // Height of the slice that must stand on the same page (a section title and its first row).
    double keepWithNext = 0;
};

struct Placed {
    const Slice* slice;
    double y;
};
struct Box {
    double top;
    double bottom;
};
struct Page {
    std::vector<Placed> slices;
    std::vector<Box> boxes;
};

std::vector<Page> paginate(const std::vector<Slice>& slices, double available)
{
    std::vector<Page> pages(1);
    double y = 0;
    int open = -1;
    double boxTop = 0;
    auto closeBox = [&] {
        if (open < 0)
            return;
        y += SectionDown;
        pages.back().boxes.push_back({boxTop, y});
        y += SectionBelow;
        open = -1;
    };
    for (const Slice& s : slices) {
        if (!s.paint) {
            closeBox();
            // A gap at the head of a continuation page is dropped.
            if (pages.size() > 1 && pages.back().slices.empty())
                continue;
            y += s.height;
            continue;
        }
        if (s.group != open)
            closeBox();
        const double boxPadding =
            s.group >= 0 ? (open < 0 ? SectionDown : 0) + SectionDown + SectionBelow : 0;
        const double needed = boxPadding + s.height + s.keepWithNext;
        if (y + needed > available + 1e-6 && !pages.back().slices.empty()) {
            const int group = open;
            closeBox();
            pages.emplace_back();
            y = 0;
            if (group >= 0 && s.group == group) {
                open = group;
                boxTop = y;
                y += SectionDown;
            }
        }
        if (s.group >= 0 && open < 0) {
            open = s.group;
            boxTop = y;
            y += SectionDown;
        }
        pages.back().slices.push_back({&s, y});
        y += s.height;
    }
    closeBox();
    return pages;
}

class BodyBuilder {
public:
    BodyBuilder(const PdfCanvas& measure, double width) : m_c(measure), m_width(width) {}

    void gap(double points) { m_slices.push_back({points, {}, -1, 0}); }

    // Wrapped lines of one face, each a slice.
    void lines(const QString& text, double points, bool bold, const QColor& colour)
    {
        const QFont font = m_c.font(points, bold);
        const double h = m_c.lineHeight(font);
        for (const QString& line : m_c.wrap(text, font, m_width)) {
            m_slices.push_back(
                {h,
                 [line, font, colour, h](const PdfCanvas& c, double x, double y, double width) {
                     c.text(QRectF(x, y, width, h), line, font, colour);
                 },
                 -1, 0});
        }
    }

    // Tags in a row, gaps of 6 between them, going on to another line when the row is full.
    void tags(const QList<std::pair<QString, QColor>>& tags)
    {
        struct Tag {
            QStringList lines;
            QColor colour;
            QColor fill;
            double width;
            double height;
        };
        const QFont font = m_c.font(7.5, true);
        const double lh = m_c.lineHeight(font);
        std::vector<std::vector<Tag>> rows(1);
        double x = 0;
        for (const auto& [text, colour] : tags) {
            const double inner = std::min(m_c.textWidth(text, font), m_width - 2 * TagAcross);
            Tag tag{m_c.wrap(text, font, inner + 0.5), colour,
                    WorkOrderPdfService::tagBackground(text, colour), inner + 2 * TagAcross, 0};
            tag.height = tag.lines.size() * lh + 2 * TagDown;
            if (x > 0 && x + TagGap + tag.width > m_width) {
                rows.emplace_back();
                x = 0;
            }
            x += (x > 0 ? TagGap : 0) + tag.width;
            rows.back().push_back(std::move(tag));
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::vector<Tag> row = rows[r];
            double height = 0;
            for (const Tag& t : row)
                height = std::max(height, t.height);
            if (r > 0)
                gap(TagGap);
            m_slices.push_back({height,
                                [row, font, lh, height](const PdfCanvas& c, double x, double y, double) {
                                    for (const Tag& t : row) {
                                        // Centred on the row's middle.
                                        const double top = y + (height - t.height) / 2;
                                        c.box(QRectF(x, top, t.width, t.height), t.fill, 8);
                                        double ly = top + TagDown;
                                        for (const QString& line : t.lines) {
                                            c.text(QRectF(x + TagAcross, ly, t.width - 2 * TagAcross, lh),
                                                   line, font, t.colour);
                                            ly += lh;
                                        }
                                        x += t.width + TagGap;
                                    }
                                },
                                -1, 0});
        }
    }

    // A titled, bordered box of label and value rows. Each line of a row is a slice, so a long
    // value goes on to the next page between its lines.
    void section(const QString& title, const QList<std::pair<QString, QString>>& rows)
    {
        const int group = m_groups++;
        const double inner = m_width - 2 * SectionAcross;
        const QFont titleFont = m_c.font(10, true);
        const QFont labelFont = m_c.font(8, true);
        const QFont valueFont = m_c.font(8.2);
        const double lineHeight = std::max(m_c.lineHeight(labelFont), m_c.lineHeight(valueFont));
        const double titleHeight = m_c.lineHeight(titleFont) + 6;
        const size_t titleAt = m_slices.size();
        m_slices.push_back(
            {titleHeight,
             [title, titleFont](const PdfCanvas& c, double x, double y, double width) {
                 c.text(QRectF(x + SectionAcross, y, width - 2 * SectionAcross, c.lineHeight(titleFont)),
                        title, titleFont, Blue);
             },
             group, 0});
        for (const auto& [label, rawValue] : rows) {
            const QString value = rawValue.isEmpty() ? QStringLiteral("-") : rawValue;
            const QStringList labels = m_c.wrap(label, labelFont, LabelColumn - 4);
            const QStringList values = m_c.wrap(value, valueFont, inner - LabelColumn);
            const qsizetype count = std::max(labels.size(), values.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QString l = i < labels.size() ? labels[i] : QString();
                const QString v = i < values.size() ? values[i] : QString();
                const bool last = i == count - 1;
                m_slices.push_back({lineHeight + (last ? RowBelow : 0),
                                    [l, v, labelFont, valueFont, lineHeight](const PdfCanvas& c, double x,
                                                                             double y, double width) {
                                        const double left = x + SectionAcross;
                                        c.text(QRectF(left, y, LabelColumn, lineHeight), l, labelFont, Grey);
                                        c.text(QRectF(left + LabelColumn, y,
                                                      width - 2 * SectionAcross - LabelColumn, lineHeight),
                                               v, valueFont, Ink);
                                    },
                                    group, 0});
            }
        }
        if (m_slices.size() > titleAt + 1)
            m_slices[titleAt].keepWithNext = m_slices[titleAt + 1].height;
    }

    const std::vector<Slice>& slices() const { return m_slices; }

private:
    const PdfCanvas& m_c;
    double m_width;
    std::vector<Slice> m_slices;
    int m_groups = 0;
};

QString locationTag(const WorkOrder& w)
{
    if (w.requestLocationType == CommonArea)
        return w.commonArea.isEmpty() ? CommonArea : CommonArea + QStringLiteral(" | ") + w.commonArea;
    return QStringLiteral("Apartment ") +
           (w.apartmentNumber.isEmpty() ? QStringLiteral("Not assigned") : w.apartmentNumber);
}

QString locationRow(const WorkOrder& w)
{
    if (w.requestLocationType == CommonArea)
        return CommonArea + QStringLiteral(" | ") + w.commonArea;
    return QStringLiteral("Apartment ") + w.apartmentNumber;
}

void composeBody(BodyBuilder& body, const WorkOrder& w)
{
    body.lines(w.title.isEmpty() ? QStringLiteral("Untitled Service Request") : w.title, 19, true, Ink);
    body.gap(6);
    body.tags({{locationTag(w), Blue},
               {w.priority, WorkOrderPdfService::priorityColor(w.priority)},
               {w.status, WorkOrderPdfService::statusColor(w.status)}});
    body.gap(14);
    if (w.requestLocationType == QLatin1String("Apartment")) {
        body.section(QStringLiteral("Resident / Requester"), {{QStringLiteral("Name"), w.residentName},
                                                              {QStringLiteral("Phone"), w.residentPhone},
                                                              {QStringLiteral("Email"), w.residentEmail}});
    }
    body.gap(10);
    const QDateTime submitted = w.createdAt.toLocalTime();
    const std::optional<QDateTime> completed =
        w.completedAt ? std::optional<QDateTime>(w.completedAt->toLocalTime()) : std::nullopt;
    body.section(
        QStringLiteral("Request Details"),
        {{QStringLiteral("Location"), locationRow(w)},
         {QStringLiteral("Category"), w.requestCategory},
         {QStringLiteral("Request Type"), w.requestType},
         {QStringLiteral("Description"), w.description},
         {QStringLiteral("Assigned To"), w.assignedTo},
         {QStringLiteral("Vendor"), w.vendor},
         {QStringLiteral("Cost"),
          w.cost > 0 ? QStringLiteral("$") + QString::number(w.cost, 'f', 2) : QString()},
         {QStringLiteral("Submitted"), WorkOrderPdfService::dateTimeText(submitted)},
         {QStringLiteral("Completed"), completed ? WorkOrderPdfService::dateTimeText(*completed) : QString()},
         {QStringLiteral("Time to Complete"),
          completed ? WorkOrderPdfService::durationText(submitted.secsTo(*completed)) : QString()}});
}

} // namespace

QString WorkOrderPdfService::numberText(const WorkOrder& order)
{
    return order.requestNumber.isEmpty() ? order.id : order.requestNumber;
}

QString WorkOrderPdfService::contactLine(const PropertySettings& settings)
{
    QStringList parts;
    for (const QString& part : {settings.phone, settings.email, settings.website}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(QStringLiteral("  |  "));
}

QString WorkOrderPdfService::dateTimeText(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.date().year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString WorkOrderPdfService::durationText(qint64 seconds)
{
    return workOrderDurationText(seconds);
}

QColor WorkOrderPdfService::priorityColor(const QString& priority)
{
    return DocumentPalette.priorityColor(priority);
}

QColor WorkOrderPdfService::statusColor(const QString& status)
{
    return DocumentPalette.statusColor(status);
}

QColor WorkOrderPdfService::tagBackground(const QString& text, const QColor& colour)
{
    const QRgb rgb = colour.rgb();
    if (text == QLatin1String("Completed"))
        return {0xE8, 0xF5, 0xE9};
    if (text == QLatin1String("In Progress"))
        return {0xE3, 0xF2, 0xFD};
    if (text == QLatin1String("Open"))
        return {0xFF, 0xF3, 0xE0};
    if (rgb == Blue.rgb())
        return {0xE3, 0xF2, 0xFD};
    if (rgb == BrightRed.rgb() || rgb == Red.rgb())
        return {0xFF, 0xEB, 0xEE};
    if (rgb == Purple.rgb())
        return {0xF3, 0xE5, 0xF5};
    return {0xFF, 0xF3, 0xE0};
}

std::optional<QImage> WorkOrderPdfService::logo(const QString& base64)
{
    std::optional<QImage> image = PdfImages::decodeBase64(base64);
    if (!image)
        return std::nullopt;
    const QSize printed = PdfImages::printedPixels(image->size(), QSizeF(LogoSize, LogoSize));
    if (printed != image->size())
        *image = image->scaled(printed, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QByteArray WorkOrderPdfService::render(const WorkOrder& order, const PropertySettings& settings)
{
    Letterhead head;
    head.company = settings.companyName.isEmpty() ? Brand : settings.companyName;
    head.building = settings.buildingName.isEmpty() ? DefaultBuildingName : settings.buildingName;
    head.address = settings.address.trimmed().isEmpty() ? QString() : settings.address;
    head.contact = contactLine(settings);
    head.number = numberText(order);
    head.logo = logo(settings.logoBase64);

    const QPageSize pageSize(QPageSize::Letter);
    const QMarginsF margins(MarginLeft, MarginTop, MarginRight, MarginBottom);
    const QSizeF page = pageSize.size(QPageSize::Point);
    const double width = page.width() - MarginLeft - MarginRight;

    // Measured on a writer like the one that draws, so the page breaks are where the drawing
    // puts them.
    QByteArray scratch;
    QBuffer scratchBuffer(&scratch);
    scratchBuffer.open(QIODevice::WriteOnly);
    QPdfWriter measureDevice(&scratchBuffer);
    measureDevice.setResolution(Resolution);
    measureDevice.setPageSize(pageSize);
    const PdfCanvas measure(&measureDevice);

    const double headerHeight = layoutLetterhead(measure, head, width).rowHeight + RuleGapAbove + RuleHeight;
    const double available =
        page.height() - MarginTop - MarginBottom - headerHeight - RuleGapBelow - footerHeight(measure);

    auto body = std::make_shared<BodyBuilder>(measure, width);
    composeBody(*body, order);
    const std::vector<Page> pages = paginate(body->slices(), available);

    PdfFlow flow(pageSize, margins);
    flow.setHeader(
        [head](const PdfCanvas& c, double w) {
            return layoutLetterhead(c, head, w).rowHeight + RuleGapAbove + RuleHeight;
        },
        [head](const PdfCanvas& c, const QRectF& rect) { paintLetterhead(c, rect, head); }, RuleGapBelow);
    const QString company = head.company;
    flow.setFooter([](const PdfCanvas& c, double) { return footerHeight(c); },
                   [company](const PdfCanvas& c, const QRectF& rect, int pageNumber, int) {
                       paintFooter(c, rect, pageNumber, company);
                   });
    for (const Page& p : pages) {
        flow.beginRun();
        double height = 0;
        for (const Placed& placed : p.slices)
            height = std::max(height, placed.y + placed.slice->height);
        for (const Box& box : p.boxes)
            height = std::max(height, box.bottom);
        flow.block([height](const PdfCanvas&, double) { return height; },
                   [p, body](const PdfCanvas& c, const QRectF& rect) {
                       for (const Box& box : p.boxes)
                           c.box(
                               QRectF(rect.left(), rect.top() + box.top, rect.width(), box.bottom - box.top),
                               {}, 5, Line, 1);
                       for (const Placed& placed : p.slices)
                           placed.slice->paint(c, rect.left(), rect.top() + placed.y, rect.width());
                   });
    }

    PdfFlow::Metadata metadata;
    metadata.title = QStringLiteral("Service Request ") + head.number;
    metadata.author = head.company;
    metadata.subject = Subject;
    return flow.toPdf(metadata, Resolution);
}

QCoro::Task<QByteArray> WorkOrderPdfService::buildPdf(WorkOrder order)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // The face is registered here, on the GUI thread, before the worker draws with it.
    PdfFonts::ensureLoaded();
    std::function<QByteArray()> work = [order, settings] { return render(order, settings); };
    co_return co_await runDocumentWork<QByteArray>(std::move(work));
}
