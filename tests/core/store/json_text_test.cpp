/*
 * Checks the helpers that read and write JSON as text, mostly with tables of named cases whose
 * name is printed when a case fails. Text is compared where order or spelling counts, because a
 * QJsonObject keeps its members sorted by key and so cannot show either. Where only the values
 * count, QJsonDocument serves as the reference: written text is parsed back with it, and the
 * strict array reader is compared with it object by object. The readers answer with an empty
 * optional or false for text they do not take, so each table mixes accepted and refused input. The
 * tests share no state and can run in any order.
 */
#include "core/store/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// One object to write, the order asked for and the order expected. The two lists differ when the
// asked order names an absent or repeated key or leaves some out: asking for b, b, a of an object
// with a and b gives b, a.
struct OrderCase {
    const char* name;
    QJsonObject object;
    QStringList order;
    QStringList keys; // of "items" as written
};

// Builds an object whose members carry 1, 2, 3 in argument order, so a value written under the
// wrong key shows up when the text is parsed back. For z, y the member z holds 1 and y holds 2,
// although the object itself iterates y first. The null member checks that nulls are written
// rather than dropped.
QJsonObject items(std::initializer_list<const char*> keys)
{
    QJsonObject out;
    int n = 0;
    for (const char* key : keys)
        out.insert(QString::fromLatin1(key), QJsonObject{{"n", ++n}, {"s", QJsonValue::Null}});
    return out;
}

} // namespace

TEST(CompactJsonWithMemberOrder, WritesTheMembersInTheGivenOrderAndLosesNothing)
{
    // The asked orders differ from the sorted order that plain compact JSON would give, so a
    // writer that ignored them would fail. In the last case three keys are listed, and the two
    // left over, b and plain, follow them in sorted order.
    const OrderCase cases[] = {
        {"the order as given", {{"items", items({"a", "b", "c"})}}, {"c", "a", "b"}, {"c", "a", "b"}},
        {"unlisted members follow, sorted", {{"items", items({"a", "b", "c"})}}, {"b"}, {"b", "a", "c"}},
        {"a listed key that is absent is skipped",
         {{"items", items({"a", "b"})}},
         {"x", "b", "a"},
         {"b", "a"}},
        {"a repeated key is written once", {{"items", items({"a", "b"})}}, {"b", "b", "a"}, {"b", "a"}},
        {"an empty object", {{"items", QJsonObject{}}, {"v", 2}}, {"a"}, {}},
        {"other members beside it",
         {{"version", 2},
          {"type", "Move \"In\""},
          {"items", items({"z", "y"})},
          {"list", QJsonArray{1, "x"}}},
         {"z", "y"},
         {"z", "y"}},
        {"keys and values that need escapes, numbers of every kind",
         {{"items", QJsonObject{{"qu\"ote", QJsonObject{{"t", "a\\b\n\u0001é"}}},
                                {"tab\tkey", QJsonArray{1.5, -0.25, 1e300, 42, "]}"}},
                                {"plain", "{\"not\":[\"an object\"]}"},
                                {"n", QJsonValue::Null},
                                {"b", false}}}},
         {"tab\tkey", "n", "qu\"ote"},
         {"tab\tkey", "n", "qu\"ote", "b", "plain"}},
    };
    for (const OrderCase& c : cases) {
        const QString text = compactJsonWithMemberOrder(c.object, u"items", c.order);
        // The order has to be read from the text: the object comparison further down is blind to
        // it and would pass for any order.
        EXPECT_EQ(jsonObjectKeysInOrder(text, u"items"), c.keys) << c.name;
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
        // Stops the test at text that does not parse, since the parsed object would then be empty
        // and the comparison below would hide the real cause.
        ASSERT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << text.toStdString();
        // Catches a member lost, added or changed, inside the ordered object or beside it,
        // including escapes and the number kinds.
        EXPECT_EQ(parsed.object(), c.object) << c.name;
    }
}

TEST(CompactJsonWithMemberOrder, WithoutAnObjectUnderTheKeyItIsPlainCompactJson)
{
    const QJsonObject noItems{{"version", 2}};
    EXPECT_EQ(compactJsonWithMemberOrder(noItems, u"items", {"a"}), QStringLiteral(R"({"version":2})"));
    // The key exists but holds a string, so there are no members to order and the value is written
    // as it stands.
    const QJsonObject scalarItems{{"items", "none"}};
    EXPECT_EQ(compactJsonWithMemberOrder(scalarItems, u"items", {"a"}),
              QStringLiteral(R"({"items":"none"})"));
    // An empty order is no request to leave members out: k is unlisted and is still written.
    const QJsonObject onlyItems{{"items", QJsonObject{{"k", true}}}};
    EXPECT_EQ(compactJsonWithMemberOrder(onlyItems, u"items", {}), QStringLiteral(R"({"items":{"k":true}})"));
}

// A stored empty text is a value: only a missing or null key takes the fallback.
TEST(JsonTextOr, OnlyAMissingOrNullKeyTakesTheFallback)
{
    const QJsonObject row{{"empty", ""}, {"null", QJsonValue::Null}, {"number", 101.0}, {"flag", false}};
    const QString fallback = QStringLiteral("Open");
    EXPECT_EQ(jsonTextOr(row, QLatin1String("missing"), fallback), fallback);
    EXPECT_EQ(jsonTextOr(row, QLatin1String("null"), fallback), fallback);
    // An empty and a null QString compare equal, so this shows that the fallback was not taken,
    // not which of the two came back.
    EXPECT_EQ(jsonTextOr(row, QLatin1String("empty"), fallback), QString());
    // A whole number held as a double is written without a fraction, 101 and not 101.0.
    EXPECT_EQ(jsonTextOr(row, QLatin1String("number"), fallback), QStringLiteral("101"));
    EXPECT_EQ(jsonTextOr(row, QLatin1String("flag"), fallback), QStringLiteral("false"));
    EXPECT_EQ(jsonTextOr(row, QLatin1String("missing")), QString());
}

// The element texts of an array, as written, whatever strings hold; none for a text that is no
// array or whose strings and brackets do not pair up.
TEST(JsonArrayElements, SplitsAtTheTopLevelOnlyAndRefusesWhatDoesNotPairUp)
{
    // No value in the last field means the text is refused, while an empty list means a valid
    // array without elements; the two must stay apart.
    struct Case {
        const char* name;
        QString text;
        std::optional<QStringList> elements;
    };
    // In the raw strings a backslash reaches the helper as typed. The value of t is thus an
    // escaped backslash, and the quote after it does close the string; a scan that only looked one
    // character back would run on past it.
    const Case cases[] = {
        {"objects", R"([{"a":1},{"b":[2,3]}])", QStringList{R"({"a":1})", R"({"b":[2,3]})"}},
        {"space around elements left out", " [ {\"a\":1} ,\n\t2 , \"x\" ]\n",
         QStringList{R"({"a":1})", "2", R"("x")"}},
        {"brackets, braces and quotes inside strings", R"([{"s":"a \"quoted\" }],{[ brace"},{"t":"\\"}])",
         QStringList{R"({"s":"a \"quoted\" }],{[ brace"})", R"({"t":"\\"})"}},
        {"unicode kept", QStringLiteral("[{\"n\":\"漏水 ☂ 😀\"}]"),
         QStringList{QStringLiteral("{\"n\":\"漏水 ☂ 😀\"}")}},
        {"empty array", " [ ] ", QStringList{}},
        {"an object", R"({"a":[1]})", std::nullopt},
        {"an unclosed string", R"([{"a":"b}])", std::nullopt},
        {"mismatched brackets", R"([{"a":[1}])", std::nullopt},
        {"unclosed array", R"([{"a":1})", std::nullopt},
        {"text after the array", R"([1],[2])", std::nullopt},
        {"an empty element", R"([1,,2])", std::nullopt},
        {"empty text", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QList<QStringView>> got = jsonArrayElements(c.text);
        // Both sides must agree on having a value before either is read: past this check and the
        // skip below, the expected list can be dereferenced.
        ASSERT_EQ(got.has_value(), c.elements.has_value()) << c.name;
        if (!got)
            continue;
        QStringList texts;
        for (QStringView element : *got)
            texts.append(element.toString());
        EXPECT_EQ(texts, *c.elements) << c.name;
    }
}

TEST(JsonStringMember, FindsATopLevelStringMemberOnly)
{
    struct Case {
        const char* name;
        QString object;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"first member", R"({"id":"a1","x":2})", QStringLiteral("a1")},
        {"after nested values", R"({"x":{"id":"inner"},"l":["id"],"id":"outer"})", QStringLiteral("outer")},
        {"escapes decoded", R"({ "id" : "a\"b\u00e9" })", QStringLiteral("a\"b\u00e9")},
        {"a number is no string", R"({"id":12})", std::nullopt},
        {"absent", R"({"ids":"a"})", std::nullopt},
        {"no object", R"(["id","a"])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonStringMember(c.object, u"id"), c.value) << c.name;
}

// Several members in one pass: a missing one is none, escaped keys and values are decoded, and a
// named member holding anything but a string (or a text that does not read) gives nothing at all,
// so that the caller reads the record whole.
TEST(JsonStringMembers, ReadsTheNamedStringsOrNothing)
{
    using Values = std::optional<QList<std::optional<QString>>>;
    // The outer optional says whether the record could be read at all, the inner ones whether each
    // key was found. The list has one slot for each key asked for, in the order of the call, here
    // status and then priority.
    struct Case {
        const char* name;
        QString object;
        Values values;
    };
    const QString open = QStringLiteral("Open");
    const QString high = QStringLiteral("High");
    // The priority of 2 sits inside a nested value, so it neither fills the slot nor spoils the
    // read as a number at the top level does. Of a repeated key the first value counts, Open and
    // not Closed. An unterminated text gives nothing even though its status had already been
    // complete.
    const Case cases[] = {
        {"both", R"({"id":"1","status":"Open","x":[1,{"priority":2}],"priority":"High"})",
         QList<std::optional<QString>>{open, high}},
        {"one missing", R"({"status":"Open"})", QList<std::optional<QString>>{open, std::nullopt}},
        {"escaped key and value", R"({"st\u0061tus":"Op\u0065n","priority":"Hi\"gh"})",
         QList<std::optional<QString>>{open, QStringLiteral("Hi\"gh")}},
        {"first of a repeated key", R"({"status":"Open","status":"Closed"})",
         QList<std::optional<QString>>{open, std::nullopt}},
        {"a number", R"({"status":"Open","priority":3})", std::nullopt},
        {"a null", R"({"status":null})", std::nullopt},
        {"unterminated", R"({"status":"Open","priority":"Hi)", std::nullopt},
        {"brackets that do not pair up", R"({"x":[1,"status":"Open"})", std::nullopt},
        {"no object", R"(["status","Open"])", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonStringMembers(c.object, {QLatin1String("status"), QLatin1String("priority")}), c.values)
            << c.name;
}

// A record written again keeps the members of its stored text that this version does not write
// (neither in the new text nor in what it writes of the stored record), as they were written,
// after its own; a member it writes or dropped is not brought back, and a text that does not
// read as an object is left as it is.
TEST(WithMembersKept, AddsOnlyTheStoredMembersThisVersionDoesNotKnow)
{
    struct Case {
        const char* name;
        QString object, stored, known, kept;
    };
    // A stored member is added only if its key is in neither the new text nor the known one. In
    // the first case id and name are known, so later and tag are added, the value of later with
    // its inner "}" untouched but the spaces around its colon gone. The cleared note is in the
    // known text and stays away. Of the two z members the first, 1, is kept.
    const Case cases[] = {
        {"unknown members kept as written", R"({"id":"a","name":"Bo"})",
         R"({"id":"a", "later" : {"x":[1,"}"]},"name":"B","tag":"\"q\""})", R"({"id":"a","name":"B"})",
         R"({"id":"a","name":"Bo","later":{"x":[1,"}"]},"tag":"\"q\""})"},
        {"a known member cleared stays cleared", R"({"id":"a"})", R"({"id":"a","note":"x"})",
         R"({"id":"a","note":"x"})", R"({"id":"a"})"},
        {"the new text wins over the stored one", R"({"id":"a","n":2})", R"({"id":"a","n":1})",
         R"({"id":"a"})", R"({"id":"a","n":2})"},
        {"a repeated key kept once", R"({"id":"a"})", R"({"id":"a","z":1,"z":2})", R"({"id":"a"})",
         R"({"id":"a","z":1})"},
        {"an empty object", R"({})", R"({"z":1})", R"({})", R"({"z":1})"},
        {"a stored text that does not read", R"({"id":"a"})", R"({"id":"a","z":[1})", R"({"id":"a"})",
         R"({"id":"a"})"},
        {"no object", R"(["a"])", R"({"z":1})", R"({})", R"(["a"])"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withMembersKept(c.object, c.stored, c.known), c.kept) << c.name;
}

// The strict reader takes a text only where it reads each object as QJsonDocument does; every
// other text is left to QJsonDocument (declined), never read otherwise.
TEST(ReadJsonArrayStrictly, ReadsEachObjectAsQJsonDocumentOrDeclines)
{
    struct Case {
        const char* name;
        QByteArray text;
        bool taken;
    };
    // Declined does not mean invalid: minus zero, an escaped key and a 19-digit whole number are
    // proper JSON, yet they are left to QJsonDocument. The 18-digit number is still taken. The 70
    // brackets sit inside an array and an object, 72 levels in all, well past the limit of 64.
    const Case cases[] = {
        {"an empty array", "[]", true},
        {"space around everything", " \n[ { \"a\" : \"x\" } ,\t{ } ]\r\n", true},
        {"strings with escapes", R"([{"a":"q\"b\\s\/n\nt\tr\rb\bf\fu\u00e9\u20ac"}])", true},
        {"text beyond ASCII", "[{\"a\":\"Peña – 東京 \xF0\x9F\x94\xA7\"}]", true},
        {"numbers", R"([{"i":42,"n":-7,"d":12.5,"e":1E+2,"f":-2.5e-3,"z":0,"big":123456789012345678}])",
         true},
        {"literals", R"([{"t":true,"f":false,"n":null}])", true},
        {"nested values", R"([{"o":{"x":[1,{"y":"z"}],"w":{}},"l":[]}])", true},
        {"a repeated key: the last counts", R"([{"a":"1","b":2,"a":"3"}])", true},
        {"elements that are no objects", R"([1,"s",null,[{"a":1}],{"a":"kept"}])", true},
        {"a control character in a string", "[{\"a\":\"x\ty\"}]", false},
        {"an unknown escape", R"([{"a":"\x"}])", false},
        {"an escaped lone surrogate", R"([{"a":"\ud800"}])", false},
        {"an escaped key", R"([{"\u0061":"x"}])", false},
        {"minus zero", R"([{"a":-0}])", false},
        {"a number no double holds", R"([{"a":1e400}])", false},
        {"a whole number of 19 digits", R"([{"a":1234567890123456789}])", false},
        {"a fraction without digits", R"([{"a":1.}])", false},
        {"a leading zero", R"([{"a":01}])", false},
        {"a misspelt literal", R"([{"a":tru}])", false},
        {"a trailing comma", R"([{"a":1},])", false},
        {"text after the array", R"([{"a":1}] x)", false},
        {"an object at the top", R"({"a":1})", false},
        {"invalid UTF-8", "[{\"a\":\"\xFF\"}]", false},
        {"a byte-order mark", "\xEF\xBB\xBF[{\"a\":1}]", false},
        {"an unterminated string", R"([{"a":"x}])", false},
        {"nesting deeper than 64 levels", "[{\"a\":" + QByteArray(70, '[') + QByteArray(70, ']') + "}]",
         false},
    };
    // Holds each top-level key of the objects in the taken cases, plus one that none has. Only
    // these keys are compared, so a case with a new key needs it added here.
    const QList<QLatin1String> probes = {QLatin1String("a"),      QLatin1String("b"), QLatin1String("i"),
                                         QLatin1String("n"),      QLatin1String("d"), QLatin1String("e"),
                                         QLatin1String("f"),      QLatin1String("z"), QLatin1String("big"),
                                         QLatin1String("t"),      QLatin1String("o"), QLatin1String("l"),
                                         QLatin1String("missing")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QJsonObject> expected;
        // A text that QJsonDocument cannot parse, or whose top is an object, yields an empty array
        // here and so no expected objects.
        for (const QJsonValue& element : QJsonDocument::fromJson(c.text).array()) {
            // Only direct elements count: of 1, "s", null, [{"a":1}] and {"a":"kept"} just the
            // last is expected, not the object inside the inner array.
            if (element.isObject())
                expected.append(element.toObject());
        }
        qsizetype handed = 0;
        // What a declined text handed before it stopped is the caller's to drop.
        const bool taken = readJsonArrayStrictly(c.text, [&](const JsonMembers& object) {
            // A text such as one with a trailing comma may hand over an object before it is
            // declined, while the reference has none. Counting without comparing avoids reading
            // past the end, and the count still fails the check below if the text is taken.
            if (handed >= expected.size()) {
                ++handed;
                return;
            }
            // The count doubles as the index, so objects must arrive in array order.
            const QJsonObject& reference = expected[handed++];
            for (const QLatin1String key : probes) {
                SCOPED_TRACE(key.data());
                EXPECT_EQ(object.value(key), reference.value(key));
                EXPECT_EQ(jsonTextOr(object, key, QStringLiteral("fallback")),
                          jsonTextOr(reference, key, QStringLiteral("fallback")));
            }
        });
        EXPECT_EQ(taken, c.taken);
        if (taken) {
            // The comparisons run only inside the callback, so an object the reader skipped would
            // go unnoticed without this count.
            EXPECT_EQ(handed, expected.size());
        }
    }
}
