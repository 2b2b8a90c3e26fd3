#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "controls/utilities.h"
#include "document/control_ids.h"
#include "panel/value_dial.h"
#include "test_host.h"

// Modifier keys (Ctrl, Shift, Alt, any of them) held down while it lives. The keys go through
// Qt Test like real key presses, so the window system's modifier state (IsCtrlDown, IsShiftDown,
// IsAltDown) follows them. A mouse event sent meanwhile carries them too, as a real one does
// (QGuiApplication::keyboardModifiers()).
class HeldKeys {
public:
    HeldKeys(QWidget* window, Qt::KeyboardModifiers keys) : window_(window), keys_(keys) {
        Qt::KeyboardModifiers held;
        for (const auto& [key, modifier] : kKeys) {
            if (keys_.testFlag(modifier)) {
                held |= modifier;
                QTest::keyPress(window_, key, held);
            }
        }
    }
    ~HeldKeys() {
        Qt::KeyboardModifiers held = keys_;
        for (auto k = std::rbegin(kKeys); k != std::rend(kKeys); ++k) {
            if (keys_.testFlag(k->second)) {
                held &= ~k->second;
                QTest::keyRelease(window_, k->first, held);
            }
        }
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    static constexpr std::pair<Qt::Key, Qt::KeyboardModifier> kKeys[] = {
        {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Shift, Qt::ShiftModifier},
        {Qt::Key_Alt, Qt::AltModifier},
    };
    QWidget* window_;
    Qt::KeyboardModifiers keys_;
};

// Ctrl held down while it lives.
class HeldCtrl : public HeldKeys {
public:
    explicit HeldCtrl(QWidget* window) : HeldKeys(window, Qt::ControlModifier) {}
};

// The dials of the panel, made as the panel, the strips and the popup make them.

// A sample column's program field: arrows and a text field, no bar.
inline void CreateProgramField(CValueDial& dial, HostWindow* host,
                               int id = StripId(0) + ATTR_PROGRAM, int x = 1, int y = 96) {
    dial.Create(id, x, y, "UPARROW", 0, 0, "DNARROW", 0, 9, host, 7, 2, 21, 15, -1, 127, 10, 0, 0,
                0, 0, 0, false);
    dial.SetLiveTyping(true);
}

// A sample column's velocity fader: arrows under a vertical bar, a text field of no size.
inline void CreateVelocityFader(CValueDial& dial, HostWindow* host) {
    dial.Create(StripId(0) + ATTR_VELOCITY, 30, 19, "UPARROW", 0, 115, "DNARROW", 0, 124, host, 0,
                0, 0, 0, 0, 127, 10, 0, 0, 6, 115, 2, false);
    dial.HideText();
    dial.SetValue(100);
}

// A sample column's pan slider: a horizontal bar alone.
inline void CreatePanSlider(CValueDial& dial, HostWindow* host) {
    dial.Create(StripId(0) + ATTR_PAN, 2, 130, "", 0, 0, "", 0, 0, host, 0, 0, 0, 0, 0, 127, 18, 0,
                0, 27, 7, 5, true);
    dial.HideText();
    dial.SetValue(64);
    dial.HideArrows();
}

// The field lost the keyboard focus for the reason given.
inline void LeaveField(QWidget* field, Qt::FocusReason reason = Qt::TabFocusReason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field, &out);
}

// Replaces the field's text as the user does: everything selected, then typed over, one key
// at a time (the first key replaces the selection), with the keys held now (HeldKeys).
// Typing nothing deletes the selection.
inline void TypeInto(QLineEdit* field, const std::string& typed) {
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    field->selectAll();
    if (typed.empty()) {
        QTest::keyClick(field, Qt::Key_Delete, held);
    }
    QTest::keyClicks(field, QString::fromStdString(typed), held);
}

// What the dials' text fields reported, as (code, id), in order.
using Reports = std::vector<std::pair<int, int>>;
inline Reports DialReports(const TestHost& host) {
    Reports out;
    for (const auto& [code, id] : host.reports) {
        if (code == DIAL_TEXT_LEFT || code == DIAL_TEXT_ALT_CLICK || code == DIAL_TEXT_CLICK ||
            code == DIAL_TEXT_CHANGED) {
            out.emplace_back(code, id);
        }
    }
    return out;
}
