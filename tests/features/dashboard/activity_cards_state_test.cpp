/*
 * Checks the state objects behind the cards and the vendor panel directly, with no QML and no
 * ready cloud. Loads and writes are run to their end with runTask, after which the flags and
 * sentences left behind are compared. The remaining tests call the plain functions that the
 * dialogs lean on: who may update an entry, which words and dates a dialog opens with, and which
 * texts are refused.
 */
#include "features/dashboard/organization_activity_card_state.h"
#include "features/dashboard/shift_log_card_state.h"
#include "features/home/vendor_contacts_state.h"

#include "core/saas/saas_test_support.h"
#include "support/local_zone.h"

namespace {

// Without a ready cloud: nothing is read, nothing opened, and a write fails with its sentence.
struct ActivityCardsStateTest : SaasFixture {};

// A stored row cut down to its id, type and author. It serves both the permission checks and the
// save that updates an existing entry.
QJsonObject entry(const char* type, const char* author)
{
    return QJsonObject{{"id", "7"}, {"entry_type", type}, {"author_user_id", author}};
}

} // namespace

// Runs reads and then writes on the same three objects. A read without a cloud ends quietly, with
// no error, whereas a write has to leave a sentence for the user.
TEST_F(ActivityCardsStateTest, WithoutACloudTheCardsReadNothingAndTheActivityCardStaysHidden)
{
    ShiftLogCardState log;
    OrganizationActivityCardState activity;
    VendorContactsState vendors;
    // The log counts as loading before its first load() has run, so a card does not look empty
    // before anything was asked; load() must clear this even when there is nothing to read.
    EXPECT_TRUE(log.loading());
    runTask(log.load());
    runTask(activity.load());
    runTask(vendors.load());
    // The element type is spelled out because the three pointers have different types, from which
    // a plain braced list could not deduce one. Through the shared base, the same end state is
    // required of each card.
    for (CloudCardState* card : std::initializer_list<CloudCardState*>{&log, &activity, &vendors}) {
        EXPECT_FALSE(card->cloudReady());
        EXPECT_FALSE(card->loading());
        EXPECT_FALSE(card->hasRows());
        EXPECT_EQ(card->error(), QString());
        // No channel name means that there is nothing to subscribe to for live changes.
        EXPECT_EQ(card->channelName(), QString());
    }
    EXPECT_FALSE(activity.shown());

    // A manager without a cloud can still open the vendor dialog; saving fails and says so.
    runTask(vendors.save(std::nullopt, QStringLiteral("Acme Plumbing"), QStringLiteral("555-0100")));
    EXPECT_EQ(vendors.message(), QStringLiteral("Could not save vendor contact."));
    // Busy has to be cleared on failure as well, or the panel would stay locked after one failed
    // save.
    EXPECT_FALSE(vendors.busy());
    runTask(vendors.removeRow(QJsonObject{{"id", "1"}, {"name", "Acme"}}));
    // The message of the failed save is replaced by that of the failed removal; the two share one
    // place.
    EXPECT_EQ(vendors.message(), QStringLiteral("Could not remove vendor."));

    QStringList notices;
    // Connected before the first save so that no notice can slip by. The list must still be empty
    // after both failures: a failed save reports through error() and emits no notice.
    QObject::connect(&log, &PageState::notice, [&](const QString& text) { notices.append(text); });
    // With no row given this is a new entry, and the failure speaks of recording. The next call
    // passes a stored row, and its failure speaks of updating.
    runTask(log.save(std::nullopt,
                     {QDate(2026, 3, 7), QStringLiteral("Evening"), QStringLiteral("Quiet"), false}));
    EXPECT_EQ(log.error(), QStringLiteral("Could not record the activity. Check your connection and retry."));
    runTask(log.save(entry("activity", "u1"),
                     {QDate(2026, 3, 7), QStringLiteral("E"), QStringLiteral("Q"), false}));
    EXPECT_EQ(log.error(), QStringLiteral("Could not update the activity. Check your access and retry."));
    EXPECT_FALSE(log.saving());
    EXPECT_TRUE(notices.isEmpty());
}

// Roles as stored: a concierge or technician updates only their own activities, front desk every
// activity, owner, admin and manager every row; instructions only the last three.
TEST_F(ActivityCardsStateTest, WhoMayUpdateAnEntryGoesByTheRoleAsStored)
{
    // The three flags are the answers expected for the user's own activity, someone else's
    // activity, and an instruction. The last row has a capital M: the role is matched exactly, so
    // "Manager" gets no more than a user without a membership.
    const struct {
        const char* role;
        bool ownActivity;
        bool othersActivity;
        bool instruction;
    } cases[] = {
        {"owner", true, true, true},       {"admin", true, true, true},
        {"manager", true, true, true},     {"front_desk", true, true, false},
        {"concierge", true, false, false}, {"technician", true, false, false},
        {"", true, false, false}, // no membership
        {"Manager", true, false, false},
    };
    const QString me = QStringLiteral("u1");
    for (const auto& c : cases) {
        const QString role = QString::fromUtf8(c.role);
        EXPECT_EQ(ShiftLogCardState::mayUpdate(role, me, entry("activity", "u1")), c.ownActivity) << c.role;
        EXPECT_EQ(ShiftLogCardState::mayUpdate(role, me, entry("activity", "u2")), c.othersActivity)
            << c.role;
        // The instruction is the user's own, so a false here shows that authorship alone does not
        // open an instruction for update: a concierge may change activity "u1" wrote, but not an
        // instruction by the same author.
        EXPECT_EQ(ShiftLogCardState::mayUpdate(role, me, entry("manager_instruction", "u1")), c.instruction)
            << c.role;
    }
    // Unknown user: nobody's own.
    EXPECT_FALSE(ShiftLogCardState::mayUpdate(QStringLiteral("technician"), QString(),
                                              QJsonObject{{"entry_type", "activity"}}));
}

// Covers the words for both positions of the switch, for new and existing entries, and the two
// blank checks, where an empty result means the text is accepted.
TEST_F(ActivityCardsStateTest, TheDialogFollowsTheSwitchAndRefusesBlankTexts)
{
    ShiftLogCardState log;
    // The four combinations of the two flags. The title and the button depend on both, while the
    // entry label depends on the instruction flag alone.
    const struct {
        bool instruction;
        bool updating;
        const char* title;
        const char* entryLabel;
        const char* primary;
    } cases[] = {
        {true, false, "Add manager instruction", "Instruction for staff", "ADD INSTRUCTION"},
        {true, true, "Update manager instruction", "Instruction for staff", "SAVE INSTRUCTION"},
        {false, false, "Log building activity", "Building activity / situation", "RECORD ACTIVITY"},
        {false, true, "Update building activity", "Building activity / situation", "SAVE UPDATE"},
    };
    for (const auto& c : cases) {
        const QVariantMap words = log.dialogWords(c.instruction, c.updating);
        EXPECT_EQ(words.value("title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(words.value("entryLabel").toString(), QString::fromUtf8(c.entryLabel));
        EXPECT_EQ(words.value("primary").toString(), QString::fromUtf8(c.primary));
    }
    EXPECT_EQ(log.dialogWords(true, false).value("entryHint").toString(),
              QStringLiteral("Write the direction staff should follow."));

    // Spaces around a text are ignored when judging it: three spaces are refused, " Evening "
    // passes. For the entry, newlines and tabs count as blank too.
    EXPECT_EQ(log.shiftLabelError(QStringLiteral("   ")), QStringLiteral("Enter the shift or team name."));
    EXPECT_EQ(log.shiftLabelError(QStringLiteral(" Evening ")), QString());
    EXPECT_EQ(log.entryError(QStringLiteral("\n \t")),
              QStringLiteral("Enter the building activity or situation."));
    EXPECT_EQ(log.entryError(QStringLiteral("x")), QString());
}

// The dialog opens on today, or on the row's date when it parses; the picker offers January 1
// five years back up to today.
TEST_F(ActivityCardsStateTest, TheDialogDateStartsFromTheRowAndThePickerSpansFiveYears)
{
    LocalZone zone("America/New_York");
    env.clock().set(QDateTime(QDate(2026, 3, 8), QTime(3, 0), Qt::UTC)); // March 7 in New York
    ShiftLogCardState log;
    // An empty value stands for a new entry: the dialog starts on today, with the switch off.
    const QVariantMap fresh = log.dialogStart({}).toMap();
    // The month is counted from 1, as QDate does, so March is 3; JavaScript's Date counts from 0,
    // which matters to QML code that uses these parts.
    EXPECT_EQ(QDate(fresh["year"].toInt(), fresh["month"].toInt(), fresh["day"].toInt()), QDate(2026, 3, 7));
    EXPECT_FALSE(fresh["instruction"].toBool());

    // A full row: its own date wins over today's, and its type sets the switch.
    const QVariantMap stored = log.dialogStart(QVariantMap{{"shift_date", "2025-12-24"},
                                                           {"shift_label", "Night"},
                                                           {"entry", "Boiler check"},
                                                           {"entry_type", "manager_instruction"}})
                                   .toMap();
    EXPECT_EQ(QDate(stored["year"].toInt(), stored["month"].toInt(), stored["day"].toInt()),
              QDate(2025, 12, 24));
    EXPECT_EQ(stored["shiftLabel"].toString(), QStringLiteral("Night"));
    EXPECT_EQ(stored["entry"].toString(), QStringLiteral("Boiler check"));
    EXPECT_TRUE(stored["instruction"].toBool());
    // "soon" is no date, so the day falls back to today, the 7th. The label missing from the row
    // comes out empty.
    const QVariantMap unparsable = log.dialogStart(QVariantMap{{"shift_date", "soon"}}).toMap();
    EXPECT_EQ(unparsable["day"].toInt(), 7);
    EXPECT_EQ(unparsable["shiftLabel"].toString(), QString());

    // Always January 1, whatever today's day and month: 2026 - 5 gives 2021, and the last date is
    // the local today, not the UTC March 8.
    EXPECT_EQ(log.firstPickerDate(), QDate(2021, 1, 1));
    EXPECT_EQ(log.lastPickerDate(), QDate(2026, 3, 7));
    EXPECT_EQ(log.dateText(2026, 3, 7), QStringLiteral("3/7/2026"));
}

// Runs the same texts through both checks to show where their limits part: two characters do for a
// name, a number needs three.
TEST_F(ActivityCardsStateTest, AVendorNeedsTwoCharactersOfNameAndThreeOfNumberOnceTrimmed)
{
    VendorContactsState vendors;
    // Lengths are taken after trimming: " A " counts as 1 and fails both, " 12 " counts as 2 and
    // passes as a name only, "911" counts as 3 and passes both.
    const struct {
        const char* text;
        bool nameOk;
        bool phoneOk;
    } cases[] = {
        {"A", false, false},   {"    ", false, false}, {" A ", false, false}, {"12", true, false},
        {" 12 ", true, false}, {"911", true, true},    {"Al", true, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // An empty error means the text is accepted, hence isEmpty() is set against the expected
        // verdict.
        EXPECT_EQ(vendors.nameError(text).isEmpty(), c.nameOk) << c.text;
        EXPECT_EQ(vendors.phoneError(text).isEmpty(), c.phoneOk) << c.text;
    }
    EXPECT_EQ(vendors.nameError(QStringLiteral("A")), QStringLiteral("Enter a vendor name."));
    EXPECT_EQ(vendors.phoneError(QStringLiteral("12")), QStringLiteral("Enter a contact number."));
    EXPECT_EQ(vendors.removeQuestion(QVariantMap{{"name", "Acme Plumbing"}}),
              QStringLiteral("Remove Acme Plumbing from this company directory?"));
}
