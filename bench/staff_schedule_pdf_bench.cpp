// The weekly staff schedule PDF of a busy week: 26 maintenance staff (technicians, porters, a
// supervisor) and 8 concierges, each working five or six days in staggered shifts with overtime,
// on-call, vacation and sick entries among them (about 230 entries, eight to ten lanes on the
// busiest days), under a letterhead with the company's logo or, without one, its initials. Two
// pages, one per work group.
//
// Beside reportlab (support/schedule_pdf_reference.py, Debian's python3-reportlab) drawing the
// same pages from the same rows in a process of its own: the same page size, letterhead, legend,
// timeline, boxes with their texts and footer, in the same embedded face. `ratio` is ours /
// reportlab's; each side times only its own drawing, the letterhead's logo decoded each time.
//
// With SCHEDULE_PDF_KEEP set to a folder, the week's rows (week*.json, logo.png) and our documents
// (schedule*.pdf) are left there, to look at beside the reference's.
//
// Runs on the GUI main (support/bench_main.cpp built with BENCH_GUI_MAIN): the document face
// needs a GUI application.

#include "against_reference.h"
#include "core/pdf/pdf_fonts.h"
#include "core/scheduling/maintenance_schedule_pdf_service.h"
#include "pdf_reference.h"
#include "python_reference.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using StaffPdf = MaintenanceSchedulePdfService;

const QDate Monday(2027, 3, 1);

struct Shift {
    const char* start;
    const char* end;
};
// Staggered starts: early, day, late, night (through midnight), and a split mid-day one.
const Shift Shifts[] = {{"06:00:00", "14:00:00"},
                        {"08:00:00", "16:30:00"},
                        {"14:00:00", "22:00:00"},
                        {"22:00:00", "06:00:00"},
                        {"10:00:00", "18:00:00"}};

const char* const First[] = {"Maria",  "James", "Aisha",  "Tomasz",  "Lucia",   "Kwame", "Elena",
                             "Rafael", "Priya", "Daniel", "Sofia",   "Hiroshi", "Grace", "Omar",
                             "Ingrid", "Mateo", "Chloe",  "Nikolai", "Fatima",  "Samuel"};
const char* const Last[] = {"Okonkwo-Hernandez", "Lindqvist", "Papadopoulos", "Nguyen",      "Fitzgerald",
                            "Abernathy",         "Kowalczyk", "Santos",       "Van der Berg"};

struct Week {
    QTemporaryDir dir;
    QList<StaffPdf::Row> staff;
    QList<StaffPdf::Row> entries;
    PropertySettings settings;
    QString logoPath;
    QString withLogo;    // the reference's input, the logo set
    QString withoutLogo; // the same week under the initials

    Week()
    {
        // The company's logo as users upload one: a 1200 x 1200 PNG.
        QImage logo(1200, 1200, QImage::Format_ARGB32);
        logo.fill(Qt::transparent);
        {
            QPainter p(&logo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0x0D, 0x47, 0xA1));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(80, 80, 1040, 1040));
            p.setBrush(QColor(0xFF, 0xC1, 0x07));
            p.drawRect(QRectF(400, 320, 400, 560));
        }
        logoPath = dir.filePath(QStringLiteral("logo.png"));
        logo.save(logoPath);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        settings.companyName = QStringLiteral("Harbor Living Residential Management");
        settings.buildingName = QStringLiteral("Tower One at Pier Road");
        settings.address = QStringLiteral("12 Pier Road, Suite 100, Portland, OR 97209");
        settings.logoBase64 = QString::fromLatin1(png.toBase64());

        const QStringList positions{"Maintenance Technician", "Porter", "Maintenance Supervisor",
                                    "Concierge"};
        const QStringList colours{"", "#A5D6A7", "", "#FFAB91", ""};
        for (int i = 0; i < 34; ++i) {
            const QString position = i < 26 ? positions[i % 3] : positions[3];
            const QString key = QStringLiteral("roster:r%1").arg(i);
            staff.append(StaffPdf::Row{{"_key", key},
                                       {"_name", QStringLiteral("%1 %2").arg(QLatin1String(First[i % 20]),
                                                                             QLatin1String(Last[i % 9]))},
                                       {"_position", position},
                                       {"_colorHex", colours[i % colours.size()]}});
            const Shift& usual = Shifts[i % 5];
            for (int d = 0; d < 7; ++d) {
                // Two days off a week, staggered; every third person works a sixth day as overtime.
                const bool off = (d + i) % 7 < 2;
                QString type = QStringLiteral("Regular Shift");
                if (off && !(i % 3 == 0 && (d + i) % 7 == 1))
                    type = QStringLiteral("Day Off");
                else if (off)
                    type = QStringLiteral("Overtime");
                else if (i % 11 == 4 && d < 3)
                    type = QStringLiteral("Vacation");
                else if (i % 13 == 6 && d == 4)
                    type = QStringLiteral("Sick");
                entries.append(shift(i, d, usual.start, usual.end, type));
                // On-call evenings for the supervisors, short porter touch-ups at noon.
                if (i % 3 == 2 && i < 26 && d % 2 == 0)
                    entries.append(shift(i, d, "18:00:00", "23:00:00", QStringLiteral("On Call")));
                if (i % 3 == 1 && i < 26 && d == 5)
                    entries.append(shift(i, d, "12:00:00", "12:30:00", QStringLiteral("Regular Shift")));
            }
        }

        QJsonArray staffRows;
        for (const StaffPdf::Row& row : staff)
            staffRows.append(QJsonObject::fromVariantMap(row));
        QJsonArray entryRows;
        for (const StaffPdf::Row& row : entries)
            entryRows.append(QJsonObject::fromVariantMap(row));
        QJsonObject week{{"company", settings.companyName},
                         {"building", settings.buildingName},
                         {"address", settings.address},
                         {"generated", StaffPdf::dateText(Monday)},
                         {"monday", Monday.toString(Qt::ISODate)},
                         {"logo", logoPath},
                         {"staff", staffRows},
                         {"entries", entryRows}};
        withLogo = save(week, QStringLiteral("week.json"));
        week.insert("logo", QString());
        withoutLogo = save(week, QStringLiteral("week_without_logo.json"));
    }

    QString save(const QJsonObject& week, const QString& name) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(week).toJson(QJsonDocument::Compact));
        return path;
    }

    PropertySettings settingsOf(bool logo) const
    {
        PropertySettings s = settings;
        if (!logo)
            s.logoBase64.clear();
        return s;
    }

    static StaffPdf::Row shift(int person, int day, const char* start, const char* end, const QString& type)
    {
        return StaffPdf::Row{{"roster_staff_id", QStringLiteral("r%1").arg(person)},
                             {"staff_user_id", QVariant()},
                             {"schedule_date", Monday.addDays(day).toString(Qt::ISODate)},
                             {"start_time", QString::fromLatin1(start)},
                             {"end_time", QString::fromLatin1(end)},
                             {"schedule_type", type},
                             {"status", QStringLiteral("Scheduled")}};
    }
};

Week& week()
{
    static Week w;
    return w;
}

// One Python process for the run: it reads the week once, then draws the document each time it
// is asked and answers the milliseconds that took.
class ReportlabSchedule {
public:
    ReportlabSchedule()
        : m_python({QStringLiteral(REFERENCE_SCRIPT),
                    QString::fromUtf8(
                        QJsonDocument(
                            QJsonObject{{"regular", QStringLiteral(FONT_DIR "/LiberationSans-Regular.ttf")},
                                        {"bold", QStringLiteral(FONT_DIR "/LiberationSans-Bold.ttf")}})
                            .toJson(QJsonDocument::Compact))})
    {
    }

    // Milliseconds of the document of the week in that file, and its pages; negative when
    // reportlab failed.
    double drawMs(const QString& week, int& pages)
    {
        const QByteArrayList answer = m_python.ask(week.toUtf8(), 3, 60'000);
        if (answer.isEmpty())
            return -1;
        pages = answer[1].toInt();
        return answer[0].toDouble();
    }

private:
    PythonReference m_python;
};

// Argument 1: the property has a logo (a 1,200-pixel PNG); 0: the letterhead shows the initials.
void BM_WeekOf34StaffAgainstReportlab(benchmark::State& state)
{
    Week& w = week();
    PdfFonts::ensureLoaded();
    static ReportlabSchedule reportlab;
    const bool logo = state.range(0) != 0;
    const PropertySettings settings = w.settingsOf(logo);
    qint64 bytes = 0;
    int pages = 0;
    int referencePages = 0;
    bench::againstReference(
        state, "reportlab",
        [&] {
            return bench::elapsedMs([&] {
                const StaffPdf::Letterhead head = StaffPdf::letterhead(settings, Monday);
                const QByteArray pdf = StaffPdf::writePdf(head, w.entries, w.staff, Monday);
                bytes = pdf.size();
                pages = bench::pdfPageCount(pdf);
                benchmark::DoNotOptimize(pdf.constData());
            });
        },
        [&] {
            const double ms = reportlab.drawMs(logo ? w.withLogo : w.withoutLogo, referencePages);
            if (ms < 0)
                state.SkipWithError("reportlab could not draw the week (is python3-reportlab installed?)");
            return ms;
        });
    if (const QByteArray keep = qgetenv("SCHEDULE_PDF_KEEP"); !keep.isEmpty()) {
        const QDir folder(QString::fromLocal8Bit(keep));
        const QString suffix = logo ? QString() : QStringLiteral("_without_logo");
        QFile::copy(logo ? w.withLogo : w.withoutLogo, folder.filePath("week" + suffix + ".json"));
        QFile::copy(w.logoPath, folder.filePath(QStringLiteral("logo.png")));
        QFile pdf(folder.filePath("schedule" + suffix + ".pdf"));
        if (pdf.open(QIODevice::WriteOnly))
            pdf.write(StaffPdf::writePdf(StaffPdf::letterhead(settings, Monday), w.entries, w.staff, Monday));
    }
    if (pages != referencePages)
        state.SkipWithError("the reference drew another number of pages");
    state.counters["pages"] = pages;
    state.counters["entries"] = w.entries.size();
    state.counters["pdf_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_WeekOf34StaffAgainstReportlab)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

} // namespace
