#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <functional>
#include <optional>

// The text form of a stored JSON value: strings as they are, whole numbers without a
// fraction (101, not 101.0), other numbers in their shortest form, booleans "true" / "false",
// objects and arrays as compact JSON. Null and undefined give the empty text and set present
// (when given) to false.
QString jsonText(const QJsonValue& value, bool* present = nullptr);

// jsonText of the value, or the fallback when it is null or undefined (a missing key).
QString jsonTextOr(const QJsonValue& value, const QString& fallback = {});
QString jsonTextOr(const QJsonObject& object, QLatin1String key, const QString& fallback = {});

// One JSON object's members as its text writes them, read by readJsonArrayStrictly() without a
// QJsonObject being built: a record reads from it as from the object QJsonDocument makes of the
// same text (the same values; of repeated keys, the last). Views into that text: valid while the
// reader hands it over.
class JsonMembers {
public:
    // The member's value as QJsonObject::value gives it (undefined when missing).
    QJsonValue value(QLatin1String key) const;
    // jsonTextOr() of the member, its string made straight from the text.
    QString textOr(QLatin1String key, const QString& fallback) const;

private:
    friend class StrictJsonReader;
    enum class Kind : char { String, Number, True, False, Null, Nested };
    struct Member {
        QStringView key;
        QStringView raw; // a string's text between its quotes, else the value's text
        Kind kind;
        bool escaped; // a string holding escapes
    };
    const Member* find(QLatin1String key) const;
    static QString stringOf(const Member& member);

    QVarLengthArray<Member, 32> m_members;
};

QString jsonTextOr(const JsonMembers& object, QLatin1String key, const QString& fallback = {});

// Reads a JSON array (UTF-8) in one strict pass, handing each element that is an object to
// `onObject`; the other elements are checked and passed over. False at the first thing outside
// the plain form the stores write (invalid UTF-8, a byte-order mark, a control character or an
// unknown escape in a string, an escaped lone surrogate or key, "-0", a whole number of more than
// 18 characters, a number no double holds, more than 64 levels): the caller then reads the whole text with
// QJsonDocument, which reads every text this one takes to the same values and tells the faults of the others.
bool readJsonArrayStrictly(const QByteArray& utf8, const std::function<void(const JsonMembers&)>& onObject);

// Appends the text as a JSON string literal, quotes included.
void appendJsonString(QString& out, QStringView text);

// The texts of a JSON array's elements, each as the text writes it (the space around it left
// out), in order; none when the text is no array, or its strings, brackets and braces do not
// pair up. The elements are not read further.
std::optional<QList<QStringView>> jsonArrayElements(QStringView json);

// The string value of a member of a JSON object's text (its first with that key), decoded;
// none when the text is no object, has no such member, or its value is no string.
std::optional<QString> jsonStringMember(QStringView object, QStringView key);

// The string values of the named members of a JSON object's text, read in one pass (each its
// first member with that key; none for a member the object lacks). None at all when the text is
// no object, its members do not read (brackets or quotes that do not pair up), or a named member
// holds anything but a string.
std::optional<QList<std::optional<QString>>> jsonStringMembers(QStringView object,
                                                               const QList<QLatin1String>& keys);

// The keys of the object stored under `key` in the top-level object of a JSON text, in the
// order the text writes them (QJsonObject sorts its keys). Empty when the text is no object or
// that value is no object; a repeated key is listed once, at its first place.
QStringList jsonObjectKeysInOrder(QStringView json, QStringView key);

// The object as compact JSON, the members of the object stored under `key` written in `order`
// first, then any others (QJsonDocument alone would sort them). Other values are written as
// QJsonDocument writes them; when `key` holds no object the whole is written that way.
QString compactJsonWithMemberOrder(const QJsonObject& object, QStringView key, const QStringList& order);

// The object's text with the members of `stored` whose keys neither it nor `known` has added at
// its end, as `stored` writes them: fields another version wrote that this one does not read,
// kept when this version writes the object again (`known` is what it writes of the stored object).
// The object as it is when any of the three is no object.
QString withMembersKept(QStringView object, QStringView stored, QStringView known);
