/*
 * Turns one service request into a Letter-size PDF with letterhead, footer, title, tags and boxed
 * sections. The asynchronous entry loads the property settings and the strings, then gives copies
 * of them to a worker that does the rendering. Rendering first cuts the body into slices measured
 * on a throwaway writer, then assigns each slice a page and a height, and only then draws. Because
 * positions are fixed before drawing, both passes must use the same width, fonts and resolution.
 * The slices must also stay alive and unchanged until the PDF is written.
 */
#include "core/work_orders/work_order_pdf_service.h"

#include "core/work_orders/service_request_catalog.h"

#include "core/directory/property_settings_service.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/work_orders/work_order_presentation.h"
#include "platform/run_on_worker.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// Filled by position, so the colours must stay in the order of the palette's fields.
const WorkOrderPalette DocumentPalette{PdfPalette::Green, PdfPalette::Blue,      PdfPalette::Orange,
                                       PdfPalette::Red,   PdfPalette::BrightRed, PdfPalette::Purple,
                                       PdfPalette::Orange};

// Points. Letter is 612 by 792, which leaves 532 across and 720 down before the letterhead and
// footer take their share.
constexpr double MarginLeft = 40;
constexpr double MarginTop = 34;
constexpr double MarginRight = 40;
constexpr double MarginBottom = 38;
constexpr int Resolution = 1200;

constexpr double LogoSize = 52;
constexpr double RuleGapBelow = 14;

// Padding inside a section's box, in points. Of the 532 across, 512 remain inside it, and the
// label column leaves 430 for values.
constexpr double SectionAcross = 10;
constexpr double SectionDown = 8;
constexpr double SectionBelow = 2;
constexpr double LabelColumn = 82;
constexpr double RowBelow = 4;
constexpr double TagAcross = 8;
constexpr double TagDown = 5;
constexpr double TagGap = 6;

// Stands in for an empty company name in the letterhead, the footer and the document's author.
const QString Brand = QStringLiteral("Vantorel");
// Compared with the stored location type, so it must keep the stored spelling; the text shown
// comes from the strings instead.
const QString CommonArea = QStringLiteral("Common Area");

// The letterhead's texts after their fallbacks.
struct Letterhead {
    QString company;
    QString building;
    QString address; // "" when blank: no line
    QString contact; // "" when none: no line
    QString number;
    QString caption;
    std::optional<QImage> logo;
};

// ---- Letterhead and footer -------------------------------------------------------------

PdfLetterhead letterheadOf(const Letterhead& head)
{
    PdfLetterhead l;
    l.logo.size = LogoSize;
    l.logo.inset = 4;
    l.logo.radius = 7;
    l.logo.frameFill = PdfPalette::White;
    l.logo.frameBorder = PdfPalette::Rule;
    l.logo.initialsColour = PdfPalette::Navy;
    l.logo.initialsPoints = 11;
    l.picture = head.logo;
    l.logoGap = 12;
    l.column = {
        {head.company, 17, true, PdfPalette::Navy},
        {head.building, 11, true, PdfPalette::Blue, 2},
    };
    // Appended one by one, so without an address the contact line moves up under the building name
    // and leaves no blank line.
    if (!head.address.isEmpty())
        l.column.append({head.address, 8.5, false, PdfPalette::Grey});
    if (!head.contact.isEmpty())
        l.column.append({head.contact, 8, false, PdfPalette::Grey});
    // Between the texts and the badge, so a long name never runs into it.
    l.titleGap = 10;
    l.title.lines = {
        {head.caption, 7.5, true, PdfPalette::Blue, 0, 1},
        {head.number, 10, true, PdfPalette::Navy, 2, 1},
    };
    l.title.fill = PdfPalette::BlueTint;
    l.title.radius = 5;
    l.title.insetAcross = 9;
    l.title.insetDown = 6;
    l.title.maxShare = 1.0 / 3;
    l.ruleGap = 12;
    l.ruleWidth = 2;
    return l;
}

PdfPageFooter pageFooter(const QString& company, const AppStrings& s)
{
    PdfPageFooter footer;
    // Keeps the body off the band when a page is full.
    footer.spaceAbove = 10;
    footer.bandText = s.pdfGeneratedByBrand();
    footer.left = company;
    footer.strings = s;
    return footer;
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

// Points into the builder's list of slices, so that list must neither change nor go away while a
// page is in use. The y is measured from the top of the page's body.
struct Placed {
    const Slice* slice;
    double y;
};
// The border of a section's part on one page, measured like a slice's y. A section that runs over
// a page break has one box on each page.
struct Box {
    double top;
    double bottom;
};
struct Page {
    std::vector<Placed> slices;
    std::vector<Box> boxes;
};

// Places the slices from top to bottom, starting a new page when the next one does not fit. There
// is at least one page, even for an empty list. Gaps only move the position and are never stored
// in a page.
std::vector<Page> paginate(const std::vector<Slice>& slices, double available)
{
    std::vector<Page> pages(1);
    double y = 0;
    // The group whose box is open, or -1 for none, the same value that slices outside a section
    // carry.
    int open = -1;
    double boxTop = 0;
    // Adds the bottom padding, records the box on the current page and leaves a small space below
    // it. It must run before a new page is added, because it writes to the last page.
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
            // A gap never starts a page itself. It may push the position past the end, and the
            // next painted slice then goes to a new page.
            y += s.height;
            continue;
        }
        // Two sections that follow each other directly differ in group, so the first box closes
        // before the second opens.
        if (s.group != open)
            closeBox();
        // Any row may turn out to be the last on its page, so each one reserves room to close its
        // box: 8 + 2 = 10 points inside an open box, or 8 + 8 + 2 = 18 when the slice also opens
        // it.
        const double boxPadding =
            s.group >= 0 ? (open < 0 ? SectionDown : 0) + SectionDown + SectionBelow : 0;
        const double needed = boxPadding + s.height + s.keepWithNext;
        // With 520 points available, a 12-point row at y 500 in an open box needs 22 and would
        // reach 522, so it moves on. The old box ends at 508, and the row stands at y 8 in a new
        // one. The tiny tolerance keeps rounding from breaking a page that is exactly full. An
        // empty page takes a slice of any height, so an oversized one does not leave a blank page
        // before it.
        if (y + needed > available + 1e-6 && !pages.back().slices.empty()) {
            // Saved first, because closeBox() resets the open group.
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
        // The first slice of a section opens its box, with the border at the current position and
        // the slice below the top padding.
        if (s.group >= 0 && open < 0) {
            open = s.group;
            boxTop = y;
            y += SectionDown;
        }
        pages.back().slices.push_back({&s, y});
        y += s.height;
    }
    // No slice follows the last section to close its box, so it is closed here; otherwise it would
    // have no border.
    closeBox();
    return pages;
}

// Collects the body as slices in print order. The canvas is held by reference and serves only for
// measuring, so it must live as long as content is added. The painters capture what they need by
// value and draw on the canvas they are passed, not on this one.
class BodyBuilder {
public:
    BodyBuilder(const PdfCanvas& measure, double width) : m_c(measure), m_width(width) {}

    // The empty painter is what marks a gap for paginate(), which also closes an open box there.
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
    // Each tag: its text, the stored value its background follows, its colour.
    void tags(const QList<std::tuple<QString, QString, QColor>>& tags)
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
        for (const auto& [text, stored, colour] : tags) {
            // A tag is as wide as its text, up to the full 532 points less 16 of padding; longer
            // text wraps within 516. The extra 0.5 in the wrap width keeps text measured at
            // exactly its own width from wrapping through rounding.
            const double inner = std::min(m_c.textWidth(text, font), m_width - 2 * TagAcross);
            Tag tag{m_c.wrap(text, font, inner + 0.5), colour,
                    WorkOrderPdfService::tagBackground(stored, colour), inner + 2 * TagAcross, 0};
            tag.height = tag.lines.size() * lh + 2 * TagDown;
            // With 400 points used, a tag 130 wide would end at 400 + 6 + 130 = 536, past 532, so
            // it starts a new row. The first tag of a row is accepted without this test.
            if (x > 0 && x + TagGap + tag.width > m_width) {
                rows.emplace_back();
                x = 0;
            }
            x += (x > 0 ? TagGap : 0) + tag.width;
            rows.back().push_back(std::move(tag));
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            // The painter runs after the local rows are gone, so it captures a copy of its own
            // row.
            const std::vector<Tag> row = rows[r];
            double height = 0;
            for (const Tag& t : row)
                height = std::max(height, t.height);
            // A separate gap slice, so it disappears when the next row starts a continuation page.
            if (r > 0)
                gap(TagGap);
            // The whole row is one slice, as high as its tallest tag, so a page break never cuts
            // through a tag.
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
                                        // Must advance as the measuring loop did, or the tags
                                        // would no longer fit the width they were checked against.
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
        // A fresh number for each section, which is how paginate() tells one box from the next.
        const int group = m_groups++;
        const double inner = m_width - 2 * SectionAcross;
        const QFont titleFont = m_c.font(10, true);
        const QFont labelFont = m_c.font(8, true);
        const QFont valueFont = m_c.font(8.2);
        // Labels and values share the greater of the two line heights, so both columns move down
        // in step.
        const double lineHeight = std::max(m_c.lineHeight(labelFont), m_c.lineHeight(valueFont));
        const double titleHeight = m_c.lineHeight(titleFont) + 6;
        // An index rather than a reference, because adding rows may move the vector's contents.
        const size_t titleAt = m_slices.size();
        m_slices.push_back(
            {titleHeight,
             [title, titleFont](const PdfCanvas& c, double x, double y, double width) {
                 c.text(QRectF(x + SectionAcross, y, width - 2 * SectionAcross, c.lineHeight(titleFont)),
                        title, titleFont, PdfPalette::Blue);
             },
             group, 0});
        for (const auto& [label, rawValue] : rows) {
            // Keeps a row for missing data, so a request without a vendor, cost or completion time
            // still shows the label with a dash. Only a truly empty value is replaced, not one
            // made of spaces.
            const QString value = rawValue.isEmpty() ? QStringLiteral("-") : rawValue;
            // Wrapped 4 points narrower than the column, so a long label does not touch the value.
            const QStringList labels = m_c.wrap(label, labelFont, LabelColumn - 4);
            const QStringList values = m_c.wrap(value, valueFont, inner - LabelColumn);
            // A one-line label with a three-line value gives three slices: the label stands beside
            // the first and is blank beside the other two. Only the last adds the 4 points that
            // separate it from the next row.
            const qsizetype count = std::max(labels.size(), values.size());
            for (qsizetype i = 0; i < count; ++i) {
                const QString l = i < labels.size() ? labels[i] : QString();
                const QString v = i < values.size() ? values[i] : QString();
                const bool last = i == count - 1;
                m_slices.push_back({lineHeight + (last ? RowBelow : 0),
                                    [l, v, labelFont, valueFont, lineHeight](const PdfCanvas& c, double x,
                                                                             double y, double width) {
                                        const double left = x + SectionAcross;
                                        c.text(QRectF(left, y, LabelColumn, lineHeight), l, labelFont,
                                               PdfPalette::Grey);
                                        c.text(QRectF(left + LabelColumn, y,
                                                      width - 2 * SectionAcross - LabelColumn, lineHeight),
                                               v, valueFont, PdfPalette::Ink);
                                    },
                                    group, 0});
            }
        }
        // Ties the title to the first line of the first row, so a title is not left alone at the
        // foot of a page. Later lines may still go on to the next page.
        if (m_slices.size() > titleAt + 1)
            m_slices[titleAt].keepWithNext = m_slices[titleAt + 1].height;
    }

    // Returned by reference because pages point at these elements; add nothing more once
    // paginate() has run.
    const std::vector<Slice>& slices() const { return m_slices; }

private:
    const PdfCanvas& m_c;
    double m_width;
    std::vector<Slice> m_slices;
    int m_groups = 0;
};

// Any type other than the common area is treated as an apartment. A blank area or apartment number
// gets a fallback text, so the tag does not end in nothing.
QString locationTag(const WorkOrder& w, const AppStrings& s)
{
    const QString commonArea = s.srCommonAreaLabel();
    if (w.requestLocationType == CommonArea)
        return w.commonArea.isEmpty()
                   ? commonArea
                   : commonArea + QStringLiteral(" | ") + ServiceRequestCatalog::shown(w.commonArea, s);
    return s.apartmentNumbered().arg(w.apartmentNumber.isEmpty() ? s.srNotAssigned() : w.apartmentNumber);
}

QString locationRow(const WorkOrder& w, const AppStrings& s)
{
    if (w.requestLocationType == CommonArea)
        return s.srCommonAreaLabel() + QStringLiteral(" | ") + ServiceRequestCatalog::shown(w.commonArea, s);
    return s.apartmentNumbered().arg(w.apartmentNumber);
}

// The order of the calls here is the order on paper. Shown texts go through the catalog or the
// strings, while colours and conditions use the stored values.
void composeBody(BodyBuilder& body, const WorkOrder& w, const AppStrings& s)
{
    body.lines(w.title.isEmpty()
                   ? s.srUntitled()
                   : ServiceRequestCatalog::shownTitle(w.title, w.requestCategory, w.requestType, s),
               19, true, PdfPalette::Ink);
    body.gap(6);
    // The middle item is the stored value, not the label, because tagBackground() compares it with
    // the stored English words and a translated label would not match. The location has no such
    // value, so its background follows its blue.
    body.tags(
        {{locationTag(w, s), QString(), PdfPalette::Blue},
         {workOrderValueLabel(w.priority, s), w.priority, WorkOrderPdfService::priorityColor(w.priority)},
         {workOrderValueLabel(w.status, s), w.status, WorkOrderPdfService::statusColor(w.status)}});
    body.gap(14);
    // For other location types the section is left out altogether, even if the request carries
    // resident details.
    if (w.requestLocationType == QLatin1String("Apartment")) {
        body.section(
            s.srResidentField(),
            {{s.pdfName(), w.residentName}, {s.phone(), w.residentPhone}, {s.email(), w.residentEmail}});
    }
    body.gap(10);
    // Both times are converted to local, the way they are printed; the duration is the difference
    // between the two instants, so the zone does not affect it.
    const QDateTime submitted = w.createdAt.toLocalTime();
    const std::optional<QDateTime> completed =
        w.completedAt ? std::optional<QDateTime>(w.completedAt->toLocalTime()) : std::nullopt;
    // Fields without a value are passed as empty text, which section() prints as a dash: a cost of
    // 0 or less, and both the completion time and the duration while the request is not completed.
    // A cost of 12.5 prints as "$12.50".
    body.section(
        s.srDetailsCard(),
        {{s.incidentLocationLabel(), locationRow(w, s)},
         {s.ownRequestCategory(), ServiceRequestCatalog::shown(w.requestCategory, s)},
         {s.srTypeCard(), ServiceRequestCatalog::shown(w.requestType, s)},
         {s.descriptionLabel(), w.description},
         {s.srAssignedTo(), ServiceRequestCatalog::shown(w.assignedTo, s)},
         {s.srVendor(), w.vendor},
         {s.srDetailCost(), w.cost > 0 ? QStringLiteral("$") + QString::number(w.cost, 'f', 2) : QString()},
         {s.srDetailSubmitted(), WorkOrderPdfService::dateTimeText(submitted)},
         {s.srStatusCompleted(), completed ? WorkOrderPdfService::dateTimeText(*completed) : QString()},
         {s.srDetailTimeToComplete(),
          completed ? WorkOrderPdfService::durationText(submitted.secsTo(*completed)) : QString()}});
}

} // namespace

// Used for both the letterhead badge and the document title, so the two agree when a request has
// no number.
QString WorkOrderPdfService::numberText(const WorkOrder& order)
{
    return order.requestNumber.isEmpty() ? order.id : order.requestNumber;
}

// Blank parts leave no separator behind: with only a phone and a website the line has one "|"
// between them. With none it is empty, and the letterhead then drops the line.
QString WorkOrderPdfService::contactLine(const PropertySettings& settings)
{
    QStringList parts;
    for (const QString& part : {settings.phone, settings.email, settings.website}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(QStringLiteral("  |  "));
}

// Month, day and year without padding, then a 24-hour time padded to two digits, such as "3/5/2024
// 09:07". The form is fixed and does not follow the system's locale.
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

// The status words are tested before the colours. This matters for "Completed": its green has no
// colour test of its own, so without the word it would end at the orange tint. Orange itself, and
// any colour not listed, also takes that last return.
QColor WorkOrderPdfService::tagBackground(const QString& text, const QColor& colour)
{
    const QRgb rgb = colour.rgb();
    if (text == QLatin1String("Completed"))
        return PdfPalette::GreenTint;
    if (text == QLatin1String("In Progress"))
        return PdfPalette::BlueTint;
    if (text == QLatin1String("Open"))
        return PdfPalette::OrangeTint;
    if (rgb == PdfPalette::Blue.rgb())
        return PdfPalette::BlueTint;
    if (rgb == PdfPalette::BrightRed.rgb() || rgb == PdfPalette::Red.rgb())
        return PdfPalette::RedTint;
    if (rgb == PdfPalette::Purple.rgb())
        return PdfPalette::PurpleTint;
    return PdfPalette::OrangeTint;
}

// Gives no image when the text cannot be decoded, and the document is then made without the
// picture.
std::optional<QImage> WorkOrderPdfService::logo(const QString& base64)
{
    std::optional<QImage> image = PdfImages::decodeBase64(base64);
    if (!image)
        return std::nullopt;
    // Resized to the pixels the 52-point frame calls for, so a large upload does not go into the
    // PDF at full size. The scaling keeps the proportions.
    const QSize printed = PdfImages::printedPixels(image->size(), QSizeF(LogoSize, LogoSize));
    if (printed != image->size())
        *image = image->scaled(printed, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// Works only from its arguments, with no settings or strings looked up on the way, which lets
// buildPdf() run it on a worker.
QByteArray WorkOrderPdfService::render(const WorkOrder& order, const PropertySettings& settings,
                                       const AppStrings& strings)
{
    Letterhead head;
    head.company = settings.companyName.isEmpty() ? Brand : settings.companyName;
    head.building =
        settings.buildingName.isEmpty() ? strings.srDetailBuildingFallback() : settings.buildingName;
    head.caption = strings.portalServiceRequestButton();
    // A blank address becomes truly empty, because letterheadOf() tests only for empty text.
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
    // Its content is never read; it exists because the writer needs somewhere to write. Declared
    // before the writer and the canvas, it is destroyed after them.
    QBuffer scratchBuffer(&scratch);
    scratchBuffer.open(QIODevice::WriteOnly);
    QPdfWriter measureDevice(&scratchBuffer);
    // Set before the canvas is made, and the same value is given to toPdf() below. A difference
    // could change the text widths and so the line breaks already chosen.
    measureDevice.setResolution(Resolution);
    measureDevice.setPageSize(pageSize);
    const PdfCanvas measure(&measureDevice);

    const PdfLetterhead letterhead = letterheadOf(head);
    const PdfPageFooter footer = pageFooter(head.company, strings);
    // 720 points less the letterhead, the gap under its rule and the footer. The gap must be the
    // one passed to install() below, or the planned pages would not match the space the flow
    // really has.
    const double available = page.height() - MarginTop - MarginBottom - letterhead.height(measure, width) -
                             RuleGapBelow - footer.height(measure);

    // Shared so that the drawing blocks can keep it alive: the pages hold plain pointers into its
    // slices.
    auto body = std::make_shared<BodyBuilder>(measure, width);
    composeBody(*body, order, strings);
    const std::vector<Page> pages = paginate(body->slices(), available);

    PdfFlow flow(pageSize, margins);
    letterhead.install(flow, RuleGapBelow);
    footer.install(flow);
    for (const Page& p : pages) {
        flow.beginRun();
        // The lowest edge reached by any slice or box. Boxes count too, because a border ends 8
        // points below its last row.
        double height = 0;
        for (const Placed& placed : p.slices)
            height = std::max(height, placed.y + placed.slice->height);
        for (const Box& box : p.boxes)
            height = std::max(height, box.bottom);
        // Each planned page goes in as a single block of exactly the planned height. The captured
        // builder is not decoration: it owns the slices behind the pointers in the page.
        flow.block([height](const PdfCanvas&, double) { return height; },
                   [p, body](const PdfCanvas& c, const QRectF& rect) {
                       for (const Box& box : p.boxes)
                           c.box(
                               QRectF(rect.left(), rect.top() + box.top, rect.width(), box.bottom - box.top),
                               {}, 5, PdfPalette::Rule, 1);
                       // The painter can be called without a test, because paginate() stores no
                       // gaps.
                       for (const Placed& placed : p.slices)
                           placed.slice->paint(c, rect.left(), rect.top() + placed.y, rect.width());
                   });
    }

    PdfFlow::Metadata metadata;
    metadata.title = strings.pdfServiceRequestTitle().arg(head.number);
    metadata.author = head.company;
    metadata.subject = Subject;
    return flow.toPdf(metadata, Resolution);
}

// The request is taken by value because the coroutine is suspended while the settings load, and a
// reference might not outlive that.
QCoro::Task<QByteArray> WorkOrderPdfService::buildPdf(WorkOrder order)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // In place before the worker draws with it: the application registered it at start-up.
    PdfFonts::ensureLoaded();
    const AppStrings strings = stringsOf();
    // Captures copies of everything render() needs, so the worker shares none of this coroutine's
    // variables.
    std::function<QByteArray()> work = [order, settings, strings] {
        return render(order, settings, strings);
    };
    co_return co_await runOnWorker<QByteArray>(std::move(work));
}
