#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "controls/medit.h"

class CValueDial;
class QFocusEvent;
class QMouseEvent;

// The text field of a value dial. It tells the dial's host when it is pressed (DIAL_TEXT_CLICK,
// DIAL_TEXT_ALT_CLICK, before the field's own handling), left (DIAL_TEXT_LEFT, after the dial
// has taken the text back) and when typed text has been taken (DIAL_TEXT_CHANGED).
//
// Typed text is taken in one of two ways: with liveTyping at every change the user makes,
// otherwise once, when the field loses the focus after a change. Only what the user types
// counts; text the program sets is never reported. Opening a popup menu (the host's answer to
// a right press) is no focus loss and takes nothing.
class CDialText : public MEdit {
public:
    CDialText();
    ~CDialText() override = default;

    // pendingChange false, showAllowed and liveTyping true, then the MEdit creation, which
    // makes the window even when it has no size.
    void Create(int id, QWidget* owner, Color textColor, Color backColor, int x, int y, int cx,
                int cy, const std::string& alignment, CValueDial* dial);

    void SetLiveTyping(bool flag) { liveTyping = flag ? 1 : 0; }
    bool IsLiveTyping() const { return liveTyping != 0; }
    // While the dial's redraw is off the field is neither shown nor hidden.
    void SetShowAllowed(bool flag) { showAllowed = flag ? 1 : 0; }
    bool IsShowAllowed() const { return showAllowed != 0; }
    bool HasPendingChange() const { return pendingChange != 0; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnTextEdited(const QString& text);
    // To the dial's host, if it has one.
    void Report(int code);

    CValueDial* dial = nullptr;
    std::uint8_t liveTyping = 0;
    std::uint8_t pendingChange = 0;
    std::uint8_t showAllowed = 0;
};
