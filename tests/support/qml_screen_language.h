#pragma once

#include <QString>
#include <QStringList>

#include <string>

class QQuickWindow;

// What a screen in Spanish still shows in English, read from the items on screen (dialogs and menus
// included): each visible text, placeholder and tooltip of a text item that is the English of a row of the
// text table whose Spanish differs, a row with placeholders ("Apartment %1") matching whole, or that reads
// as English no row holds (a failure's kind word such as "Bad state: " anywhere in it, or two or more
// words only English has). A row the table holds alike in both languages is no fault. Texts in `asTyped`
// (names, numbers and notes a test stored) are never counted.
QStringList englishTextsShown(QQuickWindow* window, const QStringList& asTyped = {});

// The visible text items whose text is cut short (elided, or wrapped text past its last line), whose top a
// clipping item above it cuts off while it shows its content from the start, or that run past the window's
// right edge, as "<text> (cut)", "<text> (cut at the top)" or "<text> (past the edge)".
QStringList textsCutShown(QQuickWindow* window);

// Both of the above as one line for an EXPECT_EQ against "": the English shown, then the texts cut.
std::string spanishScreenFaults(QQuickWindow* window, const QStringList& asTyped = {});

// Spanish chosen for the application while it lives, English again after (also when a test stops early).
struct SpanishChosen {
    SpanishChosen();
    ~SpanishChosen();
    SpanishChosen(const SpanishChosen&) = delete;
    SpanishChosen& operator=(const SpanishChosen&) = delete;
};
