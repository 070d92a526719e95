/*
 * Checks the access rules by calling them directly on rows built in memory: who may invite which
 * role, who may change which member, and the texts a member line and an online row show. The
 * member helper builds the rows, and the tables of cases hand them to static functions of
 * AccessManagementPageState or to a StaffAccessSnapshot. Only the last test makes a card object
 * and runs its tasks to see how it behaves with no cloud.
 */
#include "features/settings/access_management_page_state.h"

#include "core/saas/saas_test_support.h"

namespace {

using Row = AccessManagementPageState::Row;

// A null role, status or email leaves its key out of the row, while an empty string stores the key
// with empty text; the tables use both forms. An empty userId leaves user_id out as well, as for
// someone invited who has no account yet. It must not be null, because its first character is
// read.
Row member(const char* userId, const char* role, const char* status = "active", const char* name = "",
           const char* email = nullptr)
{
    Row row{{"id", QStringLiteral("m-%1").arg(QLatin1String(userId))},
            {"profiles", QVariantMap{{"full_name", QString::fromUtf8(name)}}}};
    if (*userId)
        row.insert("user_id", QString::fromLatin1(userId));
    if (role)
        row.insert("role", QString::fromLatin1(role));
    if (status)
        row.insert("status", QString::fromLatin1(status));
    if (email)
        row.insert("email", QString::fromUtf8(email));
    return row;
}

// Keeps the order of the choices, so comparing the result with a QStringList checks the order of
// the menu as well as its content.
QStringList choiceValues(const QVariantList& choices)
{
    QStringList values;
    for (const QVariant& c : choices)
        values.append(c.toMap().value("value").toString());
    return values;
}

struct AccessRulesTest : SaasFixture {};

} // namespace

// Roles are compared as stored: " manager" or "Admin" grant nothing.
TEST_F(AccessRulesTest, WhoMayInviteWhichRole)
{
    // The invitable values are narrower than the stored ones: an admin is refused "technician",
    // although member rows carry that role, and the same level is invited as "maintenance_staff".
    const struct {
        const char* own;
        const char* role;
        bool allowed;
    } cases[] = {
        {"owner", "manager", true},
        {"admin", "manager", true},
        {"manager", "manager", false},
        {"manager", "maintenance_staff", true},
        {"manager", "front_desk", true},
        {"manager", "resident_portal", true},
        {"owner", "owner", false},
        {"owner", "admin", false},
        {"admin", "technician", false},
        {"front_desk", "resident_portal", false},
        {"Admin", "front_desk", false},
        {" manager", "front_desk", false},
        {"resident_portal", "resident_portal", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessManagementPageState::canInviteRole(c.own, c.role), c.allowed)
            << c.own << " " << c.role;
    // These lists must agree with the table above, or the menu would offer a level that
    // canInviteRole refuses. A manager gets the admin's list without "manager", in the same order.
    EXPECT_EQ(choiceValues(AccessManagementPageState::roleChoicesFor("manager")),
              (QStringList{"maintenance_staff", "front_desk", "resident_portal"}));
    EXPECT_EQ(choiceValues(AccessManagementPageState::roleChoicesFor("admin")),
              (QStringList{"manager", "maintenance_staff", "front_desk", "resident_portal"}));
}

TEST_F(AccessRulesTest, WhoMayChangeWhichMember)
{
    // The two concierge rows differ only in who asks: the owner may change that role and an admin
    // may not. The "me" row carries the caller's own id, so it is refused even to an owner, who
    // may change an admin.
    const struct {
        const char* own;
        Row row;
        bool allowed;
    } cases[] = {
        {"owner", member("", "technician", "invited", "", "new@x.test"), false}, // no user id yet
        {"owner", member("me", "manager"), false},                               // themselves
        {"admin", member("u1", "owner"), false},
        {"owner", member("u1", "admin"), true},
        {"owner", member("u1", "concierge"), true},
        {"admin", member("u1", "admin"), false},
        {"admin", member("u1", "manager"), true},
        {"admin", member("u1", "viewer"), true},
        {"admin", member("u1", "concierge"), false},
        {"manager", member("u1", "manager"), false},
        {"manager", member("u1", "technician"), true},
        {"manager", member("u1", "inspector"), true},
        {"manager", member("u1", nullptr), false}, // no role: not one of the lists
        {"front_desk", member("u1", "resident_portal"), false},
    };
    // A row without a role prints nothing after "on", which marks the nullptr case in a failure
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(AccessManagementPageState::canEditMember(c.own, "me", c.row), c.allowed)
            << c.own << " on " << c.row.value("role").toString().toStdString();
}

// An invited member is titled by the e-mail given at the invitation, shown once; other members by
// their name with the e-mail below; the level and the status form the last line.
TEST_F(AccessRulesTest, AMembersLineNamesItAndOffersWhatTheRulesAllow)
{
    // The statusAction column is the status the menu would set next: "suspended" for an active
    // member, "active" for a suspended one, and empty for pending or invited. It is separate from
    // canEdit, so Pat can be edited yet has no status action. With role and status both missing,
    // the line reads "Resident Portal • Active". Spaces around names and e-mails are trimmed.
    const struct {
        Row row;
        const char* own;
        const char* title;
        const char* emailLine;
        const char* detail;
        bool canEdit;
        const char* statusAction;
    } cases[] = {
        {member("", "front_desk", "invited", "", "  new@x.test "), "owner", "new@x.test", "",
         "Front Desk / Concierge • Invited", false, ""},
        {member("u1", "technician", "active", " Tomas Tech ", "tomas@x.test"), "manager", "Tomas Tech",
         "tomas@x.test", "Maintenance Staff • Active", true, "suspended"},
        {member("u1", nullptr, nullptr, "", nullptr), "owner", "Company user", "", "Resident Portal • Active",
         true, "suspended"},
        {member("u1", "manager", "suspended", "Sam"), "admin", "Sam", "", "Manager • Suspended", true,
         "active"},
        {member("u1", "front_desk", "pending", "Pat"), "admin", "Pat", "", "Front Desk / Concierge • Pending",
         true, ""},
        {member("u1", "viewer", "invited", "Vic", ""), "admin", "Vic", "", "Resident Portal • Invited", true,
         ""},
    };
    for (const auto& c : cases) {
        // The caller's id is "me" and no row carries it, so canEdit here depends on the roles and
        // on having a user id, not on the refusal to change oneself.
        const QVariantMap line = AccessManagementPageState::memberLine(c.row, c.own, "me");
        SCOPED_TRACE(c.title);
        EXPECT_EQ(line.value("title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(line.value("emailLine").toString(), QString::fromUtf8(c.emailLine));
        // The bullet is three bytes in UTF-8, so fromLatin1 would turn it into three characters
        // and the comparison would fail.
        EXPECT_EQ(line.value("detail").toString(), QString::fromUtf8(c.detail));
        EXPECT_EQ(line.value("canEdit").toBool(), c.canEdit);
        EXPECT_EQ(line.value("statusAction").toString(), QString::fromLatin1(c.statusAction));
    }
}

// Two presence rows of members without a name or an e-mail both read "this staff member"; a row
// no member matches reads "Company user", and a member without a role is just "Online now".
TEST_F(AccessRulesTest, OnlineRowsAreNamedAfterTheirMembers)
{
    // Member c stores an empty role, not a missing one, and an e-mail with spaces around it that
    // must come out trimmed as its name.
    const QList<Row> members{member("a", "technician"), member("b", "front_desk"),
                             member("c", "", "active", "", " c@x.test "),
                             member("d", "manager", "active", "Dana")};
    const StaffAccessSnapshot read(QStringLiteral("admin"), QStringLiteral("org"), members);
    const struct {
        const char* user;
        const char* name;
        const char* detail;
    } cases[] = {
        {"a", "this staff member", "Maintenance Staff"},
        {"b", "this staff member", "Front Desk / Concierge"},
        {"c", "c@x.test", "Online now"},
        {"d", "Dana", "Manager"},
        {"z", "Company user", "Online now"},
    };
    for (const auto& c : cases) {
        // The presence row carries nothing but the user id, so name and detail must come from the
        // member with the same id; "z" has none and gets the fallbacks.
        const Row presence{{"user_id", QString::fromLatin1(c.user)}};
        EXPECT_EQ(read.onlineName(presence), QString::fromUtf8(c.name)) << c.user;
        EXPECT_EQ(read.onlineDetail(presence), QString::fromUtf8(c.detail)) << c.user;
    }
}

// Without a cloud the card reads nothing and stops loading; an invitation is refused before any
// call, whatever is typed.
TEST_F(AccessRulesTest, WithoutACloudNothingIsRead)
{
    AccessManagementPageState card;
    EXPECT_FALSE(card.cloudReady());
    runTask(card.load());
    EXPECT_FALSE(card.loading());
    EXPECT_TRUE(card.memberRows().isEmpty());
    // A missing cloud is not reported as an error by load, so any error seen below comes from the
    // invitation.
    EXPECT_EQ(card.error(), QString());
    card.setEmail("no-at-sign");
    runTask(card.sendInvitation());
    // The address is judged even with no cloud: the error is about the e-mail, not the missing
    // workspace.
    EXPECT_EQ(card.error(), QStringLiteral("Enter a valid employee email address."));
}
