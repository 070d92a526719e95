/*
 * Exercises the shared QML components and the C++ classes behind them. Most tests load one
 * component or a small page through a QmlHarness, find its inner items by object name and compare
 * their properties with the expected layout, text or image state. Logos are encoded in memory, so
 * the tests know their exact size and type. Two tests go below the properties: one adds up the
 * triangles of the gradient fill's geometry, the other compares pixels grabbed from the window.
 * Items can be looked up only after a load, and image state only once loading has ended.
 */
#include "core/ui/diagonal_gradient_fill.h"
#include "core/ui/image_data.h"
#include "support/qml_harness.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGGeometryNode>

#include <algorithm>
#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// Serves both as the fallback handed to BrandMark and as the source expected back when a logo is
// rejected.
const QString appIcon = QStringLiteral("qrc:/assets/branding/korvalinde_app_icon.png");

// The format name goes straight to QImage::save, so one helper makes both PNG and JPEG data. The
// default size is not square, which lets a swapped width and height show up.
QByteArray encodedImage(const char* format, QSize size = QSize(6, 4))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x14, 0x6C, 0xBE));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString pngBase64(QSize size = QSize(6, 4))
{
    // toBase64 uses the standard alphabet with padding and no line breaks by default, the form
    // that the strict decoder must accept.
    return QString::fromLatin1(encodedImage("PNG", size).toBase64());
}

bool isText(const QObject* o)
{
    // The check goes by class name because QQuickText is not in Qt's public headers. inherits also
    // accepts subclasses, and a null object counts as no text.
    return o && o->inherits("QQuickText");
}

// Visible text items of the tree whose top lies at or below the given scene y.
QList<QQuickItem*> visibleTextsBelow(QQuickItem* root, qreal sceneY)
{
    QList<QQuickItem*> out;
    // The walk is breadth first, so siblings come out in child order. The MetricCard tests index
    // into the result and depend on that order. The root must not be null.
    QList<QQuickItem*> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        // An item's visibility includes that of its parents, so nothing under a hidden item can be
        // visible and the whole branch is dropped.
        if (!item->isVisible())
            continue;
        // The position is taken in scene coordinates, since y alone is relative to each item's own
        // parent. Children are queued whether or not the item itself qualifies.
        if (isText(item) && item->mapToScene(QPointF(0, 0)).y() >= sceneY)
            out << item;
        queue << item->childItems();
    }
    return out;
}

} // namespace

// ImageData decodes strictly: anything but clean standard base64 counts as no image.
struct LogoCase {
    const char* name;
    QString logo;
    QString urlPrefix; // "" when no image
};

class ImageDataTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(ImageDataTest, DataUrlFromBase64)
{
    const auto& c = GetParam();
    // Only the base64 text goes in, with no type beside it, so the MIME type in the result has to
    // come from the decoded bytes.
    const QString url = ImageData().dataUrlFromBase64(c.logo);
    // Every string starts with an empty prefix, so the cases without an image need an equality
    // check of their own. The other branch prints just the first 60 characters, as a data URL can
    // be long.
    if (c.urlPrefix.isEmpty())
        EXPECT_EQ(url, QString());
    else
        EXPECT_TRUE(url.startsWith(c.urlPrefix)) << url.left(60).toStdString();
}

// The embedded newline case is the valid PNG text with one character added, so the newline alone
// must cause the rejection. Likewise "ab-_" has a proper length of four and differs from standard
// base64 only by its last two characters.
INSTANTIATE_TEST_SUITE_P(
    Logos, ImageDataTest,
    ::testing::Values(LogoCase{"empty", QString(), QString()},
                      LogoCase{"badCharacters", QStringLiteral("iVBO$$w0KGgo="), QString()},
                      LogoCase{"urlSafeAlphabet", QStringLiteral("ab-_"), QString()},
                      LogoCase{"embeddedNewline", pngBase64().insert(8, QLatin1Char('\n')), QString()},
                      LogoCase{"nonLatin", QStringLiteral("iVBOR\u00e9w0K"), QString()},
                      LogoCase{"png", pngBase64(), QStringLiteral("data:image/png;base64,")},
                      LogoCase{"jpeg", QString::fromLatin1(encodedImage("JPG").toBase64()),
                               QStringLiteral("data:image/jpeg;base64,")}),
    [](const auto& info) { return std::string(info.param.name); });

// Every kit component loads on its own without a QML warning.
struct ComponentCase {
    // Used both as the QML type to load and as the test's name, so it must hold nothing but
    // characters that GoogleTest allows in names.
    const char* name;
    QVariantMap properties;
};

class KitComponentTest : public ::testing::TestWithParam<ComponentCase> {};

TEST_P(KitComponentTest, LoadsWithoutWarnings)
{
    QmlHarness qml;
    auto* item =
        qobject_cast<QQuickItem*>(qml.load(QString::fromLatin1(GetParam().name), GetParam().properties));
    ASSERT_NE(item, nullptr);
    // No case passes a width or height, so a size above zero has to come from the component
    // itself.
    EXPECT_GT(item->width(), 0);
    EXPECT_GT(item->height(), 0);
}

// A new component is covered by adding a row with the properties it needs to show something.
INSTANTIATE_TEST_SUITE_P(
    Kit, KitComponentTest,
    ::testing::Values(
        ComponentCase{"BrandMark", {{"size", 70}}},
        ComponentCase{"AppPageHeader",
                      {{"title", "Reports"}, {"subtitle", "Every report"}, {"icon", "bar_chart_rounded"}}},
        ComponentCase{"MetricCard",
                      {{"label", "APARTMENTS"}, {"value", "12"}, {"icon", "apartment_rounded"}}},
        ComponentCase{
            "FeatureCard",
            {{"eyebrow", "Parking"}, {"title", "Garage"}, {"actionLabel", "Open"}, {"icon", "garage"}}},
        ComponentCase{"SectionCard", {{"title", "Parcels at Front Desk"}, {"subtitle", "Waiting"}}},
        ComponentCase{"MaterialIcon", {{"name", "apartment_rounded"}}},
        ComponentCase{"AppBar", {{"title", "Inspection"}, {"backName", "back"}}},
        ComponentCase{"AppTextField", {{"label", "Inspector"}, {"iconName", "person"}}},
        ComponentCase{"AppTextArea", {{"label", "Notes"}, {"lines", 4}, {"labelAbove", true}}},
        ComponentCase{"AppDropdown", {{"label", "Status"}, {"items", QStringList{"Open", "Closed"}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The icon names the kit uses exist in the bundled font: each draws as one glyph of the icon's size.
class MaterialIconTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MaterialIconTest, DrawsOneGlyph)
{
    QmlHarness qml;
    auto* icon = qobject_cast<QQuickItem*>(qml.load("MaterialIcon", {{"name", GetParam()}, {"size", 24}}));
    ASSERT_NE(icon, nullptr);
    // The glyph is taken as the icon's single child, so a second child would make the measurement
    // below ambiguous.
    ASSERT_EQ(icon->childItems().size(), 1);
    const QQuickItem* glyph = icon->childItems().first();
    // A name the font knows is drawn as one square glyph, about 24 wide at size 24. An unknown
    // name is spelled out letter by letter and comes out far wider, which the tolerance of one
    // pixel rejects.
    EXPECT_NEAR(glyph->property("contentWidth").toReal(), 24, 1) << "drawn as letters, not an icon";
}

INSTANTIATE_TEST_SUITE_P(KitIcons, MaterialIconTest,
                         ::testing::Values("apartment_rounded", "arrow_outward_rounded",
                                           "arrow_forward_rounded", "storefront_outlined",
                                           "local_parking_rounded"));

// BrandMark: the logo when it decodes, else the application icon, else the building icon.
class BrandMarkTest : public ::testing::Test {
protected:
    // Returns null when the component fails to load or is no visual item, so callers assert on the
    // result before using the accessors below.
    QQuickItem* load(const QString& logo, const QString& fallback = appIcon)
    {
        return qobject_cast<QQuickItem*>(
            qml.load("BrandMark", {{"logo", logo}, {"size", 70}, {"fallbackSource", fallback}}));
    }
    // Looks the item up afresh on each call and so needs a successful load first.
    QQuickItem* image() { return qml.find("brandMarkImage"); }
    // Data URLs decode off the UI thread.
    int settledStatus()
    {
        // The result of the wait is ignored on purpose of the return value: after a timeout the
        // status is still ImageLoading, and the caller's comparison fails on that.
        qml.waitFor([this] { return image()->property("status").toInt() != ImageLoading; });
        return image()->property("status").toInt();
    }
    QQuickItem* building() { return qml.find("brandMarkBuilding"); }
    // The status is read as a plain int through the property system, so these numbers must match
    // the values of QML's Image.status.
    static constexpr int ImageReady = 1;   // Image.Ready
    static constexpr int ImageLoading = 2; // Image.Loading
    // GoogleTest builds a new fixture for each test, so every test gets its own harness and
    // nothing loaded earlier can be found by name.
    QmlHarness qml;
};

// BrandMarkTest already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BrandMarkFallbackTest : public BrandMarkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BrandMarkFallbackTest, EmptyOrMalformedLogoShowsTheAppIcon)
{
    ASSERT_NE(load(QString::fromLatin1(GetParam())), nullptr);
    // A fallback source passed in explicitly is used unchanged, unlike the default one in
    // AppIconIsDecodedAtTheTileSize, whose URL has the image scheme.
    EXPECT_EQ(image()->property("source").toUrl().toString(), appIcon);
    EXPECT_EQ(settledStatus(), ImageReady);
    EXPECT_FALSE(building()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(BrandMark, BrandMarkFallbackTest,
                         ::testing::Values("", "not base64!", "iVBO$$w0KGgo=", "iVBORw0KGgo=\n"));

TEST_F(BrandMarkTest, ValidLogoShowsTheDecodedImage)
{
    ASSERT_NE(load(pngBase64(QSize(6, 4))), nullptr);
    EXPECT_TRUE(image()->property("source").toUrl().toString().startsWith("data:image/png;base64,"));
    EXPECT_EQ(settledStatus(), ImageReady);
    // 6x4 is the size that was encoded, so the item holds the logo at its own resolution and not
    // the square application icon.
    EXPECT_EQ(image()->property("sourceSize").toSize(), QSize(6, 4));
    EXPECT_FALSE(building()->isVisible());
}

// The application's own icon comes decoded at the tile's size (70 less its margins), not at the
// file's 512 pixels, so it is drawn without mipmaps; any tile size gets its own decode.
TEST_F(BrandMarkTest, AppIconIsDecodedAtTheTileSize)
{
    for (const int size : {70, 28}) {
        // No fallbackSource is passed here, so the component's own default is under test. The
        // fixture's load would override it with appIcon.
        auto* mark = qobject_cast<QQuickItem*>(qml.load("BrandMark", {{"logo", QString()}, {"size", size}}));
        ASSERT_NE(mark, nullptr);
        // Searched for under this mark and not through the harness, so the second round cannot
        // pick up the image of the first.
        auto* picture = mark->findChild<QQuickItem*>(QStringLiteral("brandMarkImage"));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->property("source").toUrl().scheme(), "image");
        qml.waitFor([picture] { return picture->property("status").toInt() != ImageLoading; });
        EXPECT_EQ(picture->property("status").toInt(), ImageReady);
        // The picture takes 74% of the tile: 70 gives 51.8 and so 52 pixels, 28 gives 20.72 and so
        // 21.
        const int side = qRound(0.74 * size);
        // An image's implicit size follows its decoded size, so this shows how large the decode
        // was and not merely how large it is drawn.
        EXPECT_EQ(picture->implicitWidth(), side) << size;
        EXPECT_EQ(picture->implicitHeight(), side) << size;
        EXPECT_FALSE(picture->property("mipmap").toBool());
    }
}

TEST_F(BrandMarkTest, MissingAppIconShowsTheBuildingIcon)
{
    // Registered before the load, because the failed open may be reported as soon as the source is
    // set.
    qml.expectWarning(QRegularExpression("Cannot open: qrc:/assets/branding/missing.png"));
    auto* mark = load(QString(), QStringLiteral("qrc:/assets/branding/missing.png"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(settledStatus(), 3); // Image.Error
    ASSERT_TRUE(building()->isVisible());
    // The building icon takes 55% of the tile, 38.5 pixels here; the tolerance only absorbs
    // floating-point error.
    EXPECT_NEAR(building()->width(), 0.55 * 70, 0.01);
    EXPECT_EQ(building()->property("color").value<QColor>(), QColor(0x14, 0x6C, 0xBE));
    EXPECT_EQ(building()->property("name").toString(), "apartment_rounded");
}

// MetricCard text lines and width limits.
class MetricCardTest : public ::testing::Test {
protected:
    QQuickItem* load(const QVariantMap& extra)
    {
        QVariantMap props{{"label", "APARTMENTS"}, {"value", "128"}, {"icon", "apartment_rounded"}};
        // Inserting a map replaces the values of keys already present, so a test can override a
        // default such as the label as well as add a detail.
        props.insert(extra);
        return qobject_cast<QQuickItem*>(qml.load("MetricCard", props));
    }
    QList<QQuickItem*> textsUnderTile()
    {
        QQuickItem* tile = qml.find("metricTile");
        // The lower edge of the tile in scene coordinates is the limit, so text drawn inside the
        // tile, such as an icon's glyph, is not counted as a line.
        return visibleTextsBelow(qml.rootItem(), tile->mapToScene(QPointF(0, tile->height())).y());
    }
    QmlHarness qml;
};

TEST_F(MetricCardTest, WithoutDetailHasTwoTextLinesUnderTheIcon)
{
    ASSERT_NE(load({}), nullptr);
    const auto texts = textsUnderTile();
    ASSERT_EQ(texts.size(), 2);
    // The value stands above the label, and the walk returns them in that order.
    EXPECT_EQ(texts[0]->property("text").toString(), "128");
    EXPECT_EQ(texts[1]->property("text").toString(), "APARTMENTS");
    EXPECT_EQ(texts[1]->property("lineCount").toInt(), 1);
}

TEST_F(MetricCardTest, DetailAddsOneElidedLine)
{
    ASSERT_NE(load({{"detail", QString("Occupied units across every building of the property portfolio")}}),
              nullptr);
    const auto texts = textsUnderTile();
    ASSERT_EQ(texts.size(), 3);
    // One line together with truncated means that the text was elided; wrapping would raise the
    // line count, and a short text would not be truncated.
    EXPECT_EQ(texts[2]->property("lineCount").toInt(), 1);
    EXPECT_TRUE(texts[2]->property("truncated").toBool());
}

TEST_F(MetricCardTest, LongLabelWrapsToTwoLinesAndIsCut)
{
    // Long enough to overflow two lines at the card's greatest width, so that both the wrapping
    // and the cut are exercised.
    const QString label = QStringLiteral("OPEN SERVICE REQUESTS WAITING FOR A MAINTENANCE TECHNICIAN TO BE "
                                         "ASSIGNED AND SCHEDULED THIS WEEK");
    auto* card = load({{"label", label}});
    ASSERT_NE(card, nullptr);
    auto* text = qml.find("metricLabel");
    EXPECT_EQ(text->property("lineCount").toInt(), 2);
    EXPECT_TRUE(text->property("truncated").toBool());
    // The card stops growing at 330 and leaves the rest to wrapping and eliding.
    EXPECT_EQ(card->width(), 330);
}

TEST_F(MetricCardTest, ShortContentKeepsTheMinimumWidth)
{
    auto* card = load({{"label", "X"}, {"value", "1"}});
    ASSERT_NE(card, nullptr);
    // 210 is the lower limit: one-character texts would otherwise give a much narrower card.
    EXPECT_EQ(card->width(), 210);
}

// Taps reach the action only when one is given.
class MetricCardTapTest : public ::testing::TestWithParam<bool> {};

TEST_P(MetricCardTapTest, ReactsOnlyWithAnAction)
{
    QmlHarness qml;
    // taps is raised from inside the arrow function, so it counts actual calls of tapAction.
    // withAction is passed in with the load and decides whether the card gets a function or null.
    QObject* root = qml.loadQml(R"(
        import QtQuick
        import Korvalinde.Ui
        Item {
            id: page
            property bool withAction: false
            property int taps: 0
            width: 400; height: 300
            MetricCard {
                objectName: "card"
                label: "APARTMENTS"; value: "12"; icon: "apartment_rounded"
                tapAction: page.withAction ? (() => page.taps++) : null
            }
        })",
                                {{"withAction", GetParam()}});
    ASSERT_NE(root, nullptr);
    // The click itself must succeed in both cases; without an action the card is still there to be
    // clicked, but the count stays at 0.
    ASSERT_TRUE(qml.click("card"));
    EXPECT_EQ(root->property("taps").toInt(), GetParam() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(MetricCard, MetricCardTapTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "withAction" : "withoutAction"; });

TEST(FeatureCardTest, ButtonAndCardBothRunTheAction)
{
    QmlHarness qml;
    QObject* root = qml.loadQml(R"(
        import QtQuick
        import Korvalinde.Ui
        Item {
            id: page
            property int presses: 0
            width: 500; height: 400
            FeatureCard {
                eyebrow: "Parking"; title: "Garage manager"; description: "Spots and vehicles"
                icon: "local_parking_rounded"; color: "#7C3AED"; actionLabel: "Open garage"
                onPressed: page.presses++
            }
        })");
    ASSERT_NE(root, nullptr);
    // The eyebrow is given as "Parking" and shown in capitals by the card.
    EXPECT_EQ(qml.find("featureEyebrow")->property("text").toString(), "PARKING");
    ASSERT_TRUE(qml.click("featureAction"));
    // Exactly 1 also shows that a click on the button does not run the action a second time
    // through the card beneath it.
    EXPECT_EQ(root->property("presses").toInt(), 1);
    // The title lies outside the button, so this click has to be handled by the card itself.
    ASSERT_TRUE(qml.click("featureTitle"));
    EXPECT_EQ(root->property("presses").toInt(), 2);
}

// SectionCard: the heading takes the row's free width; trailing sits at the row's right end.
class SectionCardTest : public ::testing::TestWithParam<bool> {};

TEST_P(SectionCardTest, HeadingTakesTheFreeWidth)
{
    const bool withTrailing = GetParam();
    QmlHarness qml;
    // The button is declared outside the card and handed over as trailing, so the card must take
    // it into its own row for the position checks below to hold.
    QObject* root = qml.loadQml(R"(
        import QtQuick
        import QtQuick.Controls
        import Korvalinde.Ui
        Item {
            property bool withTrailing: false
            width: 600; height: 400
            SectionCard {
                width: 520
                title: "Parcels at Front Desk"; subtitle: "Waiting for pickup"
                trailing: withTrailing ? button : null
                child: Rectangle { objectName: "content"; implicitHeight: 80; color: "#EAF4FF" }
            }
            Button { id: button; objectName: "trailingButton"; text: "Receive" }
        })",
                                {{"withTrailing", withTrailing}});
    ASSERT_NE(root, nullptr);
    auto* row = qml.find("sectionTitleRow");
    auto* heading = qml.find("sectionHeading");
    auto* content = qml.find("content");
    // The card keeps 40 of its 520 pixels for its sides, which leaves 480 for the row and for the
    // content below it.
    EXPECT_EQ(row->width(), 520 - 40);
    EXPECT_EQ(content->width(), row->width());
    // The child is given as a property value, so the card has to put it into its body for it to be
    // laid out at all.
    EXPECT_EQ(content->parentItem(), qml.find("sectionBody"));
    if (!withTrailing) {
        EXPECT_EQ(heading->width(), row->width());
        return;
    }
    auto* trailing = qml.find("trailingButton");
    // Maps the button's right edge into the row's coordinates, whatever items lie between them; it
    // should land at 480, the row's width.
    const qreal trailingRight = trailing->mapToItem(row, QPointF(trailing->width(), 0)).x();
    EXPECT_NEAR(trailingRight, row->width(), 0.5);
    // Strictly less, so some space has to remain between the heading and the button.
    EXPECT_LT(heading->width(), row->width() - trailing->width());
}

INSTANTIATE_TEST_SUITE_P(SectionCard, SectionCardTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "withTrailing" : "withoutTrailing"; });

// A page of every component for visual review; runs only when KORVALINDE_SCREENSHOT_DIR is set
// (best under xvfb-run with QT_QPA_PLATFORM=xcb, where the controls render whole).
TEST(VisualKitPreview, Screenshot)
{
    // True for a variable that is unset as well as for one set to nothing, so both skip the test.
    if (qEnvironmentVariableIsEmpty("KORVALINDE_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set KORVALINDE_SCREENSHOT_DIR to write the preview";
    QmlHarness qml(QSize(1240, 860));
    // One BrandMark on the page names a missing fallback on purpose, to show the building icon.
    qml.expectWarning(QRegularExpression("Cannot open: qrc:/missing.png"));
    // The first row shows BrandMark at five sizes, then with a malformed logo, a missing fallback
    // and a valid logo. The cards below mix short texts with ones long enough to wrap or be cut.
    ASSERT_NE(qml.loadQml(R"(
        import QtQuick
        import QtQuick.Controls
        import QtQuick.Layouts
        import Korvalinde.Ui
        Rectangle {
            property string logoBase64
            width: 1240; height: 860; color: "#F5F8FC"
            ColumnLayout {
                x: 24; y: 24; width: parent.width - 48; spacing: 20
                RowLayout {
                    spacing: 16
                    Repeater { model: [28, 34, 42, 48, 70]; BrandMark { size: modelData } }
                    BrandMark { size: 70; logo: "not base64!" }
                    BrandMark { size: 70; fallbackSource: "qrc:/missing.png" }
                    BrandMark { size: 70; logo: logoBase64 }
                    Image { source: "qrc:/assets/branding/korvalinde_logo.png"; fillMode: Image.PreserveAspectFit
                            Layout.preferredWidth: 220; Layout.preferredHeight: 82; mipmap: true }
                }
                AppPageHeader {
                    Layout.fillWidth: true
                    title: "Reports & Parking"; icon: "bar_chart_rounded"; color: "#7C3AED"
                    subtitle: "Open a report or switch to the parking garage manager. Every report reads the live records of the active organization and its buildings."
                }
                RowLayout {
                    spacing: 16
                    MetricCard { label: "APARTMENTS"; value: "128"; icon: "apartment_rounded" }
                    MetricCard { label: "OPEN REQUESTS"; value: "7"; detail: "3 urgent, 2 waiting for parts and a very long tail"
                                 color: "#EA580C"; icon: "build_rounded"; tapAction: () => {} }
                    MetricCard { label: "PARCELS WAITING AT THE FRONT DESK FOR PICKUP BY RESIDENTS OF EVERY BUILDING"
                                 value: "42"; color: "#0F766E"; icon: "inventory_2_rounded" }
                }
                RowLayout {
                    spacing: 16
                    FeatureCard { Layout.preferredHeight: 290; eyebrow: "Inspections"; title: "Inspection reports"
                                  description: "Apartment and common-area inspections with photos, ready to export as PDF for owners and auditors, with every finding."
                                  icon: "fact_check_rounded"; actionLabel: "Open reports" }
                    FeatureCard { Layout.preferredHeight: 290; eyebrow: "Parking"; title: "Parking garage manager"
                                  description: "Spots, vehicles and documents."
                                  icon: "local_parking_rounded"; color: "#7C3AED"; actionLabel: "Open garage" }
                    ColumnLayout {
                        spacing: 16
                        SectionCard { Layout.preferredWidth: 440; title: "Parcels at Front Desk"; subtitle: "Waiting for pickup"
                                      trailing: Button { text: "Receive"; highlighted: true }
                                      child: Label { text: "No parcels waiting."; color: "#64748B"; wrapMode: Text.Wrap } }
                        SectionCard { Layout.preferredWidth: 440; title: "Recent Service Requests"
                                      subtitle: "The latest requests of every building, newest first"
                                      child: Rectangle { implicitHeight: 60; radius: 10; color: "#EAF4FF" } }
                    }
                }
            }
        })",
                          {{"logoBase64", pngBase64(QSize(40, 20))}}),
              nullptr);
    const QString path = qml.screenshot(QStringLiteral("visual_kit.png"));
    EXPECT_FALSE(path.isEmpty());
}

// The fill is one triangle strip whose pieces are joined by empty triangles: its triangles cover
// the rounded outline once (no piece lost, no stray triangle across a join), plus a rim of about
// a pixel, and their corners carry the gradient's colours.
TEST(DiagonalGradientFillTest, TheStripCoversTheOutlineOnceWithTheGradientsColours)
{
    // The using declaration makes updatePaintNode callable from the test, so the geometry can be
    // built without a window or a render pass.
    struct Probe : DiagonalGradientFill {
        using DiagonalGradientFill::updatePaintNode;
    };
    Probe fill;
    fill.setSize(QSizeF(300, 200));
    fill.setStartColor(QColor("#ff0000"));
    fill.setMiddleColor(QColor("#00ff00"));
    fill.setEndColor(QColor("#0000ff"));
    fill.setTopLeftRadius(40);
    fill.setBottomRightRadius(40);
    // A null old node makes the fill create a new one. No scene graph owns it here, so the
    // unique_ptr must delete it.
    std::unique_ptr<QSGNode> node(fill.updatePaintNode(nullptr, nullptr));
    auto* geometry = static_cast<QSGGeometryNode*>(node.get())->geometry();
    ASSERT_EQ(geometry->drawingMode(), QSGGeometry::DrawTriangleStrip);
    // Eight bytes of position, four of colour and eight of offset make 20. Vertex below has the
    // same layout, and the cast of the raw data relies on it, so a different size must stop the
    // test here.
    ASSERT_EQ(geometry->sizeOfVertex(), 20); // position, colour, offset
    struct Vertex {
        float x, y;
        uchar r, g, b, a;
        float dx, dy;
    };
    const auto* v = static_cast<const Vertex*>(geometry->vertexData());
    double area = 0;
    // In a strip, each vertex after the second closes a triangle with the two before it, so n
    // vertices give n - 2 triangles.
    for (int i = 0; i + 2 < geometry->vertexCount(); ++i) {
        // The cross product is twice the signed area. Its sign flips from one triangle to the next
        // in a strip, hence the absolute value; the empty joining triangles add nothing, while a
        // stray one would add its full area.
        const double cross =
            (v[i + 1].x - v[i].x) * (v[i + 2].y - v[i].y) - (v[i + 2].x - v[i].x) * (v[i + 1].y - v[i].y);
        area += std::abs(cross) / 2;
    }
    // The same size and the same two rounded corners as the fill above, so the two areas can be
    // compared.
    const QList<QPointF> outline = DiagonalGradientFill::outline(QSizeF(300, 200), {40, 0, 40, 0});
    double outlineArea = 0, perimeter = 0;
    // The shoelace formula, with the modulo closing the outline from its last point to its first.
    // The inset takes about half the perimeter off the area and the rim adds a whole one, so half
    // a perimeter is added in the comparison. Here that is roughly 59,300 plus 483, with a
    // tolerance of about 48.
    for (qsizetype i = 0; i < outline.size(); ++i) {
        const QPointF& a = outline[i];
        const QPointF& b = outline[(i + 1) % outline.size()];
        outlineArea += (a.x() * b.y() - b.x() * a.y()) / 2;
        perimeter += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    // The inside is drawn half a pixel in from the outline and the rim a pixel wide across it.
    EXPECT_NEAR(area, std::abs(outlineArea) + perimeter / 2, perimeter * 0.05);
    for (int i = 0; i < geometry->vertexCount(); ++i) {
        // The area above is computed from x and y alone, so the offsets have to be zero for it to
        // hold.
        EXPECT_EQ(v[i].dx, 0.0f);
        EXPECT_EQ(v[i].dy, 0.0f);
        // A fully transparent vertex shows no colour, so there is nothing to compare with the
        // gradient.
        if (v[i].a == 0)
            continue;
        const QColor want =
            DiagonalGradientFill::colorAt(QPointF(v[i].x, v[i].y), QSizeF(300, 200),
                                          {QColor("#ff0000"), QColor("#00ff00"), QColor("#0000ff")});
        // Channels are stored as bytes, so a difference of 3 in 255 leaves room for rounding.
        EXPECT_NEAR(v[i].r, want.red(), 3);
        EXPECT_NEAR(v[i].g, want.green(), 3);
        EXPECT_NEAR(v[i].b, want.blue(), 3);
    }
}

// The icon drawn with shapes matches the icon's picture drawn at the same size.
TEST(AppIconMarkTest, LooksLikeTheIconPicture)
{
    // Wide enough for both drawings side by side: 128 pixels each, the second starting at x = 130.
    QmlHarness qml(QSize(260, 130));
    ASSERT_NE(qml.loadQml(R"(
import QtQuick
import Korvalinde.Ui
Rectangle {
    width: 260; height: 130; color: "white"
    AppIconMark { x: 0; y: 0; width: 128; height: 128 }
    Image {
        x: 130; y: 0; width: 128; height: 128
        source: "qrc:/assets/branding/korvalinde_app_icon.png"
        sourceSize: Qt.size(128, 128)
        smooth: true
    }
})"),
              nullptr);
    // The grab must come after the picture has loaded and been drawn, or the shapes would be
    // compared with an empty background.
    qml.settle();
    const QImage shown = qml.window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    // Compared block by block (16 pixels square): edges differ a little; a shape missing or out of
    // place changes a block's average by much more.
    for (int by = 0; by < 128; by += 16) {
        for (int bx = 0; bx < 128; bx += 16) {
            std::array<double, 3> a{}, b{};
            for (int y = by; y < by + 16; ++y) {
                for (int x = bx; x < bx + 16; ++x) {
                    const QColor p = shown.pixelColor(x, y);
                    // Moving 130 to the right gives the same spot in the picture as (x, y) has in
                    // the drawn shapes.
                    const QColor q = shown.pixelColor(130 + x, y);
                    a[0] += p.red(), a[1] += p.green(), a[2] += p.blue();
                    b[0] += q.red(), b[1] += q.green(), b[2] += q.blue();
                }
            }
            // Each sum covers 16 x 16 = 256 pixels, so the division gives the block's average. A
            // black shape missing from a white block passes the limit of 24 once it covers about a
            // tenth of it: 26 pixels shift the average by 25.9.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[c] / 256, b[c] / 256, 24) << bx << "," << by;
        }
    }
}
