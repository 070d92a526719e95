/*
 * Runs the residents pages' background work under bad conditions: work that fails, and a page
 * deleted while its import is running. Failures are table-driven: a case breaks the file picker or
 * the home folder, makes a page and starts its work, and one shared test body checks the busy
 * signals and the sentence shown. The deletion case stands apart because it needs a real workbook
 * and a page that does not live to the end. PageTrace records signals in both, so the checks do
 * not depend on the page's final state alone.
 */
#include "core/saas/saas_test_support.h"

#include "core/directory/resident_directory_service.h"
#include "features/residents/resident_directory_page_state.h"
#include "features/residents/resident_profile_page_state.h"
#include "features/residents/resident_service_requests_page_state.h"
#include "support/fake_file_picker.h"
#include "support/test_workbook.h"

#include <QFile>

#include <QTimer>

#include <functional>
#include <memory>

namespace {

// What a page showed, kept outside the page so that it can be read after the page is gone.
struct PageTrace {
    // One entry per busyChanged signal, in order, so a repeated or missing change shows up as a
    // list of the wrong length.
    QStringList busy;
    QStringList errors;
    QStringList notices;

    // The page is also the receiver of each connection, so the lambdas that use its pointer are
    // disconnected when it goes. The trace itself must stay alive as long as the page can still
    // signal.
    void listen(PageState* page)
    {
        QObject::connect(page, &PageState::busyChanged, page,
                         [this, page] { busy << (page->busy() ? u"on"_qs : u"off"_qs); });
        QObject::connect(page, &PageState::errorChanged, page, [this, page] { errors << page->error(); });
        QObject::connect(page, &PageState::notice, page,
                         [this](const QString& text, int) { notices << text; });
    }
};

// The same resident is saved to the directory and handed to the pages, so the id of a profile edit
// belongs to an entry that exists.
Resident storedResident()
{
    Resident r;
    r.id = u"res-1"_qs;
    r.apartmentNumber = u"4B"_qs;
    r.name = u"Ana Ruiz"_qs;
    r.email = u"ana@example.com"_qs;
    r.status = Resident::Occupied;
    return r;
}

struct ResidentsPageWork : SaasFixture {
    // The next file dialog answers with a file in a folder that does not exist.
    void answerIntoAMissingFolder(const QString& name)
    {
        // The picker is handed over to the environment and replaces the one set before, so this
        // must run before the page's work asks for a file.
        env.env().setFilePicker(std::make_unique<FakeFilePicker>(env.dir() + u"/no-such-folder/"_qs + name));
    }
};

// One failing work of a page: how the case breaks the ground under it, and the page and its work.
struct FailingWork {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    std::function<void(ResidentsPageWork&)> breakIt;
    // A factory and not a finished page, because the table is built before any fixture exists and
    // the page has to be made after breakIt has run.
    std::function<std::unique_ptr<PageState>()> page;
    std::function<QCoro::Task<void>(PageState&)> run;
    bool asNotice;        // the sentence is a notice, else the page's error text
    QString sentenceHead; // the sentence starts so (the rest is the failure's own text)
    // True expects exactly one "on" followed by one "off"; false expects no busy change at all.
    bool busyShown = true;
    bool ownWords = true; // the failure's own words follow the head, else the head is all of it
};

// Keeps ResidentsPageWork as the base, so breakIt can take the plain fixture and the other test
// can use it without a parameter.
class ResidentsFailingWork : public ResidentsPageWork, public ::testing::WithParamInterface<FailingWork> {};

TEST_P(ResidentsFailingWork, EndsNotBusyWithItsSentence)
{
    const FailingWork& c = GetParam();
    // Must come before breakIt: several cases make the home unwritable, and then this save could
    // not succeed.
    runTask(ResidentDirectoryService().save({storedResident()}));
    c.breakIt(*this);
    std::unique_ptr<PageState> page = c.page();
    PageTrace trace;
    trace.listen(page.get());
    runTask(c.run(*page));
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(trace.busy, c.busyShown ? (QStringList{u"on"_qs, u"off"_qs}) : QStringList{});
    // For an error case this list has one entry by construction, so the count below only tests
    // notices. An empty error text still fails further down, where the text must be longer than
    // the head: with an empty head, at least one character.
    const QStringList& shown = c.asNotice ? trace.notices : QStringList{page->error()};
    ASSERT_EQ(shown.size(), 1) << shown.join(u" | "_qs).toStdString();
    EXPECT_TRUE(shown[0].startsWith(c.sentenceHead)) << shown[0].toStdString();
    if (c.ownWords)
        EXPECT_GT(shown[0].size(), c.sentenceHead.size()) << "the failure's own words follow";
    else
        EXPECT_EQ(shown[0], c.sentenceHead);
    // A failure told as a notice must not also set the page's error text. For the error cases both
    // sides are empty and the line passes.
    EXPECT_EQ(c.asNotice ? page->error() : QString(), QString());
}

// Gives the factory for a page that needs no setup; the new page is returned as its PageState
// base, which is what the table stores.
template <typename Page> std::function<std::unique_ptr<PageState>()> make()
{
    return [] { return std::make_unique<Page>(); };
}

std::unique_ptr<PageState> profileOf(const Resident& resident)
{
    auto page = std::make_unique<ResidentProfilePageState>();
    page->setResident(residentToMap(resident));
    return page;
}

// In each row the page factory and the cast in run must name the same class, since static_cast
// does not check it. The closing flags are busyShown and ownWords; rows that leave them out get
// true for both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResidentsFailingWork,
    ::testing::Values(
        FailingWork{"directoryImportFromAMissingFolder",
                    [](ResidentsPageWork& t) { t.answerIntoAMissingFolder(u"residents.xlsx"_qs); },
                    make<ResidentDirectoryPageState>(),
                    [](PageState& p) { return static_cast<ResidentDirectoryPageState&>(p).runImport(); },
                    false,
                    {}},
        FailingWork{"directoryDemoOnAnUnwritableHome",
                    [](ResidentsPageWork& t) { t.env.installUnwritable(); },
                    make<ResidentDirectoryPageState>(),
                    [](PageState& p) { return static_cast<ResidentDirectoryPageState&>(p).runDemo(); },
                    false,
                    {},
                    false},
        FailingWork{"profileEditOnAnUnwritableHome", [](ResidentsPageWork& t) { t.env.installUnwritable(); },
                    [] { return profileOf(storedResident()); },
                    [](PageState& p) {
                        // Keeps the id and changes only the name, so the save is an edit of the
                        // stored resident and not a new one.
                        Resident edited = storedResident();
                        edited.name = u"Ana Ruiz-Lee"_qs;
                        return static_cast<ResidentProfilePageState&>(p).runSaveEdit(edited);
                    },
                    true, u"Could not save resident: "_qs},
        FailingWork{"profilePhotoFromAMissingFolder",
                    [](ResidentsPageWork& t) { t.answerIntoAMissingFolder(u"face.png"_qs); },
                    [] { return profileOf(storedResident()); },
                    [](PageState& p) { return static_cast<ResidentProfilePageState&>(p).runChangePhoto(); },
                    true,
                    {},
                    false},
        FailingWork{"serviceRequestOnAnUnwritableHome",
                    [](ResidentsPageWork& t) { t.env.installUnwritable(); },
                    [] {
                        // The resident is set directly, without start(), so the work reaches the
                        // save and fails there.
                        auto page = std::make_unique<ResidentServiceRequestsPageState>();
                        page->setResident(storedResident());
                        return std::unique_ptr<PageState>(std::move(page));
                    },
                    [](PageState& p) {
                        return static_cast<ResidentServiceRequestsPageState&>(p).createRequest(
                            {u"Plumbing"_qs, u"Sink Clogged"_qs, u"Slow drain"_qs, u"Medium"_qs});
                    },
                    true, u"The service request could not be saved on this computer."_qs, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A page closed while its work runs: the work's writes still land, nothing of the page is touched.
TEST_F(ResidentsPageWork, ADirectoryClosedDuringItsImportTouchesNothingAndTheImportLands)
{
    // The table has a header row and one resident, so exactly one stored entry is expected at the
    // end.
    const QString path = env.dir() + u"/west.xlsx"_qs;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        test_workbook::ofText({{"Unit", "Resident Name", "Email"}, {"2", "Ben Ode", "ben@example.com"}}));
    file.close();
    env.env().setFilePicker(std::make_unique<FakeFilePicker>(path));
    PageTrace trace;
    // A raw pointer, because the timer below deletes the page; an owner in this scope would delete
    // it a second time.
    auto* page = new ResidentDirectoryPageState;
    trace.listen(page);
    // Queued before the work starts, so the delete runs when the event loop first gets its turn,
    // after the import has begun and while it is still under way.
    QTimer::singleShot(0, page, [page] { delete page; });
    runTask(page->runImport());
    // "on" without "off" proves that the page went away in the middle of the work. If the import
    // had ended first, "off" would be here too and the case would have tested nothing.
    EXPECT_EQ(trace.busy, QStringList{u"on"_qs});
    EXPECT_TRUE(trace.notices.isEmpty());
    EXPECT_TRUE(trace.errors.isEmpty());
    // Read through a new service, since the page can no longer be asked.
    const QList<Resident> stored = runTask(ResidentDirectoryService().loadSaved());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, u"Ben Ode"_qs);
}

} // namespace
