/*
 * Saves property settings by running the service's task to its end, and writes flat JPEG photos
 * into the test's own directory.
 */
#include "support/report_test.h"

#include "core/directory/property_settings_service.h"
#include "support/coro.h"
#include "support/test_images.h"

void ReportTest::saveSettings(const PropertySettings& settings)
{
    runTask(PropertySettingsService().save(settings));
}

QString ReportTest::photo(const QString& name, QSize size) const
{
    // A size with a zero or negative side, as the default argument has, falls back to the
    // fixture's photo size.
    return test_images::writeFlatJpeg(env.dir(), name, size.isEmpty() ? m_photoSize : size,
                                      QColor(0x33, 0x88, 0xcc));
}
