#pragma once

#include "core/directory/property_settings.h"
#include "support/test_env.h"

#include <QSize>
#include <QString>

#include <gtest/gtest.h>

// What the inspection report tests share: a home of their own, the property settings the
// letterhead reads, and photo files on disk.
class ReportTest : public ::testing::Test {
public:
    // Photos are taken at photoSize unless a test asks for another size.
    explicit ReportTest(QSize photoSize) : m_photoSize(photoSize) {}

    TestEnv env;

    // Saves the property settings the next report reads.
    void saveSettings(const PropertySettings& settings);
    // A flat blue JPEG in the test's home; its path.
    QString photo(const QString& name, QSize size = {}) const;

private:
    QSize m_photoSize;
};
