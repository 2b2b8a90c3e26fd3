#pragma once

#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <functional>

#include "controls/color_scheme.h"
#include "controls/control_host.h"
#include "controls/mbitmap.h"
#include "model/setup_doc.h"
#include "panel/value_dial.h"

class QEvent;
class QHideEvent;
class QKeyEvent;
class QObject;

// How the measure popup stands on the screen.
enum class PopupKind {
    // A frameless tool window of its own, kept above its owner (and transient for it), that
    // does not take the activation when it is shown.
    ToolWindow,
    // A child widget of its owner, placed over the owner's contents: for window systems on
    // which a program cannot place a top-level window of its own.
    ChildOfOwner,
};

// The kind of popup a window system allows, by the name of its Qt platform: Wayland places
// top-level windows itself, so there the popup is a child of its owner; everywhere else a
// tool window.
PopupKind PopupKindFor(const QString& platformName);
inline PopupKind DefaultPopupKind() {
    return PopupKindFor(QGuiApplication::platformName());
}

// The small window in which the chain of measures is edited: for one measure of the setup,
// the measure that follows it (`nextMeasure`, shown 1-based) and how many times it plays
// before moving on (`repeatCount`). It is a control host drawn from a background bitmap and
// two value dials (arrows and a text field each; typing is taken at every change):
//
//   next-measure dial: ids 1021 to 1024, range 1..8, big step 1, its arrows right of its number
//   repeat dial:       ids 1041 to 1044, range 1..32, big step 4, its arrows left of its number
//
// Use: the panel Creates it once, hidden, gives it its colours (SetColors, again at every
// recolouring), and for each opening sets the position and the measure and calls Open. The
// main window calls Close before it handles a key or a press meant for itself, and whenever
// it replaces the setup (reading a settings file, a new setup): nothing the popup still shows
// or holds typed reaches the setup after Close. The popup has no close control of its own.
//
// A release on an arrow, or typed text, stores the dial's value in the setup: `nextMeasure` =
// value - 1 and `repeatCount` = value, both through storeShared, as the steps read them while
// they play. `modified` is set only when the value differs from the stored one; Open never
// sets it.
class CMeasurePopup : public ControlHost {
public:
    static constexpr int width = 127;
    static constexpr int height = 22;

    CMeasurePopup();
    ~CMeasurePopup() override;

    // Builds the window, hidden, at (0, 0) for measure 0: owned by `owner` (the main window),
    // reading and writing `setup`, which must outlive the popup. A ChildOfOwner popup without
    // an owner becomes a tool window. Takes the keyboard focus from every window.
    void Create(QWidget* owner, CSetupDoc* setup, PopupKind kind = DefaultPopupKind());

    // The seven colours: the dials get their arrows in baseLight on baseShade and their numbers
    // in baseShade on baseLight; the background bitmap shows its black pixels in baseColor and
    // its white ones in baseLighter; the window itself, where the bitmap does not reach (the
    // last two columns and rows), is faceShadow.
    void SetColors(const ColorScheme& scheme);
    const ColorScheme& GetColors() const { return colors; }

    // Where the next Open puts the window's top-left corner, in screen coordinates.
    void SetPosition(int newX, int newY);
    int GetX() const { return x; }
    int GetY() const { return y; }
    // The measure the next Open shows, 0..7 (`popupMeasure`).
    void SetMeasure(int m) { popupMeasure = m; }
    int GetMeasure() const { return popupMeasure; }

    // Moves the window to its position (for a child popup, that screen point in the owner),
    // loads the measure's next measure + 1 and repeat count into the dials, shows the window
    // without activating it and takes the keyboard focus from every window. Nothing for a
    // measure outside 0..7 or without a setup.
    void Open();
    // Hides the window. What is typed into a dial and not yet taken is dropped, not stored (the
    // next Open loads the setup again), and every notification that reaches the popup after
    // this (a field losing the focus, a late text change, a release) stores nothing. Hiding the
    // window in any other way (QWidget::hide) counts as Close too.
    void Close();
    // Shown by Open and not closed or hidden since.
    bool IsOpen() const { return open != 0; }

    // The host half every host shares, then: a release or a move on a dial's part, or text
    // typed into it (DIAL_TEXT_CHANGED), goes to that dial and its value into the setup. Every
    // other code, MouseDown included, changes nothing; so does every event while closed.
    int OnControlEvent(int code, int x, int y, int id) override;

    // Keys pressed in the popup, in one of its text fields or on the window itself, belong to
    // the main window first, as if it had translated them before the popup saw them: Space
    // (play and stop), the keys 1 to 8 (a jump while playing) and the accelerators. Each key
    // press is offered to the hook before the popup or its fields handle it; the hook returns
    // true when it took the key, and the popup then does nothing with it. Keys offered here
    // come from the popup, so the main window leaves the popup open for them. Without a hook
    // the popup keeps every key.
    using KeyHook = std::function<bool(QKeyEvent& key)>;
    void SetKeyHook(KeyHook hook) { keyHook = std::move(hook); }

    PopupKind GetKind() const { return kind; }
    const CValueDial& GetNextMeasureDial() const { return nextMeasureDial; }
    const CValueDial& GetRepeatDial() const { return repeatDial; }
    const MBitmap& GetBackground() const { return background; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The measure the popup edits; null when there is no setup or popupMeasure lies outside
    // the setup's measures.
    CMeasure* Measure() const;
    void PlaceAt(int screenX, int screenY);
    // Marks the popup closed and takes the keyboard focus from its fields while closed, so
    // their focus loss stores nothing.
    void Disarm();
    bool OfferKey(QKeyEvent& key);
    bool FieldHasFocus() const;

    CSetupDoc* setup = nullptr;
    QWidget* owner = nullptr;
    PopupKind kind = PopupKind::ToolWindow;
    ColorScheme colors;
    MBitmap background;
    CValueDial nextMeasureDial;
    CValueDial repeatDial;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t popupMeasure = 0;
    std::uint8_t open = 0;
    KeyHook keyHook;
};
