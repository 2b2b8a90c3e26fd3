#include "panel/dial_text.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include "controls/control_host.h"
#include "document/control_ids.h"
#include "panel/value_dial.h"

CDialText::CDialText() {
    // textEdited, not textChanged: the program's own SetText must never count as typing.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& typed) { OnTextEdited(typed); });
}

void CDialText::Create(int newId, QWidget* host, Color newTextColor, Color newBackColor, int x,
                       int y, int cx, int cy, const std::string& alignment,
                       CValueDial* owningDial) {
    dial = owningDial;
    pendingChange = 0;
    showAllowed = 1;
    liveTyping = 1;
    MEdit::Create(newId, host, newTextColor, newBackColor, x, y, cx, cy, alignment);
}

void CDialText::Report(int code) {
    if (ControlHost* host = HostOf(*this)) {
        host->OnControlEvent(code, 0, 0, GetId());
    }
}

void CDialText::OnTextEdited(const QString& typed) {
    if (dial == nullptr) {
        return;
    }
    if (liveTyping) {
        dial->TextChanged(typed.toStdString());
        Report(DIAL_TEXT_CHANGED);
    } else {
        pendingChange = 1;
    }
}

void CDialText::focusOutEvent(QFocusEvent* event) {
    MEdit::focusOutEvent(event);
    // A popup menu gives the focus back. A field without a host, or whose host is being
    // destroyed, has nobody to take its text.
    if (event->reason() == Qt::PopupFocusReason || dial == nullptr || HostOf(*this) == nullptr) {
        return;
    }
    dial->CommitText();
    Report(DIAL_TEXT_LEFT);
    if (!liveTyping && pendingChange) {
        Report(DIAL_TEXT_CHANGED);
    }
    pendingChange = 0;
}

void CDialText::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Report(DIAL_TEXT_CLICK);
    } else if (event->button() == Qt::RightButton) {
        Report(DIAL_TEXT_ALT_CLICK);
    }
    MEdit::mousePressEvent(event);
}
