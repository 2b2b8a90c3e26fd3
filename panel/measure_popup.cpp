/*
 * Runs a small window that edits one measure's next-measure and repeat count through two value
 * dials. Create builds it as a frameless tool window or, when it has an owner and the kind asks
 * for it, as a child widget of that owner. Open loads the measure picked by popupMeasure into the
 * dials and shows the window at the position given by SetPosition. While it is open, dial events
 * clamp the values and store them into the setup, marking it modified when a value differs. Close
 * and any hide the program causes disarm it first, and keys from either dial field or the window
 * go to keyHook first.
 */
#include "panel/measure_popup.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <algorithm>

#include "controls/utilities.h"
#include "document/control_ids.h"
#include "model/shared_value.h"
#include "platform/gui/artwork.h"

// A platform name starting with "wayland" gets a child placed inside its owner; every other name
// gets a separate tool window.
PopupKind PopupKindFor(const QString& platformName) {
    return platformName.startsWith(QLatin1String("wayland")) ? PopupKind::ChildOfOwner
                                                             : PopupKind::ToolWindow;
}

CMeasurePopup::CMeasurePopup() = default;

CMeasurePopup::~CMeasurePopup() {
    // The dials go before the window: a field that loses the focus on the way stores nothing.
    open = 0;
    // With no setup, Measure returns null, so any dial event during teardown stores nothing.
    setup = nullptr;
}

void CMeasurePopup::Create(QWidget* newOwner, CSetupDoc* newSetup, PopupKind newKind) {
    owner = newOwner;
    setup = newSetup;
    // PlaceAt maps through the owner for a child window, so a popup without an owner is always a
    // tool window.
    kind = newOwner == nullptr ? PopupKind::ToolWindow : newKind;
    if (kind == PopupKind::ToolWindow) {
        setParent(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        setParent(owner, Qt::Widget);
    }
    hide();
    setFixedSize(width, height);
    PlaceAt(x, y);
    SetDefaultCursor(platform::loadCursorResource("NOCUR"));

    background.Create(BACKGROUND_ID, "LOOPBKGBMP", 0, 0, this, "LOOPBKGBMP");
    nextMeasureDial.Create(NEXT_MEASURE_DIAL_ID, 1, 1, "UPARROW", 21, 0, "DNARROW", 21, 9, this, 0,
                           3, 21, 15, 1, 8, 1, 0, 0, 0, 0, 0, false);
    repeatDial.Create(REPEAT_DIAL_ID, 96, 1, "UPARROW", 0, 0, "DNARROW", 0, 9, this, 7, 3, 21, 15,
                      1, 32, 4, 0, 0, 0, 0, 0, false);
    for (CValueDial* dial : {&nextMeasureDial, &repeatDial}) {
        dial->SetTransparent(false);
        // With live typing, every keystroke in a field is reported as DIAL_TEXT_CHANGED and is
        // stored at once.
        dial->SetLiveTyping(true);
        if (CDialText* field = dial->GetTextField()) {
            // Key presses in a field pass through eventFilter, which offers them to the hook
            // before the field sees them.
            field->installEventFilter(this);
        }
    }
    RemoveKeyboardFocus();
}

void CMeasurePopup::SetColors(const ColorScheme& scheme) {
    colors = scheme;
    SetBackgroundColor(platform::ToQColor(colors.faceShadow));
    for (CValueDial* dial : {&nextMeasureDial, &repeatDial}) {
        dial->SetDialColors(colors.baseLight, colors.baseShade, colors.baseShade, colors.baseLight,
                            0, 0, 0);
    }
    background.SetColors(colors.baseColor, colors.baseLighter);
}

void CMeasurePopup::SetPosition(int newX, int newY) {
    x = newX;
    y = newY;
}

// Null when there is no setup or popupMeasure lies outside 0..measureCount-1; every caller uses it
// as its guard.
CMeasure* CMeasurePopup::Measure() const {
    if (setup == nullptr || popupMeasure < 0 || popupMeasure >= measureCount) {
        return nullptr;
    }
    return &setup->measures[static_cast<std::size_t>(popupMeasure)];
}

void CMeasurePopup::PlaceAt(int screenX, int screenY) {
    if (kind == PopupKind::ToolWindow) {
        MoveWindowTo(this, screenX, screenY);
        return;
    }
    // The owner's own contents lie below the popup; it stays above them.
    const QPoint inOwner = owner->mapFromGlobal(QPoint(screenX, screenY));
    MoveWindowTo(this, inOwner.x(), inOwner.y());
    raise();
}

void CMeasurePopup::Open() {
    const CMeasure* measure = Measure();
    if (measure == nullptr) {
        return;
    }
    PlaceAt(x, y);
    // Set by the program, which the dials' fields never report as typed.
    nextMeasureDial.SetValue(measure->nextMeasure + 1);
    repeatDial.SetValue(measure->repeatCount);
    // Set only after the dials hold the measure's values, since OnControlEvent stores nothing
    // while open is 0.
    open = 1;
    show();
    RemoveKeyboardFocus();
}

void CMeasurePopup::Close() {
    Disarm();
    hide();
}

void CMeasurePopup::Disarm() {
    // Cleared before the focus leaves a field, so that field's focus-out reports reach
    // OnControlEvent while open is 0 and store nothing.
    open = 0;
    if (FieldHasFocus()) {
        QApplication::focusWidget()->clearFocus();
    }
}

void CMeasurePopup::hideEvent(QHideEvent* event) {
    // Hidden by the window system with its owner (minimised) is no closing.
    if (!event->spontaneous()) {
        Disarm();
    }
    ControlHost::hideEvent(event);
}

int CMeasurePopup::OnControlEvent(int code, int cx, int cy, int id) {
    id = ControlHost::OnControlEvent(code, cx, cy, id);
    // Only a mouse release, a drag or taken text can change a dial's value; every other event just
    // passes through.
    if (!open || (code != MouseUp && code != MouseMove && code != DIAL_TEXT_CHANGED)) {
        return id;
    }
    CMeasure* measure = Measure();
    if (measure == nullptr) {
        return id;
    }
    // The steps index the measures by nextMeasure, so only values of the dials' ranges go in.
    if (InRange(NEXT_MEASURE_DIAL_ID, id, NEXT_MEASURE_DIAL_ID + DIAL_ID_SPAN)) {
        nextMeasureDial.HandlePartEvent(id);
        // Typed text can lie outside the dial's range. The dial counts from 1, so a value of 3
        // stores nextMeasure 2.
        const int v = std::clamp(nextMeasureDial.GetValue(), nextMeasureDial.GetMinimum(),
                                 nextMeasureDial.GetMaximum());
        if (v - 1 != measure->nextMeasure) {
            // Marked only on a real change, though the value is stored every time.
            setup->modified = 1;
        }
        storeShared(measure->nextMeasure, v - 1);
    }
    if (InRange(REPEAT_DIAL_ID, id, REPEAT_DIAL_ID + DIAL_ID_SPAN)) {
        repeatDial.HandlePartEvent(id);
        const int v =
            std::clamp(repeatDial.GetValue(), repeatDial.GetMinimum(), repeatDial.GetMaximum());
        if (v != measure->repeatCount) {
            setup->modified = 1;
        }
        storeShared(measure->repeatCount, v);
    }
    return id;
}

bool CMeasurePopup::FieldHasFocus() const {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr &&
           (focused == nextMeasureDial.GetTextField() || focused == repeatDial.GetTextField());
}

bool CMeasurePopup::OfferKey(QKeyEvent& key) {
    // Without a hook no key is taken.
    return keyHook && keyHook(key);
}

bool CMeasurePopup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && OfferKey(static_cast<QKeyEvent&>(*event))) {
        return true;
    }
    return ControlHost::eventFilter(watched, event);
}

void CMeasurePopup::keyPressEvent(QKeyEvent* event) {
    // A key a field did not use comes on to the window; the hook has had it already.
    if (!FieldHasFocus() && OfferKey(*event)) {
        event->accept();
        return;
    }
    ControlHost::keyPressEvent(event);
}
