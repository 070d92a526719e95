#include "platform/xlsx/xlsx_reader.h"

#include "platform/app_error.h"

std::optional<XlsxSheet> XlsxReader::readFirstSheet(const QByteArray&, const Limits&)
{
    throw AppError::generic(QStringLiteral("The file is not an Excel workbook (.xlsx)."));
}
