#pragma once

// The faces the application draws with (Roboto, Material Icons) ship as resources so screens look
// the same on every machine. The application and every test that loads QML call load().
class AppFonts {
public:
    // Registers the Roboto and Material Icons faces of :/assets/fonts once and makes Roboto the
    // default font.
    static void load();
};
