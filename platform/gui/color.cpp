/*
 * Maps the classic system colour numbers onto roles of the application palette, with a fixed
 * fallback colour for when no GUI application runs. sysColor walks the table and uses the first
 * row that matches.
 */
#include "platform/gui/color.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform {

namespace {

struct SysColorEntry {
    SysColor which;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    Color fallback;
};

// Each row gives the palette group and role to read, and the value to use without a GUI; for
// example, COLOR_BTNFACE reads the active Button role or else falls back to Rgb(192, 192, 192).
constexpr SysColorEntry sysColorTable[] = {
    {COLOR_BACKGROUND, QPalette::Active, QPalette::Mid, Rgb(0, 128, 128)},
    {COLOR_INACTIVECAPTION, QPalette::Inactive, QPalette::Mid, Rgb(128, 128, 128)},
    {COLOR_WINDOW, QPalette::Active, QPalette::Base, Rgb(255, 255, 255)},
    {COLOR_WINDOWTEXT, QPalette::Active, QPalette::Text, Rgb(0, 0, 0)},
    {COLOR_HIGHLIGHT, QPalette::Active, QPalette::Highlight, Rgb(0, 0, 128)},
    {COLOR_HIGHLIGHTTEXT, QPalette::Active, QPalette::HighlightedText, Rgb(255, 255, 255)},
    {COLOR_BTNFACE, QPalette::Active, QPalette::Button, Rgb(192, 192, 192)},
    {COLOR_BTNSHADOW, QPalette::Active, QPalette::Dark, Rgb(128, 128, 128)},
    {COLOR_BTNTEXT, QPalette::Active, QPalette::ButtonText, Rgb(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, QPalette::Inactive, QPalette::WindowText, Rgb(192, 192, 192)},
    {COLOR_BTNHIGHLIGHT, QPalette::Active, QPalette::Light, Rgb(255, 255, 255)},
};

}  // namespace

Color sysColor(SysColor which) {
    for (const SysColorEntry& e : sysColorTable) {
        if (e.which != which) {
            continue;
        }
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            return e.fallback;
        }
        return FromQColor(QGuiApplication::palette().color(e.group, e.role));
    }
    // A colour missing from the table gives 0, which this encoding reads as black.
    return 0;
}

}  // namespace platform
