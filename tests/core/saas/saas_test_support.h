#pragma once

#include "core/app_error.h"
#include "core/saas/saas_runtime.h"
#include "platform/prefs/preferences_store.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

// Every test starts as a fresh process (its own home) without build-time configuration, with
// short connection time-outs so that silent peers fail fast.
struct SaasFixture : ::testing::Test {
    TestEnv env;

    void SetUp() override
    {
        env.onEveryHome([](AppContext&) {
            SaasRuntime::setBuildConfig(SaasConfig{});
            SaasRuntime::setConnectionTimeouts(
                {std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
        });
    }

    PreferencesStore& prefs() { return env.env().prefs(); }

    // What a new process of the same build on the same computer sees: a new home, with the
    // build configuration and time-outs in force.
    void restart()
    {
        const SaasConfig config = SaasRuntime::buildConfig();
        const HttpDeadlines deadlines = SaasRuntime::connectionTimeouts();
        env.restart();
        SaasRuntime::setBuildConfig(config);
        SaasRuntime::setConnectionTimeouts(deadlines);
    }

    void storeCloudSetup(const QString& url, const QString& key)
    {
        prefs().setString(SaasRuntime::ModeKey, QStringLiteral("cloud"));
        prefs().setString(SaasRuntime::UrlKey, url);
        prefs().setString(SaasRuntime::PublishableKeyKey, key);
        prefs().setBool(SaasRuntime::SetupCompleteKey, true);
    }

    // The AppError a task fails with; a test failure when it fails otherwise or not at all.
    static std::optional<AppError> errorOf(QCoro::Task<void> task)
    {
        try {
            runTask(std::move(task));
        } catch (const AppError& error) {
            return error;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected failure: " << other.what();
            return std::nullopt;
        }
        ADD_FAILURE() << "the task did not fail";
        return std::nullopt;
    }
};

// A token of three base64url parts whose middle part is the given JSON payload.
inline QString jwtWith(const QJsonObject& payload)
{
    const auto part = [](const QByteArray& bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(R"({"alg":"HS256","typ":"JWT"})") + QLatin1Char('.') +
           part(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + QLatin1Char('.') +
           part("not-a-real-signature");
}

inline QString jwtWithRole(const QString& role)
{
    return jwtWith({{QStringLiteral("role"), role}});
}
