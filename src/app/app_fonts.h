#pragma once

// The faces the application draws with ship as resources so screens and documents look the same
// on every machine: Roboto and Material Icons for the screens, the documents' face (PdfFonts).
// The application and every test that loads QML call load().
//
// Every face is registered before the window is made, never while it is up. A registration empties
// the registering thread's font cache, closing the font files of every engine not in use that
// moment, and has each window's render thread drop its glyph caches: done on the window thread
// with the render thread running (the documents' face, once registered at a first document), it
// was followed by the first file dialog's labels crashing in FreeType.
class AppFonts {
public:
    // Registers every shipped face, once for the application object. Any thread may call it
    // (the font database is thread-safe): the application registers them on a worker while its
    // window's types compile, and takes the result before its window is made.
    static void registerFaces();
    // registerFaces(), then Roboto as the default font (on the application's thread).
    static void load();
};
