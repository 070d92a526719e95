/*
 * Draws a week's staff entries as a PDF with one timeline page for each group that has staff.
 * buildPdf() loads the property settings, fixes the letterhead and hands the data to a worker,
 * where writePdf() splits the staff into groups. Each page is a block of two callbacks, one
 * measuring and one painting, which have to change together. For each day dayItems() turns entries
 * into items with minutes and lanes, boxRect() maps those to points and staffPdfBox() draws them.
 * Clips set straight on the painter are scaled by hand.
 */
#include "core/scheduling/maintenance_schedule_pdf_service.h"

#include "core/directory/property_settings_service.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/scheduling/schedule_week.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_on_worker.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

using StaffPdf = MaintenanceSchedulePdfService;

const QColor StaffPdfHeaderFill{0xEE, 0xEE, 0xEE};
const QColor StaffPdfHeaderBorder{0x9E, 0x9E, 0x9E};
const QColor StaffPdfSideLine{0xBD, 0xBD, 0xBD};

const QString StaffPdfNote =
    QStringLiteral("24-hour timeline • 30-minute scheduling is supported in the app");

QString staffPdfCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// The day of a "yyyy-MM-dd…" text. The common ISO form is read by hand: Qt's parser of a date
// format costs more than drawing a box, and a week's entries are read for every day panel.
QDate staffPdfDate(const QString& text)
{
    const QString head = text.left(10);
    // The size test in the condition below runs before any call of this, so at(i) stays within the
    // text. isDigit() also accepts digits of other scripts; the bound at 128 leaves only 0 to 9.
    const auto digit = [&](int i) { return head.at(i).isDigit() && head.at(i).unicode() < 128; };
    if (head.size() == 10 && head.at(4) == u'-' && head.at(7) == u'-' && digit(0) && digit(1) && digit(2) &&
        digit(3) && digit(5) && digit(6) && digit(8) && digit(9))
        return QDate(head.left(4).toInt(), head.mid(5, 2).toInt(), head.mid(8, 2).toInt());
    // Text that is no date gives an invalid QDate, which equals no valid day, so dayItems() leaves
    // the entry out.
    return QDate::fromString(head, QStringLiteral("yyyy-MM-dd"));
}

// The legend's swatches, in order.
QList<QPair<QString, QColor>> staffPdfLegend()
{
    return {{QStringLiteral("Regular Shift"), QColor(0xB3, 0xE5, 0xFC)},
            {QStringLiteral("Overtime"), QColor(0xBB, 0xDE, 0xFB)},
            {QStringLiteral("On Call"), QColor(0xFF, 0xEC, 0xB3)},
            {QStringLiteral("Vacation / Sick"), QColor(0xE1, 0xBE, 0xE7)}};
}

int staffPdfStart(const QVariantMap& entry)
{
    return StaffPdf::minutes(entry.value(QStringLiteral("start_time"))).value_or(0);
}

// An end that is not after the start is drawn to midnight: 22:00 to 06:00 is 1320 and 360, so the
// result is 1440. An unreadable end reads as 0 and becomes 1440 too.
int staffPdfEnd(const QVariantMap& entry)
{
    const int start = staffPdfStart(entry);
    const int end = StaffPdf::minutes(entry.value(QStringLiteral("end_time"))).value_or(0);
    return start < end ? end : 1440;
}

// The letterhead of one group's page: logo row, week line and rule; its height.
double staffPdfHeader(const PdfCanvas& c, const QRectF& area, const StaffPdf::Letterhead& head,
                      const QDate& first, const QDate& last, const QString& group, bool paint)
{
    PdfLetterhead row;
    row.logo.size = 38;
    row.logo.inset = 3;
    row.logo.radius = 5;
    row.logo.frameBorder = PdfPalette::Rule;
    row.logo.initials = PdfLetterhead::Initials;
    row.logo.initialsPoints = 8;
    row.logo.initialsColour = PdfPalette::Navy;
    row.picture = head.logo;
    row.logoGap = 8;
    row.column.append({head.company, 12, true, PdfPalette::Navy});
    row.column.append({head.building, 8, true, PdfPalette::Blue});
    if (!head.address.trimmed().isEmpty())
        row.column.append({head.address, 6.5, false, PdfPalette::MutedGrey});
    row.title.lines = {{group + QStringLiteral(" STAFF SCHEDULE"), 16, true, PdfPalette::Navy, 0, 1}};
    row.title.alignment = Qt::AlignRight;
    // The week line comes between the row and the rule, so the rule is drawn here.
    row.ruleGap = 0;
    row.ruleWidth = 0;
    row.ruleColour = Qt::transparent;
    const double rowHeight = row.height(c, area.width());
    const QFont week = c.font(8.5, true);
    const QFont generated = c.font(6.5);
    const double weekHeight = std::max(c.lineHeight(week), c.lineHeight(generated));
    // Gap 5, week line, gap 4 and a rule of 1.2: with a row of 40 and a week line of 10 this is
    // 60.2. The painting below uses the same numbers, and the page places the legend by this
    // result.
    const double height = rowHeight + 5 + weekHeight + 4 + 1.2;
    if (paint) {
        row.paint(c, QRectF(area.left(), area.top(), area.width(), rowHeight));
        const QRectF line(area.left(), area.top() + rowHeight + 5, area.width(), weekHeight);
        c.text(line,
               QStringLiteral("Week of ") + StaffPdf::dateText(first) + QStringLiteral(" – ") +
                   StaffPdf::dateText(last),
               week, PdfPalette::Navy);
        c.text(line, QStringLiteral("Generated ") + StaffPdf::dateText(head.generated), generated,
               PdfPalette::MutedGrey, Qt::AlignRight | Qt::AlignTop);
        c.box(QRectF(area.left(), line.bottom() + 4, area.width(), 1.2), PdfPalette::Blue);
    }
    return height;
}

double staffPdfLegendHeight(const PdfCanvas& c)
{
    // A swatch is 7 high, so the row is at least that, which keeps the centring offset in
    // staffPdfLegendRow() from going negative.
    return std::max(7.0, c.lineHeight(c.font(6.5)));
}

void staffPdfLegendRow(const PdfCanvas& c, const QRectF& area)
{
    const QFont font = c.font(6.5);
    const double height = staffPdfLegendHeight(c);
    double x = area.left();
    for (const auto& [label, colour] : staffPdfLegend()) {
        c.box(QRectF(x, area.top() + (height - 7) / 2, 9, 7), colour, 0, StaffPdfHeaderBorder, 1);
        x += 9 + 3;
        const double width = c.textWidth(label, font);
        c.text(QRectF(x, area.top(), width + 1, height), label, font, PdfPalette::Grey,
               Qt::AlignLeft | Qt::AlignVCenter);
        x += width + 8;
    }
    c.text(QRectF(area.left(), area.top(), area.width(), height), StaffPdfNote, font, PdfPalette::MutedGrey,
           Qt::AlignRight | Qt::AlignVCenter);
}

void staffPdfHourLines(const PdfCanvas& c, double left, double top, double width)
{
    for (int h = 0; h < 24; ++h) {
        const double y = top + (h + 1) * StaffPdf::HourHeight;
        c.line(QPointF(left, y), QPointF(left + width, y), PdfPalette::Rule, 0.35);
    }
}

void staffPdfTimeColumn(const PdfCanvas& c, double left, double top)
{
    c.text(QRectF(left, top, StaffPdf::TimeColumnWidth, StaffPdf::HeaderHeight), QStringLiteral("TIME"),
           c.font(6.5, true), PdfPalette::Grey, Qt::AlignCenter);
    const double body = top + StaffPdf::HeaderHeight;
    staffPdfHourLines(c, left, body, StaffPdf::TimeColumnWidth);
    const QFont font = c.font(5);
    for (int h = 0; h < 24; ++h) {
        const QRectF label(left, body + h * StaffPdf::HourHeight + 1, StaffPdf::TimeColumnWidth - 3,
                           StaffPdf::HourHeight - 1);
        c.text(label, StaffPdf::hourLabel(h), font, PdfPalette::MutedGrey, Qt::AlignRight | Qt::AlignTop);
    }
}

void staffPdfBox(const PdfCanvas& c, const QRectF& rect, const StaffPdf::PdfItem& item)
{
    const QVariantMap& e = item.entry;
    c.box(rect,
          StaffPdf::color(staffPdfCell(e, "_position"), staffPdfCell(e, "schedule_type"),
                          staffPdfCell(e, "_colorHex")),
          0, PdfPalette::MutedGrey, 0.35);
    // Two points of padding on each side: a box no more than 4 wide or high keeps its colour but
    // gets no text. Returning before save() keeps save() and restore() paired.
    const QRectF inner = rect.adjusted(2, 2, -2, -2);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    // A short box shows what fits of its lines, never text over the next box.
    QPainter* painter = c.painter();
    painter->save();
    const double s = c.scale();
    // The painter's clip is in its own units, hence the scale: at scale 2 a box at 10 clips from
    // 20. IntersectClip keeps the day panel's clip in force as well.
    painter->setClipRect(QRectF(rect.x() * s, rect.y() * s, rect.width() * s, rect.height() * s),
                         Qt::IntersectClip);
    QString name = staffPdfCell(e, "_name");
    if (name.isEmpty())
        name = QStringLiteral("Staff");
    const QFont nameFont = c.font(5.4, true);
    const QFont timeFont = c.font(4.8);
    const QFont typeFont = c.font(4.4);
    double y = inner.top();
    y += c.lines(inner.left(), y, inner.width(), c.wrap(name, nameFont, inner.width(), 2), nameFont,
                 PdfPalette::Ink);
    // The times come from the entry, not from the item's minutes, so a shift cut at midnight still
    // shows its real end.
    const QString times = StaffPdf::timeText(e.value(QStringLiteral("start_time"))) + QLatin1Char('-') +
                          StaffPdf::timeText(e.value(QStringLiteral("end_time")));
    c.text(QRectF(inner.left(), y, inner.width(), c.lineHeight(timeFont)), times, timeFont, PdfPalette::Ink);
    y += c.lineHeight(timeFont);
    const QString type = staffPdfCell(e, "schedule_type");
    if (type != QStringLiteral("Regular Shift"))
        c.text(QRectF(inner.left(), y, inner.width(), c.lineHeight(typeFont)),
               c.elided(type, typeFont, inner.width()), typeFont, PdfPalette::Grey);
    painter->restore();
}

void staffPdfDayPanel(const PdfCanvas& c, double left, double top, const QDate& day,
                      const QList<QVariantMap>& staff, const QList<QVariantMap>& entries)
{
    const double width = StaffPdf::DayWidth;
    const QRectF header(left, top, width, StaffPdf::HeaderHeight);
    c.box(header, StaffPdfHeaderFill, 0, StaffPdfHeaderBorder, 0.5);
    const QFont nameFont = c.font(6.5, true);
    const QFont dateFont = c.font(6);
    const double textHeight = c.lineHeight(nameFont) + c.lineHeight(dateFont);
    const double textTop = top + (StaffPdf::HeaderHeight - textHeight) / 2;
    c.text(QRectF(left, textTop, width, c.lineHeight(nameFont)),
           QLocale(QLocale::English).dayName(day.dayOfWeek(), QLocale::LongFormat), nameFont, PdfPalette::Ink,
           Qt::AlignHCenter | Qt::AlignTop);
    c.text(QRectF(left, textTop + c.lineHeight(nameFont), width, c.lineHeight(dateFont)),
           QStringLiteral("%1/%2").arg(day.month()).arg(day.day()), dateFont, PdfPalette::Grey,
           Qt::AlignHCenter | Qt::AlignTop);

    const double body = top + StaffPdf::HeaderHeight;
    staffPdfHourLines(c, left, body, width);
    c.line(QPointF(left, body), QPointF(left, body + StaffPdf::BodyHeight), StaffPdfSideLine, 0.5);
    c.line(QPointF(left + width, body), QPointF(left + width, body + StaffPdf::BodyHeight), StaffPdfSideLine,
           0.5);

    const QList<StaffPdf::PdfItem> items = StaffPdf::dayItems(day, staff, entries);
    // Starting at 1 keeps the division below from dividing by zero on an empty day. One crowded
    // hour narrows the whole day: three lanes in use give every box a third of the width, even
    // where it stands alone.
    int lanes = 1;
    for (const StaffPdf::PdfItem& item : items)
        lanes = std::max(lanes, item.lane + 1);
    const double laneWidth = width / lanes;
    QPainter* painter = c.painter();
    painter->save();
    const double s = c.scale();
    // Nothing drawn for an entry leaves this day's body; restore() lifts the clip before the next
    // panel is drawn.
    painter->setClipRect(QRectF(left * s, body * s, width * s, StaffPdf::BodyHeight * s));
    for (const StaffPdf::PdfItem& item : items) {
        const QRectF box = StaffPdf::boxRect(item, laneWidth).translated(left, body);
        // boxRect() gives height 0 for an entry with no room left before midnight, and that one is
        // skipped.
        if (box.height() > 0)
            staffPdfBox(c, box, item);
    }
    painter->restore();
}

// One group's page: letterhead, legend and timeline.
void staffPdfGroupPage(PdfFlow& flow, const StaffPdf::Letterhead& head, const QList<QDate>& days,
                       const QString& group, const QList<QVariantMap>& staff,
                       const QList<QVariantMap>& entries)
{
    const QDate first = days.first();
    const QDate last = days.last();
    flow.beginRun();
    flow.block(
        [=](const PdfCanvas& c, double width) {
            // The sum has to match the steps of the painting callback: header, 8, legend, 8, then
            // the day header and body. A height changed in one place alone leaves the page
            // measured wrongly.
            return staffPdfHeader(c, QRectF(0, 0, width, 0), head, first, last, group, false) + 8 +
                   staffPdfLegendHeight(c) + 8 + StaffPdf::HeaderHeight + StaffPdf::BodyHeight;
        },
        [=](const PdfCanvas& c, const QRectF& r) {
            double y = r.top();
            y += staffPdfHeader(c, r, head, first, last, group, true) + 8;
            staffPdfLegendRow(c, QRectF(r.left(), y, r.width(), staffPdfLegendHeight(c)));
            y += staffPdfLegendHeight(c) + 8;
            staffPdfTimeColumn(c, r.left(), y);
            for (int i = 0; i < days.size(); ++i)
                staffPdfDayPanel(c, r.left() + StaffPdf::TimeColumnWidth + i * StaffPdf::DayWidth, y,
                                 days.at(i), staff, entries);
        });
}

} // namespace

// The type decides first, then a valid own colour, then the position. A Concierge with #112233
// gets the Overtime colour on an overtime entry and #112233 on a regular one; an unknown position
// without an own colour falls to the last line.
QColor MaintenanceSchedulePdfService::color(const QString& position, const QString& type,
                                            const QString& colorHex)
{
    if (type == QStringLiteral("Vacation"))
        return QColor(0xE1, 0xBE, 0xE7);
    if (type == QStringLiteral("Sick"))
        return QColor(0xFF, 0xCD, 0xD2);
    if (type == QStringLiteral("On Call"))
        return QColor(0xFF, 0xEC, 0xB3);
    if (type == QStringLiteral("Overtime"))
        return QColor(0xBB, 0xDE, 0xFB);
    // Exactly six hex digits after the #, so #123 or a colour name falls through to the position
    // although QColor could read both.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (hex.match(colorHex).hasMatch())
        return QColor(colorHex);
    if (position == QStringLiteral("Concierge"))
        return QColor(0xB2, 0xEB, 0xF2);
    if (position == QStringLiteral("Porter"))
        return QColor(0xF0, 0xF4, 0xC3);
    if (position == QStringLiteral("Maintenance Technician"))
        return QColor(0xD1, 0xC4, 0xE9);
    return QColor(0xCF, 0xD8, 0xDC);
}

// The roster id wins when an entry has both ids. A person's _key needs this same form, such as
// roster:7 or user:7, because dayItems() looks entries up by it; the prefixes keep equal ids of
// the two kinds apart.
QString MaintenanceSchedulePdfService::keyForSchedule(const Row& entry)
{
    const QString roster = staffPdfCell(entry, "roster_staff_id");
    if (!roster.isEmpty())
        return QStringLiteral("roster:") + roster;
    return QStringLiteral("user:") + staffPdfCell(entry, "staff_user_id");
}

// 09:30 gives 9 * 60 + 30 = 570. None means the time could not be read; staffPdfStart() and
// staffPdfEnd() then take 0.
std::optional<int> MaintenanceSchedulePdfService::minutes(const QVariant& time)
{
    const std::optional<std::pair<int, int>> clock = ScheduleWeek::clockTime(time);
    if (!clock)
        return std::nullopt;
    return clock->first * 60 + clock->second;
}

// Cuts the text without parsing it: 09:30:00 becomes 09:30, while null or anything shorter than
// five characters, such as 9:30, shows dashes.
QString MaintenanceSchedulePdfService::timeText(const QVariant& time)
{
    const QString text = time.isNull() ? QString() : time.toString();
    return text.size() < 5 ? QStringLiteral("--:--") : text.left(5);
}

// Hours 0 and 12 both have remainder 0 and show as 12, giving 12a and 12p; 13 gives 1p.
QString MaintenanceSchedulePdfService::hourLabel(int hour)
{
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return QString::number(shown) + (hour < 12 ? QLatin1Char('a') : QLatin1Char('p'));
}

QString MaintenanceSchedulePdfService::dateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

// The result follows the order of staff, then the loaded order, not the start times, so the lanes
// depend on that order too. An entry whose key matches no person in staff is left out.
QList<MaintenanceSchedulePdfService::PdfItem>
MaintenanceSchedulePdfService::dayItems(const QDate& day, const QList<Row>& staff, const QList<Row>& entries)
{
    // The day's entries by person, in loaded order: each entry's date and key are read once, not
    // once for every person of the group (a busy week has hundreds of both).
    QHash<QString, QList<const Row*>> byKey;
    for (const Row& entry : entries) {
        if (staffPdfCell(entry, "schedule_type") == QStringLiteral("Day Off"))
            continue;
        if (staffPdfDate(staffPdfCell(entry, "schedule_date")) == day)
            byKey[keyForSchedule(entry)].append(&entry);
    }
    QList<PdfItem> items;
    for (const Row& person : staff) {
        const auto found = byKey.constFind(staffPdfCell(person, "_key"));
        if (found == byKey.constEnd())
            continue;
        for (const Row* each : *found) {
            const Row& entry = *each;
            PdfItem item;
            // The copy carries the person's name, position and colour, which staffPdfBox() reads
            // from the entry; the loaded row stays as it was.
            item.entry = entry;
            item.entry.insert(QStringLiteral("_name"), person.value(QStringLiteral("_name")));
            item.entry.insert(QStringLiteral("_position"), person.value(QStringLiteral("_position")));
            item.entry.insert(QStringLiteral("_colorHex"), person.value(QStringLiteral("_colorHex")));
            item.start = staffPdfStart(entry);
            item.end = staffPdfEnd(entry);
            items.append(item);
        }
    }
    // First fit: each box into the lowest lane where it overlaps nothing placed before it.
    QList<QList<const PdfItem*>> lanes;
    // items has to be complete before this loop, because lanes holds pointers to its elements and
    // a later append could move them.
    for (PdfItem& item : items) {
        int lane = 0;
        for (; lane < lanes.size(); ++lane) {
            const bool clash =
                std::any_of(lanes.at(lane).begin(), lanes.at(lane).end(), [&](const PdfItem* other) {
                    // Ends that only touch do not clash. With 480-960, 540-600 and 960-1020 in
                    // this order the lanes are 0, 1 and 0: the third starts at 960, and 960 < 960
                    // is false.
                    return item.start < other->end && other->start < item.end;
                });
            if (!clash)
                break;
        }
        if (lane == lanes.size())
            lanes.append(QList<const PdfItem*>());
        item.lane = lane;
        lanes[lane].append(&item);
    }
    return items;
}

// Relative to the day's body, whose origin the caller adds. Half a point is taken off each side,
// so neighbouring lanes stay 1 apart: lane 1 at a lane width of 30 spans 30.5 to 59.5.
QRectF MaintenanceSchedulePdfService::boxRect(const PdfItem& item, double laneWidth)
{
    const double top = item.start * PointsPerMinute;
    // The order matters: a short entry is first raised to MinimumBoxHeight and then cut at the end
    // of the body, so a late one does not run below the timeline. Taking off 1 can lead below
    // zero, hence the max in the return.
    const double height =
        std::min(std::max((item.end - item.start) * PointsPerMinute, MinimumBoxHeight), BodyHeight - top) - 1;
    return QRectF(item.lane * laneWidth + 0.5, top + 0.5, laneWidth - 1, std::max(0.0, height));
}

// Blank names in the settings, spaces included, take the defaults, and without logo text nothing
// is decoded.
MaintenanceSchedulePdfService::Letterhead
MaintenanceSchedulePdfService::letterhead(const PropertySettings& settings, const QDate& generated)
{
    Letterhead head;
    const QString company = settings.companyName.trimmed();
    head.company = company.isEmpty() ? DefaultCompany : company;
    const QString building = settings.buildingName.trimmed();
    head.building = building.isEmpty() ? DefaultBuilding : building;
    head.address = settings.address;
    const QString logo = settings.logoBase64.trimmed();
    if (!logo.isEmpty())
        head.logo = PdfImages::decodeBase64(logo);
    head.generated = generated;
    return head;
}

QByteArray MaintenanceSchedulePdfService::writePdf(const Letterhead& head, const QList<Row>& entries,
                                                   const QList<Row>& staff, const QDate& weekStart)
{
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(weekStart.addDays(i));
    QList<Row> maintenance;
    QList<Row> concierge;
    // Whoever is not exactly Concierge, a Porter or an empty position included, goes on the
    // maintenance page.
    for (const Row& row : staff)
        (staffPdfCell(row, "_position") == QStringLiteral("Concierge") ? concierge : maintenance).append(row);

    PdfFlow flow(QPageSize(QSizeF(PageWidth, PageHeight), QPageSize::Point, QString(), QPageSize::ExactMatch),
                 QMarginsF(MarginLeft, MarginTop, MarginRight, MarginBottom));
    // This case installs no footer and draws one centred sentence. Staff without entries do not
    // come here: they still get their page, with an empty timeline.
    if (maintenance.isEmpty() && concierge.isEmpty()) {
        flow.block([](const PdfCanvas&, double) { return 20.0; },
                   [](const PdfCanvas& c, const QRectF&) {
                       c.text(QRectF(0, 0, PageWidth, PageHeight), QStringLiteral("No staff scheduled."),
                              c.font(12), PdfPalette::Ink, Qt::AlignCenter);
                   });
    } else {
        PdfPageFooter footer;
        footer.spaceAbove = 6;
        footer.left = QStringLiteral("Generated by ") + DefaultCompany;
        footer.points = 6;
        footer.colour = PdfPalette::MutedGrey;
        footer.install(flow);
        if (!maintenance.isEmpty())
            staffPdfGroupPage(flow, head, days, QStringLiteral("Maintenance"), maintenance, entries);
        if (!concierge.isEmpty())
            staffPdfGroupPage(flow, head, days, QStringLiteral("Concierge"), concierge, entries);
    }
    PdfFlow::Metadata metadata;
    metadata.title = Title;
    metadata.author = head.company;
    metadata.subject = Subject;
    return flow.toPdf(metadata);
}

// The arguments are taken by value because the coroutine still needs them after load() has
// suspended it. An exception from load() leaves through the task before any drawing.
QCoro::Task<QByteArray> MaintenanceSchedulePdfService::buildPdf(QList<Row> entries, QList<Row> staff,
                                                                QDateTime weekStart)
{
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // In place before the worker draws with it: the application registered it at start-up.
    PdfFonts::ensureLoaded();
    const QDate today = Environment::current().clock().now().toLocalTime().date();
    auto head = std::make_shared<Letterhead>(letterhead(settings, today));
    // The date is taken as given: nothing here moves it to a Monday, so the page starts on
    // whatever day the caller passes.
    const QDate monday = weekStart.date();
    // The job owns or shares all it uses and so needs nothing from this coroutine's frame while it
    // runs on the worker.
    std::function<QByteArray()> job = [head, entries = std::move(entries), staff = std::move(staff), monday] {
        return writePdf(*head, entries, staff, monday);
    };
    co_return co_await runOnWorker<QByteArray>(std::move(job));
}
