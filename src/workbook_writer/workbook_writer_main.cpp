// Writes one XLSX sheet that a JSON description on standard input asks for, with libxlsxwriter,
// to the path given as the one argument. A program of its own: libxlsxwriter's zip library and
// QuaZip's (the application's workbook reader) export the same symbol names, so the two cannot
// share a process.
//
// {"widths": [18, ...], "header": ["Picture", ...], "rowHeight": 105, "numberFormat": "0.00",
//  "pictureWidth": 130, "pictureHeight": 95, "pictureTypes": ["png", "jpg", ...],
//  "rows": [{"cells": ["text", 12, null, ...], "picture": "/path/photo.jpg", "pictureName": "Bleach"}]}
//
// Header cells are bold, centred and wrapped; texts are always text cells, numbers take the
// number format; a picture goes to the row's first cell at the given pixel size, aspect locked,
// and one the writer cannot take (a missing file, another kind) is left out. Exit status 0 when
// the file was written; otherwise the reason on standard error.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Excel refuses longer cell texts; the rest of such a text is cut rather than the cell lost.
constexpr qsizetype MaxCellText = 32767;

QByteArray cellText(const QString& text)
{
    return (text.size() > MaxCellText ? text.left(MaxCellText) : text).toUtf8();
}

int fail(const QString& why)
{
    std::fputs(why.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    return 1;
}

// A photo as the workbook holds it: the file the writer reads when the workbook is closed, and
// the first placement of it, whose properties later rows share.
struct Picture {
    QString file;
    lxw_object_properties* placed = nullptr;
};

// A second name for the file, on the same disk; false where there can be none (another disk, a
// system without hard links), and the file is copied instead.
bool hardLink(const QString& from, const QString& to)
{
#ifdef Q_OS_UNIX
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
    return false;
#endif
}

// The writer's own copy of a string it frees when the workbook is closed.
char* ownedCopy(const char* text)
{
    return text ? strdup(text) : nullptr;
}

// Another placement of a photo already placed: the writer reads and hashes a picture file each
// time it is given one (a camera photo costs milliseconds), so rows that share a photo get a copy
// of the first placement's properties at their own cell, with their own alternative text.
void placeAgain(lxw_worksheet* sheet, lxw_row_t row, const lxw_object_properties& first,
                const char* alternative)
{
    auto* again = static_cast<lxw_object_properties*>(calloc(1, sizeof(lxw_object_properties)));
    if (!again)
        return;
    again->x_offset = first.x_offset;
    again->y_offset = first.y_offset;
    again->x_scale = first.x_scale;
    again->y_scale = first.y_scale;
    again->row = row;
    again->col = first.col;
    again->filename = ownedCopy(first.filename);
    again->description = ownedCopy(alternative);
    again->object_position = first.object_position;
    again->image_type = first.image_type;
    again->width = first.width;
    again->height = first.height;
    again->extension = ownedCopy(first.extension);
    again->x_dpi = first.x_dpi;
    again->y_dpi = first.y_dpi;
    again->md5 = ownedCopy(first.md5);
    again->decorative = first.decorative;
    STAILQ_INSERT_TAIL(sheet->image_props, again, list_pointers);
}

// The picture at the row's first cell, sized in pixels whatever its own size and resolution. The
// writer reads the file again when the workbook is closed: it gets a name of its own beside the
// workbook (a hard link, else a copy), so a photo removed or renamed meanwhile cannot fail the
// workbook. Rows naming the same photo share one file and one reading of it.
void placePicture(lxw_worksheet* sheet, lxw_row_t row, const QString& path, const QString& name,
                  const QJsonObject& description, const QString& folder, QHash<QString, Picture>& pictures)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    bool allowed = false;
    for (const QJsonValue& type : description.value("pictureTypes").toArray())
        allowed = allowed || type.toString() == extension;
    if (!allowed)
        return;
    QByteArray alternative = cellText(name);
    Picture& picture = pictures[path];
    if (picture.placed) {
        placeAgain(sheet, row, *picture.placed, alternative.constData());
        return;
    }
    if (picture.file.isEmpty()) {
        const QString own = QDir(folder).filePath(QStringLiteral("picture_%1.%2").arg(row).arg(extension));
        if (!hardLink(path, own) && !QFile::copy(path, own))
            return;
        picture.file = own;
    }
    const QByteArray fileName = picture.file.toUtf8();
    lxw_image_options options{};
    options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
    options.description = alternative.data();
    if (worksheet_insert_image_opt(sheet, row, 0, fileName.constData(), &options) != LXW_NO_ERROR)
        return;
    // The writer read the picture's pixel size and resolution when it took it: the scale that
    // gives the wanted size comes from those very figures.
    lxw_object_properties* placed = nullptr;
    lxw_object_properties* each = nullptr;
    STAILQ_FOREACH(each, sheet->image_props, list_pointers)
    {
        placed = each;
    }
    if (!placed || placed->width <= 0 || placed->height <= 0)
        return;
    const double xDpi = placed->x_dpi > 0 ? placed->x_dpi : 96;
    const double yDpi = placed->y_dpi > 0 ? placed->y_dpi : 96;
    placed->x_scale = description.value("pictureWidth").toDouble() * xDpi / (96.0 * placed->width);
    placed->y_scale = description.value("pictureHeight").toDouble() * yDpi / (96.0 * placed->height);
    picture.placed = placed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail(QStringLiteral("usage: korvalinde-workbook-writer <output.xlsx> < description.json"));
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("The description could not be read."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
    if (!document.isObject())
        return fail(QStringLiteral("The description is not a JSON object: %1").arg(error.errorString()));
    const QJsonObject description = document.object();

    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray pathName = path.toUtf8();
    QByteArray tempName = folder.toUtf8();
    lxw_workbook_options options{};
    options.tmpdir = tempName.data();
    lxw_workbook* workbook = workbook_new_opt(pathName.constData(), &options);
    if (!workbook)
        return fail(QStringLiteral("The workbook could not be created."));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_text_wrap(header);
    lxw_format* number = workbook_add_format(workbook);
    const QByteArray numberFormat = description.value("numberFormat").toString().toUtf8();
    format_set_num_format(number, numberFormat.constData());

    const QJsonArray widths = description.value("widths").toArray();
    for (qsizetype c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c].toDouble(), nullptr);
    const QJsonArray titles = description.value("header").toArray();
    for (qsizetype c = 0; c < titles.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), cellText(titles[c].toString()).constData(), header);

    const double rowHeight = description.value("rowHeight").toDouble();
    QHash<QString, Picture> pictures;
    lxw_row_t row = 1;
    for (const QJsonValue& value : description.value("rows").toArray()) {
        const QJsonObject line = value.toObject();
        const QJsonArray cells = line.value("cells").toArray();
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const QJsonValue cell = cells[c];
            if (cell.isDouble())
                worksheet_write_number(sheet, row, lxw_col_t(c), cell.toDouble(), number);
            else if (cell.isString() && !cell.toString().isEmpty())
                worksheet_write_string(sheet, row, lxw_col_t(c), cellText(cell.toString()).constData(),
                                       nullptr);
        }
        worksheet_set_row(sheet, row, rowHeight, nullptr);
        if (line.contains("picture"))
            placePicture(sheet, row, line.value("picture").toString(), line.value("pictureName").toString(),
                         description, folder, pictures);
        ++row;
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR)
        return fail(QStringLiteral("The workbook could not be written: %1")
                        .arg(QString::fromUtf8(lxw_strerror(closed))));
    return 0;
}
