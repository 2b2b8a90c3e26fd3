#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "controls/utilities.h"
#include "panel/control_ids.h"
#include "panel/value_dial.h"
#include "test_host.h"

// Ctrl held down while it lives. The key goes through Qt Test like a real key press, so the
// window system's modifier state (IsCtrlDown) follows it.
class HeldCtrl {
public:
    explicit HeldCtrl(QWidget* window) : window_(window) {
        QTest::keyPress(window_, Qt::Key_Control, Qt::ControlModifier);
    }
    ~HeldCtrl() { QTest::keyRelease(window_, Qt::Key_Control, Qt::NoModifier); }
    HeldCtrl(const HeldCtrl&) = delete;
    HeldCtrl& operator=(const HeldCtrl&) = delete;

private:
    QWidget* window_;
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
// at a time (the first key replaces the selection).
// Typing nothing deletes the selection.
inline void TypeInto(QLineEdit* field, const std::string& typed) {
    field->selectAll();
    if (typed.empty()) {
        QTest::keyClick(field, Qt::Key_Delete);
    }
    QTest::keyClicks(field, QString::fromStdString(typed));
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
