/*
 * Tests the buildings page's state in local mode, with no QML and no backend. Data is written to
 * the local stores, the page is started and waited for, and the checks read either the page's
 * totals or the floor model, which holds only what the search lets through. Where timing matters,
 * an injected source waits on gates that the test opens in a chosen order. Stores must be seeded
 * before open(), because that is when the page first loads.
 */
#include "core/saas/saas_test_support.h"

#include "features/buildings/buildings_page_state.h"
#include "features/buildings/buildings_test_support.h"
#include "support/event_wait.h"

#include <QColor>
#include <QPointer>

namespace {

struct BuildingsPageStateTest : SaasFixture {
    std::unique_ptr<BuildingsPageState> page;

    // Creates the page only now, so each test decides what the stores hold at the first load. It
    // returns once that load is no longer busy.
    void open()
    {
        page = std::make_unique<BuildingsPageState>();
        page->start();
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    }

    // The apartment cards of the floors on screen, by number.
    QVariantMap card(const QString& number) const
    {
        // Searches the filtered floors, not the whole building. A number that is not shown gives
        // an empty map, whose values read as empty strings and false.
        for (const auto& floor : page->floors()->floors()) {
            for (const QVariant& apartment : floor.apartments) {
                if (apartment.toMap().value(QStringLiteral("number")) == number)
                    return apartment.toMap();
            }
        }
        return {};
    }
    // Keeps the order of the floors and of the cards within them, so comparing with a list also
    // checks the sorting.
    QStringList shownNumbers() const
    {
        QStringList numbers;
        for (const auto& floor : page->floors()->floors()) {
            for (const QVariant& apartment : floor.apartments)
                numbers.append(apartment.toMap().value(QStringLiteral("number")).toString());
        }
        return numbers;
    }
    QStringList floorLabels() const
    {
        QStringList labels;
        for (const auto& floor : page->floors()->floors())
            labels.append(floor.label);
        return labels;
    }
};

} // namespace

TEST_F(BuildingsPageStateTest, ShowsTheLocalBuildingWithTotalsOverEveryApartment)
{
    seedSmallBuilding();
    open();

    // Plain numbers come first, in numeric order, so 12 stands before 101; the number with a
    // letter follows.
    EXPECT_EQ(page->apartments(), (QStringList{"12", "101", "210", "B10"}));
    EXPECT_EQ(page->summary(), QStringLiteral("4 apartments • 4 residents"));
    // Only "Occupied" residents make an apartment occupied.
    EXPECT_EQ(page->occupiedCount(), 1);
    // The two counts add up to the total: 4 apartments less 1 occupied leaves 3 vacant, whatever
    // residents with another status they list.
    EXPECT_EQ(page->vacantCount(), 3);
    EXPECT_EQ(floorLabels(), (QStringList{"Floor 1", "Floor 2", "Other"}));
    // Floor 1 holds the penthouse's footage: its cards take the footage's line.
    const auto anyFootage = [&](int row) {
        // The role answers for a whole floor: one apartment with a footage is enough to make it
        // true.
        return page->floors()->data(page->floors()->index(row), BuildingFloorModel::FootageRole).toBool();
    };
    EXPECT_TRUE(anyFootage(0));
    EXPECT_FALSE(anyFootage(1));
    EXPECT_FALSE(anyFootage(2));

    const QVariantMap penthouse = card(QStringLiteral("101"));
    EXPECT_EQ(penthouse.value("occupancy").toString(), QStringLiteral("2 residents"));
    EXPECT_EQ(penthouse.value("shortType").toString(), QStringLiteral("PH"));
    EXPECT_EQ(penthouse.value("squareFootage").toString(), QStringLiteral("12,500 sq ft"));
    const QVariantMap movedOut = card(QStringLiteral("210"));
    EXPECT_EQ(movedOut.value("occupancy").toString(), QStringLiteral("Vacant"));
    EXPECT_FALSE(movedOut.value("occupied").toBool());
    // No recorded type: the card shows the studio chip, the details editor starts at "Other".
    EXPECT_EQ(movedOut.value("shortType").toString(), QStringLiteral("ST"));
    EXPECT_EQ(movedOut.value("typeColor").value<QColor>(), QColor(0x8E, 0x5D, 0xE7));
    EXPECT_EQ(movedOut.value("squareFootage").toString(), QString());
    EXPECT_EQ(page->detailsOf(QStringLiteral("210")).toMap().value("type").toString(),
              QStringLiteral("Other"));
    // The card groups the digits as "12,500 sq ft", but the editor gets the bare "12500", because
    // a footage with a comma would be refused on saving.
    EXPECT_EQ(page->detailsOf(QStringLiteral("101")).toMap().value("squareFootage").toString(),
              QStringLiteral("12500"));

    const auto occupants = page->residentsFor(QStringLiteral("101"));
    ASSERT_EQ(occupants.size(), 2);
    EXPECT_EQ(occupants[0].name, QStringLiteral("Ana"));
    EXPECT_EQ(occupants[1].name, QStringLiteral("Ben"));
}

TEST_F(BuildingsPageStateTest, SearchNarrowsTheFloorsButNotTheTotals)
{
    seedSmallBuilding();
    open();

    // The search matches anywhere in the number: "10" is found in 101, 210 and B10 but not in 12.
    page->setSearch(QStringLiteral("10"));
    EXPECT_EQ(shownNumbers(), (QStringList{"101", "210", "B10"}));
    EXPECT_EQ(page->totalCount(), 4);
    EXPECT_EQ(page->occupiedCount(), 1);
    // One apartment on the floor still reads "apartments".
    EXPECT_EQ(page->floors()->data(page->floors()->index(0), BuildingFloorModel::SubtitleRole).toString(),
              QStringLiteral("1 apartments"));

    // Letter case does not matter, so "b1" finds B10.
    page->setSearch(QStringLiteral("b1"));
    EXPECT_EQ(shownNumbers(), (QStringList{"B10"}));
    page->setSearch(QStringLiteral(" 10")); // not trimmed
    EXPECT_TRUE(shownNumbers().isEmpty());
    EXPECT_EQ(page->matchCount(), 0);
}

TEST_F(BuildingsPageStateTest, OnlyTheLatestLoadIsApplied)
{
    open();
    TestGate first, second;
    int started = 0;
    page->setSource([&]() -> QCoro::Task<BuildingDirectory> {
        // Calls are numbered as they start, and the number fixes both the answer and the gate a
        // call waits on: the first gives OLD, the second NEW.
        const int mine = ++started;
        BuildingDirectory directory;
        directory.apartments = {mine == 1 ? QStringLiteral("OLD") : QStringLiteral("NEW")};
        co_await (mine == 1 ? first.wait() : second.wait());
        co_return directory;
    });
    page->reload();
    page->reload();
    // The newer load is let through first, so its answer is on the page before the older one
    // arrives.
    second.open();
    ASSERT_TRUE(waitUntil([&] { return page->apartments() == QStringList{"NEW"}; }));
    first.open(); // finishes last, started first
    // Gives the older load's continuation its turn. Without this the check could pass merely
    // because OLD had not arrived yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->apartments(), QStringList{"NEW"});
}

TEST_F(BuildingsPageStateTest, ALoadThatEndsAfterThePageClosedTouchesNothing)
{
    open();
    TestGate gate;
    bool sourceEnded = false;
    page->setSource([&]() -> QCoro::Task<BuildingDirectory> {
        co_await gate.wait();
        sourceEnded = true;
        BuildingDirectory directory;
        directory.apartments = {QStringLiteral("LATE")};
        co_return directory;
    });
    page->reload();
    // A QPointer becomes null when its object is destroyed, which proves that the waiting load
    // does not keep the page alive.
    QPointer<QObject> watched = page.get();
    page.reset();
    ASSERT_TRUE(watched.isNull());
    gate.open(); // the load's answer arrives for a page that is gone
    // Waiting for this flag makes sure the source really went on after the page was destroyed,
    // rather than staying parked at the gate.
    ASSERT_TRUE(waitUntil([&] { return sourceEnded; }));
    // Its continuation ran past the closed page without touching it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
}

// The editor's footage: only an empty field removes it; anything but a positive whole number
// changes nothing and says so.
TEST_F(BuildingsPageStateTest, DetailsEditorSavesOnlyPositiveWholeFootages)
{
    seedSmallBuilding();
    open();
    QStringList notices;
    QObject::connect(page.get(), &BuildingsPageState::notice,
                     [&](const QString& text, int) { notices.append(text); });
    const QString failed = QStringLiteral("Apartment details could not be saved. Check your connection, "
                                          "access and square footage, then try again.");

    // One sample for each way to be wrong: a grouping comma, a unit after the number, a fraction,
    // zero and a negative number.
    for (const char* refused : {"1,250", "850 sq ft", "8.5", "0", "-5"}) {
        runTask(page->runSaveDetails(QStringLiteral("101"), QStringLiteral("Studio"),
                                     QString::fromUtf8(refused)));
        ASSERT_EQ(notices.size(), 1) << refused;
        // Taking the notice out empties the list, so the next round can again expect exactly one.
        EXPECT_EQ(notices.takeFirst(), failed);
        EXPECT_EQ(runTask(ApartmentTypeService().loadSquareFootages()).value(QStringLiteral("101")), 12500)
            << refused;
        // The type sent along was "Studio"; it must not be saved when the footage next to it is
        // refused.
        EXPECT_EQ(runTask(ApartmentTypeService().load()).value(QStringLiteral("101")),
                  QStringLiteral("Penthouse"));
    }

    // Spaces around a valid number are tolerated: " 900 " is saved as 900.
    runTask(
        page->runSaveDetails(QStringLiteral("210"), QStringLiteral("1 Bedroom"), QStringLiteral(" 900 ")));
    EXPECT_EQ(card(QStringLiteral("210")).value("squareFootage").toString(), QStringLiteral("900 sq ft"));
    EXPECT_EQ(card(QStringLiteral("210")).value("shortType").toString(), QStringLiteral("1BR"));

    // A field holding only spaces counts as empty, so it removes the footage instead of being
    // refused.
    runTask(page->runSaveDetails(QStringLiteral("101"), QStringLiteral("Penthouse"), QStringLiteral("  ")));
    EXPECT_FALSE(runTask(ApartmentTypeService().loadSquareFootages()).contains(QStringLiteral("101")));
    EXPECT_EQ(card(QStringLiteral("101")).value("squareFootage").toString(), QString());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(BuildingsPageStateTest, LocalModeAddsTheApartmentLocallyWithoutTheCloud)
{
    open();
    // Counts calls to the cloud's create function, which has to stay at zero in local mode.
    int cloudCalls = 0;
    BuildingsCloud cloud;
    cloud.createApartment = [&](QString, QString, std::optional<qint64>) -> QCoro::Task<void> {
        ++cloudCalls;
        co_return;
    };
    page->setCloud(cloud);
    runTask(page->saveNewApartment(QStringLiteral("305"), QStringLiteral("2 Bedroom 1 Bathroom"), 850));
    runTask(page->saveNewApartment(QStringLiteral("306"), QStringLiteral("Studio"), std::nullopt));
    // This filter is set so that apartmentAdded() has something to clear; it must also reload,
    // since the saves alone are not what the test waits for.
    page->setSearch(QStringLiteral("30"));
    page->apartmentAdded();
    // Nothing was seeded, so the total of 2 is made up of just the two apartments saved here.
    ASSERT_TRUE(waitUntil([&] { return page->totalCount() == 2; }));

    EXPECT_EQ(cloudCalls, 0);
    EXPECT_EQ(page->search(), QString());
    EXPECT_EQ(runTask(BuildingService().loadExtraApartments()), (QStringList{"305", "306"}));
    EXPECT_EQ(card(QStringLiteral("305")).value("squareFootage").toString(), QStringLiteral("850 sq ft"));
    EXPECT_EQ(card(QStringLiteral("305")).value("shortType").toString(), QStringLiteral("2BR / 1BA"));
    // Saving without a footage leaves no entry at all, rather than a zero.
    EXPECT_FALSE(runTask(ApartmentTypeService().loadSquareFootages()).contains(QStringLiteral("306")));
}
