#include "core/row_list_model.h"

#include "core/app_context.h"
#include "core/localization/app_locale_controller.h"
#include "core/localization/app_strings.h"
#include "core/page_state.h"

#include "support/coro.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// A page with one list handed to QML as a model: its rows carry a text of the language in use.
class ListedPage : public PageState {
    Q_OBJECT
    Q_PROPERTY(RowListModel* lines READ lineModel NOTIFY linesChanged)

public:
    ListedPage()
    {
        m_lines = RowListModel::following(this, &ListedPage::linesChanged, {"value", "label"}, [this] {
            QVariantList rows;
            for (int i = 0; i < m_count; ++i)
                rows.append(QVariantMap{{u"value"_qs, i}, {u"label"_qs, stringsOf().failSomethingWrong()}});
            return rows;
        });
    }
    RowListModel* lineModel() const { return m_lines; }
    void setCount(int count)
    {
        m_count = count;
        emit linesChanged();
    }

signals:
    void linesChanged();

private:
    int m_count = 2;
    RowListModel* m_lines = nullptr;
};

int roleOf(const RowListModel& model, const QByteArray& name)
{
    return model.roleNames().key(name, -1);
}

} // namespace

// The rows are read when the model is made and again on the page's signal; each role reads its
// key (the role row the whole row), a role the model was not made with reads nothing, and every
// reading tells the count, the same count too (a drop-down over the rows reads them again on it).
TEST(RowListModel, RowsFollowThePageAndEveryReadingTellsTheCount)
{
    TestEnv env;
    ListedPage page;
    RowListModel& model = *page.lineModel();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(1), roleOf(model, "value")).toInt(), 1);
    EXPECT_EQ(model.data(model.index(1), roleOf(model, "label")).toString(), u"Something went wrong."_qs);
    EXPECT_FALSE(model.data(model.index(1), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.data(model.index(1), roleOf(model, "row")).toMap(), model.get(1));
    EXPECT_EQ(model.get(1).size(), 2);
    EXPECT_FALSE(model.data(model.index(5), roleOf(model, "value")).isValid());
    EXPECT_EQ(model.get(0).value(u"value"_qs).toInt(), 0);
    EXPECT_TRUE(model.get(7).isEmpty());

    int counts = 0;
    int resets = 0;
    QObject::connect(&model, &RowListModel::countChanged, [&counts] { ++counts; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    page.setCount(3);
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.column("value"), (QVariantList{0, 1, 2}));
    page.setCount(3);
    EXPECT_EQ(counts, 2);
    EXPECT_EQ(resets, 2);
}

// A page whose rows carry their own key `row` (the stored record behind a presented line) gets
// that key as the one role named `row`: two roles of one name would leave QML to pick either.
TEST(RowListModel, ARowKeyOfItsOwnIsTheOneRoleNamedRow)
{
    const QVariantMap record{{u"user_id"_qs, u"u-1"_qs}};
    RowListModel model(
        {"title", "row"},
        [&] {
            return QVariantList{QVariantMap{{u"title"_qs, u"Ann"_qs}, {u"row"_qs, record}}};
        },
        nullptr);
    EXPECT_EQ(model.roleNames().keys(QByteArrayLiteral("row")).size(), 1);
    EXPECT_EQ(model.data(model.index(0), roleOf(model, "row")).toMap(), record);
    EXPECT_EQ(model.data(model.index(0), roleOf(model, "title")).toString(), u"Ann"_qs);
    EXPECT_EQ(model.column("row"), QVariantList{record});
}

// A language chosen while the page is shown reads its list models again, as it reads its texts.
TEST(RowListModel, ALanguageChosenLaterReadsTheRowsAgain)
{
    TestEnv env;
    AppLocaleController& language = AppContext::current().locale();
    ListedPage page;
    RowListModel& model = *page.lineModel();
    runTask(language.setLanguage(u"es"_qs));
    EXPECT_EQ(model.get(0).value(u"label"_qs).toString(), u"Algo salió mal."_qs);
    runTask(language.setLanguage(u"en"_qs));
    EXPECT_EQ(model.get(1).value(u"label"_qs).toString(), u"Something went wrong."_qs);
}

#include "row_list_model_test.moc"
