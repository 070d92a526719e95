/*
 * Checks how a failed upload is judged and remembered. From the exception alone, retryCanCure
 * tells whether a record stays queued and refusalReason makes the sentence to keep with it;
 * ParkedRecords holds id and sentence across restarts. The storage test builds a new ParkedRecords
 * for every call, so what it reads back must come from the shared key, not from an object's
 * memory.
 */
#include "core/store/parked_records.h"

#include "core/app_error.h"
#include "platform/backend/backend_error.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The pointer keeps the error under its own type, so BackendError and AppError can still be told
// apart when it is rethrown.
template <typename Error> std::exception_ptr failureOf(Error error)
{
    return std::make_exception_ptr(std::move(error));
}

ParkedRecords testParked()
{
    return ParkedRecords(QStringLiteral("korvalinde.test_records.v1.org.a.parked.v1"),
                         QStringLiteral("The refused test records could not be noted on this computer."));
}

} // namespace

// Only a refusal that the same record would meet again parks it; whatever a later try may get
// past keeps it queued.
TEST(ParkedRecordsTest, OnlyRefusalsNoRetryCanCureParkARecord)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool curable;
    };
    // Being a client error does not settle it: 401, 403, 409 and 429 may be retried, while 400
    // with 23514 and 415 may not. For an AppError, state is curable and format is not.
    const std::vector<Case> cases{
        {"no answer", failureOf(BackendError(0, "network", "HostNotFound", "Host not found")), true},
        {"server error", failureOf(BackendError(503, "rest", "", "Service unavailable")), true},
        {"expired session", failureOf(BackendError(401, "rest", "PGRST301", "JWT expired")), true},
        {"row rule", failureOf(BackendError(403, "rest", "42501", "permission denied")), true},
        {"conflict", failureOf(BackendError(409, "rest", "23505", "duplicate key")), true},
        {"rate limit", failureOf(BackendError(429, "rest", "", "Too many requests")), true},
        {"not connected", failureOf(AppError::state("Sign in to a company cloud workspace.")), true},
        {"check constraint", failureOf(BackendError(400, "rest", "23514", "violates check constraint")),
         false},
        {"file the storage refuses", failureOf(BackendError(415, "storage", "InvalidMimeType", "mime type")),
         false},
        {"file this program refuses", failureOf(AppError::format("The photo must be PNG, JPG, or WebP.")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retryCanCure(c.failure), c.curable);
    }
}

TEST(ParkedRecordsTest, TheReasonIsTheRefusalsOwnSentence)
{
    // A full stop is added where the message has none; the next sentence already ends in one and
    // gets no second.
    EXPECT_EQ(refusalReason(failureOf(BackendError(400, "rest", "23514", "violates check constraint"))),
              QStringLiteral("violates check constraint."));
    EXPECT_EQ(refusalReason(failureOf(AppError::format("The photo must be PNG, JPG, or WebP."))),
              QStringLiteral("The photo must be PNG, JPG, or WebP."));
    // With no message to quote, the status is named instead.
    EXPECT_EQ(refusalReason(failureOf(BackendError(422, "rest", "", ""))),
              QStringLiteral("The cloud refused it (HTTP 422)."));
}

TEST(ParkedRecordsTest, ParkedRecordsSurviveARestartUntilReleased)
{
    TestEnv env;
    testParked().park(QStringLiteral("7"), QStringLiteral("Too large."));
    testParked().park(QStringLiteral("9"), QStringLiteral("Wrong type."));
    env.restart();
    EXPECT_EQ(testParked().all(), (QMap<QString, QString>{{"7", "Too large."}, {"9", "Wrong type."}}));
    testParked().release(QStringLiteral("7"));
    EXPECT_EQ(testParked().all().keys(), QStringList({"9"}));
}
