#pragma once

// The faces the application draws with (Roboto, Material Icons) ship as resources so screens look
// the same on every machine. The application and every test that loads QML call load().
class AppFonts {
public:
    // Registers the Roboto and Material Icons faces of :/assets/fonts, once for the process. Any
    // thread may call it (the font database is thread-safe): the application registers them on a
    // worker while its window's types compile.
    static void registerFaces();
    // registerFaces(), then Roboto as the default font (on the application's thread).
    static void load();
};
