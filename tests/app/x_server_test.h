#pragma once

// A test with an X server of its own (Xvfb) for the application's runs; skipped when Xvfb is not
// installed.

#include "app_launch.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

template <typename Base = ::testing::Test> class XServerTest : public Base {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        display = server.start(xvfb);
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    }

    PrivateXServer server;
    QByteArray display;
};
