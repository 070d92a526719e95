/*
 * Tests the dialog that adds an apartment: what it refuses, what it hands to the save callback and
 * how it words a failed save. The callback stands in for the real save, so a test can record the
 * values, throw an error or hold the save open. A refused or failed save gives the buttons back,
 * while a successful one leaves the dialog busy because it is closing.
 */
#include "core/saas/saas_test_support.h"

#include "features/buildings/add_apartment_dialog_state.h"
#include "features/buildings/buildings_test_support.h"
#include "platform/app_error.h"
#include "platform/backend/backend_error.h"
#include "support/event_wait.h"

namespace {

struct Saved {
    QString number;
    QString type;
    // No value means that the field was left blank, which is different from a footage of 0.
    std::optional<qint64> footage;
};

struct AddApartmentDialogStateTest : SaasFixture {
    AddApartmentDialogState dialog;
    QList<Saved> saves;

    void SetUp() override
    {
        SaasFixture::SetUp();
        // The numbers that count as taken. "B2" has a capital so that a test can try it in lower
        // case.
        dialog.setExistingApartments({QStringLiteral("101"), QStringLiteral("B2")});
        // Records what the dialog passes on and succeeds at once. Tests that need a failure or a
        // delay replace it.
        dialog.setOnSave([this](QString n, QString t, std::optional<qint64> f) -> QCoro::Task<void> {
            saves.append({n, t, f});
            co_return;
        });
    }
    // Leaves the footage blank unless one is given, and clears what an earlier call had set.
    void fill(const QString& number, const QString& footage = {})
    {
        dialog.setNumber(number);
        dialog.setSquareFootage(footage);
    }
};

} // namespace

TEST_F(AddApartmentDialogStateTest, RefusesWhatTheChecksRefuseAndSavesNothing)
{
    const QString footageRule =
        QStringLiteral("Enter a positive whole number for square footage, or leave it blank.");
    const QString numberRule =
        QStringLiteral("Use up to 32 letters, digits, spaces or . # / _ - for the apartment "
                       "number, starting with a letter, a digit or #.");
    // "b2" clashes with "B2" because case is ignored, but the sentence repeats it as typed. "-12"
    // has allowed characters and a wrong first one, and the last number has 33 characters, one
    // over the limit of 32. The footage "1,250" is refused for its comma.
    const struct {
        const char* number;
        const char* footage;
        QString error;
    } cases[] = {
        {"   ", "", QStringLiteral("Enter an apartment number.")},
        {"101", "", QStringLiteral("Apartment 101 already exists.")},
        {"b2", "", QStringLiteral("Apartment b2 already exists.")},
        {"305", "0", footageRule},
        {"305", "-5", footageRule},
        {"305", "8.5", footageRule},
        {"305", "1,250", footageRule},
        {"../..", "", numberRule},
        {"-12", "", numberRule},
        {"123456789012345678901234567890123", "", numberRule},
    };
    int saved = 0;
    // Counts the signal apart from the callback, as a refusal must cause neither.
    QObject::connect(&dialog, &AddApartmentDialogState::saved, [&] { ++saved; });
    for (const auto& c : cases) {
        fill(QString::fromUtf8(c.number), QString::fromUtf8(c.footage));
        runTask(dialog.runSave());
        EXPECT_EQ(dialog.error(), c.error) << c.number << " / " << c.footage;
        EXPECT_FALSE(dialog.busy());
    }
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(saved, 0);
}

TEST_F(AddApartmentDialogStateTest, SavesTheTrimmedNumberWithTypeAndFootage)
{
    int saved = 0;
    QObject::connect(&dialog, &AddApartmentDialogState::saved, [&] { ++saved; });
    fill(QStringLiteral(" 305 "), QStringLiteral(" 850 "));
    dialog.setUnitType(QStringLiteral("Penthouse"));
    runTask(dialog.runSave());
    EXPECT_TRUE(dialog.busy()); // closing: its buttons stay off
    // Needed before the second save: the dialog is still busy from the first, and a save while
    // busy does nothing.
    dialog.reset();
    fill(QStringLiteral("PH 2"));
    dialog.setUnitType(QString()); // an empty choice is a studio
    runTask(dialog.runSave());

    ASSERT_EQ(saves.size(), 2);
    EXPECT_EQ(saves[0].number, QStringLiteral("305"));
    EXPECT_EQ(saves[0].type, QStringLiteral("Penthouse"));
    // " 850 " arrives as the number 850, and the blank footage of the second save as no value.
    EXPECT_EQ(saves[0].footage, 850);
    EXPECT_EQ(saves[1].number, QStringLiteral("PH 2"));
    EXPECT_EQ(saves[1].type, QStringLiteral("Studio"));
    EXPECT_EQ(saves[1].footage, std::nullopt);
    EXPECT_EQ(saved, 2);
}

TEST_F(AddApartmentDialogStateTest, WordsEachFailureAndKeepsTheFields)
{
    // Codes 23505, 42501 and 23514 each have their own sentence. A network failure and an
    // application error share the general one, so the internal message is not shown.
    const struct {
        std::function<void()> fail;
        QString message;
    } cases[] = {
        {[] { throw BackendError(409, "rest", "23505", "duplicate key"); },
         QStringLiteral("Apartment 305 already exists. Close this window and refresh the directory.")},
        {[] { throw BackendError(403, "rest", "42501", "row-level security"); },
         QStringLiteral("Your account cannot add apartments right now. Ask your company owner to check your "
                        "access and membership.")},
        {[] { throw BackendError(400, "rest", "23514", "check"); },
         QStringLiteral("The selected apartment details were rejected. Please check the type and square "
                        "footage, then try again.")},
        {[] { throw BackendError(0, "network", "ConnectionRefusedError", "refused"); },
         QStringLiteral("The apartment could not be saved. Check your connection and try again.")},
        {[] { throw AppError::state(QStringLiteral("Cloud workspace is not connected.")); },
         QStringLiteral("The apartment could not be saved. Check your connection and try again.")},
    };
    for (const auto& c : cases) {
        // The co_return makes this lambda a coroutine, so the exception travels through the task
        // that the dialog awaits. Without it the lambda would not compile as one.
        dialog.setOnSave([&](QString, QString, std::optional<qint64>) -> QCoro::Task<void> {
            c.fail();
            co_return;
        });
        fill(QStringLiteral("305"), QStringLiteral("850"));
        runTask(dialog.runSave());
        EXPECT_EQ(dialog.error(), c.message);
        EXPECT_FALSE(dialog.busy());
        // After a failure the fields must keep their text, so the user can try again without
        // retyping.
        EXPECT_EQ(dialog.number(), QStringLiteral("305"));
        EXPECT_EQ(dialog.squareFootage(), QStringLiteral("850"));
    }
}

TEST_F(AddApartmentDialogStateTest, ASecondSaveWhileSavingDoesNothing)
{
    // Holds the save open, so the second press falls in the middle of the first.
    TestGate gate;
    int calls = 0;
    dialog.setOnSave([&](QString, QString, std::optional<qint64>) -> QCoro::Task<void> {
        ++calls;
        co_await gate.wait();
    });
    fill(QStringLiteral("305"));
    dialog.save();
    EXPECT_TRUE(dialog.busy());
    dialog.save();
    // The callback ran once: the second press was dropped and not queued.
    EXPECT_EQ(calls, 1);
    int saved = 0;
    // Connected while the save is still held, so it is in time for the signal that follows the
    // opening of the gate.
    QObject::connect(&dialog, &AddApartmentDialogState::saved, [&] { ++saved; });
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return saved == 1; }));
    EXPECT_TRUE(dialog.busy()); // closing: the buttons stay off
}
