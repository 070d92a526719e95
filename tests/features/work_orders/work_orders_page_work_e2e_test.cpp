/*
 * Starts each part's read after a fault has been set, then checks what the part signals: busy on
 * and off once, and one sentence, as either the error or a notice. Each CloudCase sets its fault,
 * builds its part, attaches a Seen and starts the work; the shared test body then owns the part
 * and waits for it. The other two tests check the card's title after a refused read, and a picker
 * destroyed while its read runs. The recorder has to be attached before the work starts, or the
 * first busy would be missed.
 */
#include "core/saas/data/data_e2e_fixture.h"

#include "core/app_context.h"
#include "core/saas/tenant/tenant_session.h"
#include "features/work_orders/assignment_email_card_state.h"
#include "features/work_orders/assignment_picker_state.h"
#include "features/work_orders/work_order_dialog_state.h"
#include "support/counting_network.h"
#include "support/event_wait.h"

#include <QTimer>

#include <functional>
#include <memory>

// The parts of the service request pages that read the cloud only (the assignment picker, the
// assignment e-mail card, the editor's staff list) against a workspace server that refuses them.

namespace {

// The connections made in watch() capture the address of this object, so it must not be copied or
// moved afterwards and must outlive the part. The tests declare it before the part, so it is
// destroyed after it.
struct Seen {
    QStringList busy;
    QStringList errors;
    QStringList notices;
    int changes = 0; // the part's own "changed" after its work

    // The part is both sender and context of each connection, so the connections end with it and
    // the captured pointer is not used after its death. The value is read back when the signal
    // arrives, which keeps the states in order.
    template <typename Part> void watch(Part* part)
    {
        QObject::connect(part, &PageState::busyChanged, part,
                         [this, part] { busy << (part->busy() ? u"on"_qs : u"off"_qs); });
        QObject::connect(part, &PageState::errorChanged, part, [this, part] { errors << part->error(); });
        QObject::connect(part, &PageState::notice, part,
                         [this](const QString& text, int) { notices << text; });
    }
};

const QStringList OnOff{u"on"_qs, u"off"_qs};

// The owner of a fresh organization, signed in, with the organization active.
struct CloudPartsTest : DataE2eFixture {
    QString org;
    CountingNetwork* network = nullptr;

    // The sign-in and the active organization are in place before a test body makes its part; org
    // is also what the faults are matched against.
    void SetUp() override
    {
        DataE2eFixture::SetUp();
        network = CountingNetwork::install();
        signIn(workspace.manager);
        org = workspace.organizationId;
        runTask(AppContext::current().tenantSession().setActiveOrganization(org));
    }
    // The organization's members (the picker's and the editor's read) are refused.
    void membersRefused() { faults.failRequests("GET", u"/rest/v1/organization_members"_qs, org); }
};

// An empty error or notice is an expectation too: the first must stay empty and the second must
// not come at all.
struct CloudCase {
    const char* name;
    std::function<std::unique_ptr<PageState>(CloudPartsTest&, Seen&)> run;
    QString error;
    QString notice;
};

class CloudPartFailure : public CloudPartsTest, public ::testing::WithParamInterface<CloudCase> {};

TEST_P(CloudPartFailure, BusyEndsAndTheSentenceIsShown)
{
    const CloudCase& c = GetParam();
    Seen seen;
    const std::unique_ptr<PageState> part = c.run(*this, seen);
    // The whole list is compared, so a part that stays at "on", or goes busy a second time before
    // the check, does not match; the message then prints the sequence that was seen.
    ASSERT_TRUE(waitUntil([&] { return seen.busy == OnOff; }, 15000))
        << seen.busy.join(u" "_qs).toStdString();
    EXPECT_FALSE(part->busy());
    EXPECT_EQ(part->error(), c.error);
    EXPECT_EQ(seen.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
}

INSTANTIATE_TEST_SUITE_P(
    Parts, CloudPartFailure,
    ::testing::Values(CloudCase{"picker",
                                [](CloudPartsTest& t, Seen& seen) -> std::unique_ptr<PageState> {
                                    t.membersRefused();
                                    auto picker = std::make_unique<AssignmentPickerState>();
                                    seen.watch(picker.get());
                                    picker->load();
                                    return picker;
                                },
                                u"Unable to load company members. Check your connection and retry."_qs,
                                {}},
                      CloudCase{"editorStaff",
                                [](CloudPartsTest& t, Seen& seen) -> std::unique_ptr<PageState> {
                                    // The same refusal as for the picker, but here the sentence is
                                    // expected as a notice and the error must stay empty.
                                    t.membersRefused();
                                    auto editor = std::make_unique<WorkOrderDialogState>();
                                    seen.watch(editor.get());
                                    editor->loadAssignableStaff();
                                    return editor;
                                },
                                {},
                                u"Unable to load company members. Check your connection and retry."_qs},
                      CloudCase{"emailCard",
                                [](CloudPartsTest& t, Seen& seen) -> std::unique_ptr<PageState> {
                                    const QString id = u"1772874300000888"_qs;
                                    t.faults.failRequests("GET", u"/rest/v1/work_orders"_qs, {id, t.org});
                                    auto card = std::make_unique<AssignmentEmailCardState>();
                                    // Set before the recorder is attached, so only signals from
                                    // refresh() onwards are recorded.
                                    card->setWorkOrderId(id);
                                    seen.watch(card.get());
                                    card->refresh();
                                    return card;
                                },
                                u"Unable to load"_qs,
                                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloudPartsTest, TheCardNamesTheFailedReadInItsTitle)
{
    const QString id = u"1772874300000889"_qs;
    faults.failRequests("GET", u"/rest/v1/work_orders"_qs, {id, org});
    AssignmentEmailCardState card;
    card.setWorkOrderId(id);
    // runTask() carries the read to its end, so the title can be checked at once without waiting
    // for signals.
    runTask(card.read());
    EXPECT_EQ(card.title(), u"Staff assignment email: Unable to load"_qs);
}

// A picker closed while it reads touches nothing once the read ends.
TEST_F(CloudPartsTest, APickerClosedDuringItsReadTouchesNothing)
{
    // The pass that succeeds comes first because nothing in the test lifts the refusal once it is
    // set.
    for (const bool refused : {false, true}) {
        if (refused)
            membersRefused();
        Seen seen;
        auto picker = std::make_unique<AssignmentPickerState>();
        seen.watch(picker.get());
        QObject::connect(picker.get(), &AssignmentPickerState::changed, [&] { ++seen.changes; });
        // Taken anew in each pass, so that the wait below is met by this pass's request and not by
        // the one of the pass before.
        const int reads = network->count("GET", u"/rest/v1/organization_members"_qs);
        picker->load();
        // A zero timer fires on the next turn of the event loop, after load() has returned, so the
        // picker is destroyed with its work already started.
        QTimer::singleShot(0, picker.get(), [&picker] { picker.reset(); });
        ASSERT_TRUE(waitUntil([&] { return !picker; }));
        // The read ends meanwhile: its request answered, and what the answer resumed has run.
        ASSERT_TRUE(waitUntil([&] {
            return network->count("GET", u"/rest/v1/organization_members"_qs) > reads &&
                   network->allAnswered();
        }));
        // The "off" is missing because the picker was destroyed before its read could end; an
        // "off" here would mean that the resumed read still reached it.
        EXPECT_EQ(seen.busy, QStringList{u"on"_qs}) << "refused: " << refused;
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_EQ(seen.changes, 1) << "only the busy of the start";
    }
}

} // namespace
