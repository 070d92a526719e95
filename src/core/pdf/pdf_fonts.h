#pragma once

#include <QFont>
#include <QString>

// The face the PDF documents draw with: Liberation Sans (metric-compatible with Helvetica),
// shipped with the application and embedded in every document, so a report reads and breaks
// its lines the same on every computer.
class PdfFonts {
public:
    static inline const QString SansFamily = QStringLiteral("Liberation Sans");

    // Registers the face from the application's resources once for the process. The application
    // registers it with its screens' faces before its window is made, so a document drawn later
    // finds it in place; a process without a window (a tool, a test) registers it here on first
    // use, before a document is drawn on a worker. False (and logged) when the face could not be
    // loaded: the system's sans face stands in.
    static bool ensureLoaded();
    // The face at a size in points, regular or bold; letter spacing in points.
    static QFont sans(double points, bool bold = false);
};
