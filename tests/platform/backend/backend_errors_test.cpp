// How failures of each service reach callers: status, service, code and message.
#include "backend_test_support.h"

#include <functional>

namespace {

// One row of the table: call runs against a client whose network answers with reply, and the four
// fields after it are what the thrown BackendError must carry. The texts are plain pointers, so a
// row has to point at string literals or other text that outlives the test.
struct ErrorCase {
    const char* name;
    // Has to run its task to the end and let the BackendError escape, because the test catches it
    // around this call.
    std::function<void(BackendClient&)> call;
    CannedReply reply;
    // The status expected in the error, which can differ from the HTTP status of the reply: the
    // storage rows answer 400 and expect 409 or 404, and the network row expects 0.
    int status;
    const char* service;
    const char* code;
    const char* message;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as ErrorCase. A failing row is then shown by its name instead of as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the reply by value and returns the changed copy, so it can wrap a factory call directly
// inside the table.
CannedReply withHeader(CannedReply r, QByteArray name, QByteArray value)
{
    r.headers.append(QPair<QByteArray, QByteArray>(std::move(name), std::move(value)));
    return r;
}

// The calls below drop their results, as a row is only about the error. Each goes through one
// service of the client, and that decides which service name the row expects.
const auto signInCall = [](BackendClient& c) {
    runTask(c.auth().signInWithPassword("a@b.test", "pw-123456"));
};
const auto selectCall = [](BackendClient& c) { runTask(c.from("packages").execute()); };
const auto insertCall = [](BackendClient& c) {
    runTask(c.from("packages").insert(QJsonObject{{"id", "1"}}));
};
const auto uploadCall = [](BackendClient& c) {
    runTask(c.storage().from("inspection-media").upload("o/a.jpg", "x", "image/jpeg"));
};
const auto downloadCall = [](BackendClient& c) {
    runTask(c.storage().from("inspection-media").download("o/a.jpg"));
};
const auto invokeCall = [](BackendClient& c) { runTask(c.functions().invoke("notify_package_arrival")); };

QList<ErrorCase> errorCases()
{
    // The rows differ in where the facts sit in the body. A numeric "code" of 400 gives way to
    // "error_code". For storage, "statusCode" "409" wins over HTTP 400, and "code" wins over
    // "error", which serves as the code when "code" is absent. For functions, "error" is the
    // message instead, and a text/plain body is the message as it stands. The relay header yields
    // the code "relay_error". A failed connection reports the service "network", although the call
    // went to a table.
    return {
        {"auth OAuth-style invalid grant", signInCall,
         CannedReply::json(400, QJsonObject{{"error", "invalid_grant"},
                                            {"error_description", "Invalid login credentials"}}),
         400, "auth", "invalid_grant", "Invalid login credentials"},
        {"auth wrong password", signInCall,
         CannedReply::json(
             400, QJsonObject{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}),
         400, "auth", "invalid_credentials", "Invalid login credentials"},
        {"auth unconfirmed e-mail", signInCall,
         CannedReply::json(400,
                           QJsonObject{{"code", "email_not_confirmed"}, {"message", "Email not confirmed"}}),
         400, "auth", "email_not_confirmed", "Email not confirmed"},
        {"auth older body shape", signInCall,
         CannedReply::json(400, QJsonObject{{"code", 400},
                                            {"error_code", "email_not_confirmed"},
                                            {"msg", "Email not confirmed"}}),
         400, "auth", "email_not_confirmed", "Email not confirmed"},
        {"auth rate limit", signInCall,
         CannedReply::json(429, QJsonObject{{"code", "over_request_rate_limit"},
                                            {"message", "Request rate limit reached"}}),
         429, "auth", "over_request_rate_limit", "Request rate limit reached"},
        {"rest unique violation", insertCall,
         CannedReply::json(
             409, QJsonObject{{"code", "23505"},
                              {"message", "duplicate key value violates unique constraint \"packages_pkey\""},
                              {"details", "Key (id)=(1) already exists."},
                              {"hint", QJsonValue::Null}}),
         409, "rest", "23505", "duplicate key value violates unique constraint \"packages_pkey\""},
        {"rest row rule", insertCall,
         CannedReply::json(
             403,
             QJsonObject{{"code", "42501"},
                         {"message", "new row violates row-level security policy for table \"packages\""}}),
         403, "rest", "42501", "new row violates row-level security policy for table \"packages\""},
        {"rest gateway without a key", selectCall,
         CannedReply::json(401, QJsonObject{{"message", "No API key found in request"}}), 401, "rest", "",
         "No API key found in request"},
        {"storage duplicate under status 400", uploadCall,
         CannedReply::json(400, QJsonObject{{"statusCode", "409"},
                                            {"code", "KeyAlreadyExists"},
                                            {"error", "Duplicate"},
                                            {"message", "The resource already exists"}}),
         409, "storage", "KeyAlreadyExists", "The resource already exists"},
        {"storage missing object under status 400", downloadCall,
         CannedReply::json(
             400,
             QJsonObject{{"statusCode", "404"}, {"error", "not_found"}, {"message", "Object not found"}}),
         404, "storage", "not_found", "Object not found"},
        {"function's own error message", invokeCall,
         CannedReply::json(422, QJsonObject{{"error", "Resident has no phone number on file."}}), 422,
         "functions", "", "Resident has no phone number on file."},
        {"function text reply", invokeCall, CannedReply::raw(500, "Function crashed", "text/plain"), 500,
         "functions", "", "Function crashed"},
        {"function relay failure", invokeCall,
         withHeader(CannedReply::json(502, QJsonObject{{"message", "Bad gateway"}}), "x-relay-error", "true"),
         502, "functions", "relay_error", "Bad gateway"},
        {"network failure", selectCall,
         CannedReply::failure(QNetworkReply::ConnectionRefusedError, "Connection refused"), 0, "network",
         "ConnectionRefusedError", "Connection refused"},
    };
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base. SetUp gives each row a new
// client.
class ErrorMapping : public BackendWireTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorMapping, KeepsStatusServiceCodeAndMessage)
{
    const ErrorCase& c = GetParam();
    // The reply is queued before the call, since the call blocks until its task has ended.
    net->expect(c.reply);
    try {
        c.call(*client);
        // Reached only when the call returns normally. Another exception type is not caught here,
        // and GoogleTest reports it as a failure of the row.
        FAIL() << "no error";
    } catch (const BackendError& e) {
        // These are EXPECT checks, so one run shows each field that differs and not just the
        // first.
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.service, QString::fromLatin1(c.service));
        EXPECT_EQ(e.code, QString::fromLatin1(c.code));
        EXPECT_EQ(e.message, QString::fromUtf8(c.message));
        // Compares the characters, not the pointers: what() has to give the same text as the
        // message field.
        EXPECT_STREQ(e.what(), c.message);
    }
}

// Makes one test of each row, numbered by its place in the list, so a row added in the middle
// shifts the numbers of those after it.
INSTANTIATE_TEST_SUITE_P(Backend, ErrorMapping, ::testing::ValuesIn(errorCases()));

} // namespace
