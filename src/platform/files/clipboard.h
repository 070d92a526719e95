#pragma once

#include <QString>

// The system clipboard's plain text.
class Clipboard {
public:
    Clipboard() = delete;

    // The clipboard's text; empty when it holds none or no clipboard is available.
    static QString text();
    static void setText(const QString& text);
};
