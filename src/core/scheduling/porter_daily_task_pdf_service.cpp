/*
 * Turns one porter's placement rows into a paginated PDF. buildWeekPdf loads the settings and has
 * plan sort the rows into seven weekday lists; writePdf then runs on a worker, where compose fills
 * a PdfFlow and the flow gives the bytes. The body is made of blocks, each a pair of closures: one
 * measures the height for a given width, the other paints into the rectangle. Both must use the
 * same fonts, insets and widths, or text no longer fits its box. The closures copy what they
 * print, so they do not depend on a helper's locals.
 */
#include "core/scheduling/porter_daily_task_pdf_service.h"

#include "core/app_error.h"
#include "core/directory/property_settings_service.h"
#include "core/localization/app_strings.h"
#include "core/pdf/pdf_canvas.h"
#include "core/pdf/pdf_flow.h"
#include "core/pdf/pdf_fonts.h"
#include "core/pdf/pdf_images.h"
#include "core/pdf/pdf_letterhead.h"
#include "core/pdf/pdf_page_footer.h"
#include "core/pdf/pdf_palette.h"
#include "core/scheduling/porter_daily_task_service.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/run_on_worker.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

// US Letter, in points.
constexpr double PlanMarginLeft = 36;
constexpr double PlanMarginTop = 30;
constexpr double PlanMarginRight = 36;
constexpr double PlanMarginBottom = 34;

const QColor EvenPorterTeal{0x00, 0x69, 0x5C};
const QColor CardShade{0xFA, 0xFA, 0xFA};
const QColor NoteBorder{0xFF, 0xE0, 0x82};

// A missing column and a null one both read as empty text, so callers need only one test for
// "nothing there".
QString planCell(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// Goes through text, so a number and a numeric string read alike: 3, "3" and " 3 " all give 3, and
// "06" gives 6. Null, "abc" or "2.5" give no value, and each caller picks its own fallback.
std::optional<int> parsedInt(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// A block of one line of text.
void textLine(PdfFlow& flow, const QString& text, double points, bool bold, const QColor& colour)
{
    flow.block([points, bold, text](const PdfCanvas& c,
                                    double width) { return c.textHeight(text, c.font(points, bold), width); },
               [points, bold, text, colour](const PdfCanvas& c, const QRectF& r) {
                   c.paragraph(r, text, c.font(points, bold), colour);
               });
}

void planHeader(PdfFlow& flow, const PorterWeekPlan& plan)
{
    PdfLetterhead head;
    head.logo.size = 36;
    head.logo.inset = 2;
    head.logo.radius = 5;
    head.logo.frameBorder = PdfPalette::Rule;
    head.logo.initials = QStringLiteral("K");
    head.logo.initialsPoints = 18;
    head.logo.initialsColour = PdfPalette::DeepBlue;
    head.picture = plan.logo;
    head.logoGap = 9;
    head.column.append({plan.companyName, 11, true, PdfPalette::Navy});
    head.column.append({plan.propertyName, 9, true, PdfPalette::Blue});
    // A blank address adds no line, so the column then holds just the company and the property.
    if (!plan.address.trimmed().isEmpty())
        head.column.append({plan.address, 7, false, PdfPalette::MutedGrey});
    head.title.lines = {{plan.strings.porterPdfRecurringCaps(), 11, true, PdfPalette::DeepBlue, 0, 1}};
    head.centred = true;
    head.ruleGap = 7;
    head.ruleWidth = 1.3;
    head.ruleColour = PdfPalette::Blue;
    head.install(flow, 12);
}

// The left text quotes the first and last start times that the task service accepts (360 and 1320,
// so 6:00 AM and 10:00 PM in English). Changing those constants changes the printed window too.
void planFooter(PdfFlow& flow, const AppStrings& s)
{
    PdfPageFooter footer;
    footer.spaceAbove = 6;
    footer.left =
        s.porterPdfWindow().arg(PorterDailyTaskPdfService::timeText(PorterDailyTaskService::FirstMinute, s),
                                PorterDailyTaskPdfService::timeText(PorterDailyTaskService::LastMinute, s));
    footer.right = s.pdfGeneratedBy();
    footer.strings = s;
    footer.points = 8;
    footer.colour = PdfPalette::MutedGrey;
    footer.install(flow);
}

void dayBar(PdfFlow& flow, int weekday, const AppStrings& s)
{
    // QLocale counts weekdays from 1 for Monday to 7 for Sunday, as the rows do, so the number
    // needs no conversion.
    const QString name = s.locale().dayName(weekday, QLocale::LongFormat).toUpper();
    flow.spacer(7);
    // The 10 points are the 5 above and 5 below that the painter takes off the rectangle; change
    // them together.
    flow.block([](const PdfCanvas& c, double) { return 10 + c.lineHeight(c.font(10, true)); },
               [name](const PdfCanvas& c, const QRectF& r) {
                   c.box(r, PdfPalette::BlueTint, 4, PdfPalette::BlueBorder, 1);
                   c.text(r.adjusted(8, 5, -8, -5), name, c.font(10, true), PdfPalette::Navy);
               });
    flow.spacer(4);
}

void dayOff(PdfFlow& flow, const AppStrings& s)
{
    const QString text = s.porterPdfDayOff();
    // The 2 and 7 points are the top and bottom insets used when painting.
    flow.block([](const PdfCanvas& c, double) { return 2 + c.lineHeight(c.font(8)) + 7; },
               [text](const PdfCanvas& c, const QRectF& r) {
                   c.text(r.adjusted(8, 2, -8, -7), text, c.font(8), PdfPalette::MutedGrey);
               });
}

// A placement's card: time, porter and the task's name and instructions.
void taskCard(PdfFlow& flow, const QVariantMap& row, bool shaded, const AppStrings& s)
{
    // These widths divide the card into time, porter and text columns. At a width of 540 points
    // (612 less two margins of 36), the text gets 540 - 20 - 58 - 60 - 8 = 394.
    constexpr double across = 10;
    constexpr double down = 8;
    constexpr double timeSlot = 58;
    constexpr double porterSlot = 60;
    constexpr double gapBeforeText = 8;
    const std::optional<QVariantMap> task = PorterDailyTaskPdfService::templateOf(row);
    // A row without a template and one whose title is blank both print the general task label, so
    // a card always has a title line to measure.
    QString title = task ? planCell(*task, "title").trimmed() : QString();
    if (title.isEmpty())
        title = s.porterPdfTask();
    const QString details = task ? planCell(*task, "details").trimmed() : QString();
    const QString time = PorterDailyTaskPdfService::timeText(PorterDailyTaskPdfService::minutesOf(row), s);
    const int porter = PorterDailyTaskPdfService::porterOf(row);
    const QString porterText = s.porterPdfPorter().arg(porter);
    const QColor porterColour = porter % 2 == 1 ? PdfPalette::DeepBlue : EvenPorterTeal;

    // Height of the text column. The 2 points before the details match the y + 2 in the painter,
    // and are left out when there are no details.
    const auto columnHeight = [title, details](const PdfCanvas& c, double textWidth) {
        double h = c.textHeight(title, c.font(9, true), textWidth);
        if (!details.isEmpty())
            h += 2 + c.textHeight(details, c.font(8), textWidth);
        return h;
    };
    const auto textWidthOf = [](double width) {
        // The floor of 20 keeps the wrapping width positive on a narrow flow: a width of 140 would
        // otherwise leave 140 - 146 = -6.
        return std::max(20.0, width - 2 * across - timeSlot - porterSlot - gapBeforeText);
    };
    flow.block(
        [=](const PdfCanvas& c, double width) {
            // The tallest of the three columns sets the height. From here on, row is that height
            // and hides the placement map of the same name.
            const double row = std::max({c.lineHeight(c.font(9, true)), c.lineHeight(c.font(8, true)),
                                         columnHeight(c, textWidthOf(width))});
            return 2 * down + row;
        },
        [=](const PdfCanvas& c, const QRectF& r) {
            c.box(r, shaded ? CardShade : PdfPalette::White, 4, PdfPalette::Rule, 0.5);
            const QRectF inner = r.adjusted(across, down, -across, -down);
            c.text(QRectF(inner.left(), inner.top(), timeSlot, inner.height()), time, c.font(9, true),
                   PdfPalette::DeepBlue);
            c.text(QRectF(inner.left() + timeSlot, inner.top(), porterSlot, inner.height()), porterText,
                   c.font(8, true), porterColour);
            const double x = inner.left() + timeSlot + porterSlot + gapBeforeText;
            // Takes the full card width, because textWidthOf subtracts the side padding itself;
            // passing inner.width() would subtract it twice and wrap differently from the
            // measuring pass.
            const double w = textWidthOf(r.width());
            double y = inner.top();
            // The height returned for the title moves y down, so the details start below a title
            // that wraps over several lines.
            y += c.paragraph(QRectF(x, y, w, inner.bottom() - y), title, c.font(9, true), PdfPalette::Ink);
            if (!details.isEmpty())
                c.paragraph(QRectF(x, y + 2, w, inner.bottom() - y - 2), details, c.font(8),
                            PdfPalette::Grey);
        });
    flow.spacer(5);
}

void noteBox(PdfFlow& flow, const AppStrings& s)
{
    const QString note = s.porterPdfSafetyNote();
    // The 18 is twice the 9-point inset, taken off the width before wrapping and added to the
    // height afterwards.
    flow.block(
        [note](const PdfCanvas& c, double width) { return 18 + c.textHeight(note, c.font(8), width - 18); },
        [note](const PdfCanvas& c, const QRectF& r) {
            c.box(r, PdfPalette::NoteFill, 4, NoteBorder, 1);
            c.paragraph(r.adjusted(9, 9, -9, -9), note, c.font(8), PdfPalette::DarkGrey);
        });
}

} // namespace

// Both values go into one arg call, which replaces the markers in a single pass, so a porter name
// that contains "%2" is printed as it stands.
QString PorterWeekPlan::title() const
{
    return strings.porterPdfTitle().arg(porterName, QString::number(porterNumber));
}

// The fallback 0 lies outside 1 to 7, so plan leaves out a row whose weekday cannot be read.
int PorterDailyTaskPdfService::weekdayOf(const QVariantMap& row)
{
    return parsedInt(row.value(QStringLiteral("weekday"))).value_or(0);
}

// "06:30:00" splits into 06, 30 and 00 and gives 6 * 60 + 30 = 390; seconds are ignored. Text
// without a colon gives 0, and an unreadable part counts as 0 by itself, so "x:30" gives 30. The
// range is not checked here.
int PorterDailyTaskPdfService::minutesOf(const QVariantMap& row)
{
    const QStringList parts = planCell(row, "task_time").split(QLatin1Char(':'));
    if (parts.size() < 2)
        return 0;
    const int hours = parsedInt(parts.at(0)).value_or(0);
    const int minutes = parsedInt(parts.at(1)).value_or(0);
    return hours * 60 + minutes;
}

int PorterDailyTaskPdfService::porterOf(const QVariantMap& row)
{
    return parsedInt(row.value(QStringLiteral("porter_number"))).value_or(1);
}

// Accepts the joined template either as a map or as a list, of which the first entry is used. An
// empty list, or a first entry that is no map, gives no template, and the card then prints its
// general label.
std::optional<QVariantMap> PorterDailyTaskPdfService::templateOf(const QVariantMap& row)
{
    const QVariant embedded = row.value(QStringLiteral("task_template"));
    if (embedded.typeId() == QMetaType::QVariantMap)
        return embedded.toMap();
    if (embedded.typeId() == QMetaType::QVariantList) {
        const QVariantList list = embedded.toList();
        if (!list.isEmpty() && list.first().typeId() == QMetaType::QVariantMap)
            return list.first().toMap();
    }
    return std::nullopt;
}

// Expects 0 to 1439: 390 becomes 6 and 30, while 1440 would become hour 24, which QTime treats as
// invalid.
QString PorterDailyTaskPdfService::timeText(int minuteOfDay, const AppStrings& strings)
{
    return strings.timeOfDay(QTime(minuteOfDay / 60, minuteOfDay % 60));
}

// The order is month, day, year without padding, whatever language the rest of the document uses.
QString PorterDailyTaskPdfService::dateText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year());
}

// Reads neither settings nor clock, so the result depends on the arguments alone. Names are
// trimmed before the test for empty, so one made of spaces also gets its fallback; an empty
// address stays empty and planHeader skips it.
PorterWeekPlan PorterDailyTaskPdfService::plan(const PropertySettings& settings, const QString& porterName,
                                               int porterNumber, const QList<QVariantMap>& rows,
                                               const QDate& printed, const AppStrings& strings)
{
    PorterWeekPlan plan;
    plan.strings = strings;
    const QString company = settings.companyName.trimmed();
    plan.companyName = company.isEmpty() ? DefaultCompany : company;
    const QString property = settings.buildingName.trimmed();
    plan.propertyName = property.isEmpty() ? strings.srDetailBuildingFallback() : property;
    plan.address = settings.address.trimmed();
    plan.logo = PdfImages::decodeBase64(settings.logoBase64.trimmed());
    const QString name = porterName.trimmed();
    plan.porterName = name.isEmpty() ? strings.porterPdfPorter().arg(porterNumber) : name;
    plan.porterNumber = porterNumber;
    plan.printed = printed;

    QList<QVariantMap> sorted = rows;
    // Orders by weekday, then by minute. The sort must be stable: two tasks at 390 on the same day
    // compare equal, and std::sort could swap them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariantMap& a, const QVariantMap& b) {
        const int dayA = weekdayOf(a);
        const int dayB = weekdayOf(b);
        if (dayA != dayB)
            return dayA < dayB;
        return minutesOf(a) < minutesOf(b);
    });
    // All seven lists exist even when there are no rows, because compose reads each index from 0
    // to 6.
    plan.days = QList<QList<QVariantMap>>(7);
    for (const QVariantMap& row : sorted) {
        const int day = weekdayOf(row);
        // Weekday 1 goes to index 0 and 7 to index 6; other values are dropped. Appending in
        // sorted order keeps each day's list sorted by time.
        if (day >= 1 && day <= 7)
            plan.days[day - 1].append(row);
    }
    return plan;
}

// Needs a plan whose days holds seven lists, as plan builds it. Blocks are added in printing
// order.
void PorterDailyTaskPdfService::compose(const PorterWeekPlan& plan, PdfFlow& flow)
{
    const AppStrings& s = plan.strings;
    planHeader(flow, plan);
    planFooter(flow, s);
    textLine(flow, plan.title(), 19, true, PdfPalette::Navy);
    flow.gap(4);
    textLine(flow, s.porterPdfSubtitle(), 10, false, PdfPalette::Grey);
    flow.gap(14);
    for (int day = 1; day <= 7; ++day) {
        dayBar(flow, day, s);
        const QList<QVariantMap>& tasks = plan.days.at(day - 1);
        if (tasks.isEmpty())
            dayOff(flow, s);
        // The shading starts afresh each day, so the first card under every day bar is shaded. An
        // empty day skips this loop and shows just the day-off line.
        for (qsizetype i = 0; i < tasks.size(); ++i)
            taskCard(flow, tasks.at(i), i % 2 == 0, s);
    }
    flow.spacer(10);
    noteBox(flow, s);
    flow.spacer(14);
    textLine(flow, s.porterPdfPrinted().arg(dateText(plan.printed)), 8, false, PdfPalette::MutedGrey);
}

// Takes everything from the plan, including language and print date, so it can run on a worker
// without asking the environment or the settings.
QByteArray PorterDailyTaskPdfService::writePdf(const PorterWeekPlan& plan)
{
    PdfFlow flow(QPageSize(QPageSize::Letter),
                 QMarginsF(PlanMarginLeft, PlanMarginTop, PlanMarginRight, PlanMarginBottom));
    compose(plan, flow);
    PdfFlow::Metadata metadata;
    metadata.title = plan.title();
    metadata.author = plan.companyName;
    metadata.subject = plan.strings.porterPdfSubject();
    return flow.toPdf(metadata);
}

// The parameters are taken by value because the coroutine suspends while the settings load, and
// references to a caller's temporaries could dangle by then.
QCoro::Task<QByteArray> PorterDailyTaskPdfService::buildWeekPdf(QString porterName, int porterNumber,
                                                                QList<QVariantMap> rows)
{
    if (porterNumber < 1 || porterNumber > 6)
        throw AppError::argument(QStringLiteral("porterNumber"), QString::number(porterNumber),
                                 PorterDailyTaskService::PorterRange);
    PropertySettingsService settingsService;
    const PropertySettings settings = co_await settingsService.load();
    // In place before the worker draws with it: the application registered it at start-up.
    PdfFonts::ensureLoaded();
    // The date and the language are taken here and stored in the plan, so the job reads neither on
    // the worker.
    const QDate today = Environment::current().clock().now().date();
    // The shared pointer keeps the plan alive for as long as the job exists, and lets
    // std::function copy the job without copying the rows and the logo.
    auto content =
        std::make_shared<PorterWeekPlan>(plan(settings, porterName, porterNumber, rows, today, stringsOf()));
    std::function<QByteArray()> job = [content] { return writePdf(*content); };
    co_return co_await runOnWorker<QByteArray>(std::move(job));
}
