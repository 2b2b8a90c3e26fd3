/*
 * Turns a QLineEdit into a frameless child field that is placed by a rectangle in its owner's
 * client coordinates. Its text and background colours are applied through the palette. A
 * background brush, either derived from the colour or supplied by the caller, takes precedence
 * over the plain background colour.
 */
#include "controls/medit.h"

#include <QFocusEvent>
#include <QPalette>

#include "platform/gui/artwork.h"
#include "platform/gui/font.h"
#include "platform/gui/host_window.h"
#include "platform/gui/window_style.h"

MEdit::MEdit() : QLineEdit(nullptr) {}

void MEdit::Create(int newId, QWidget* newOwner, Color text, Color back, int x, int y, int cx,
                   int cy, const std::string& alignment) {
    id = newId;
    owner = newOwner;
    textColor = text != 0 ? text : platform::sysColor(platform::COLOR_HIGHLIGHT);
    backColor = back != 0 ? back : platform::sysColor(platform::COLOR_BTNFACE);
    // Stored as edges: x 10, y 5, cx 50, cy 20 gives right 60 and bottom 25.
    rect = platform::Rect{x, y, x + cx, y + cy};

    std::uint32_t style = platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_CLIPSIBLINGS |
                          platform::ES_AUTOHSCROLL | platform::ES_NOHIDESEL;
    if (cx > 0 && cy > 0) {
        style |= platform::WS_TABSTOP;
    }
    if (alignment == "right") {
        style |= platform::ES_RIGHT;
    } else if (alignment == "center") {
        style |= platform::ES_CENTER;
    }

    setParent(owner);
    setFrame(false);
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The stored rectangle is in client coordinates; the geometry must be in widget coordinates.
    setGeometry(platform::ClientToWidget(owner, rect.ToQRect()));
    platform::setWindowStyle(this, style);
    ownFont = platform::pointFont("Arial", 70);
    setFont(ownFont);
    textCursor = platform::loadCursorResource("TEXTCUR");
    if (textCursor != nullptr) {
        setCursor(*textCursor);
    }
    ApplyColors();
    show();
}

void MEdit::ApplyColors() {
    QPalette p = palette();
    // Until SetColors or SetExternalBrush sets a brush, the background comes straight from
    // backColor.
    const QBrush background =
        brush.style() == Qt::NoBrush ? QBrush(platform::ToQColor(backColor)) : brush;
    // All three groups get the same colours, so the field looks alike focused, unfocused and
    // disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, platform::ToQColor(textColor));
        p.setBrush(group, QPalette::Base, background);
        p.setBrush(group, QPalette::Window, background);
    }
    setPalette(p);
}

void MEdit::SetColors(Color text, Color back) {
    textColor = text;
    backColor = back;
    // Once the caller has supplied a brush, later colour changes keep that brush and change only
    // the text and backColor.
    if (!brushExternal) {
        brush = QBrush(platform::ToQColor(backColor));
    }
    ApplyColors();
}

void MEdit::SetExternalBrush(const QBrush& external) {
    brush = external;
    brushExternal = 1;
    ApplyColors();
}

void MEdit::SetExternalFont(const QFont* font) {
    fontExternal = 1;
    // The field's own font is cleared; from then on the field shows only the caller's font or the
    // inherited one.
    ownFont = QFont();
    setFont(font != nullptr ? *font : QFont());
}

void MEdit::SetText(const std::string& s) {
    setText(QString::fromStdString(s));
    // Text set by the program never counts as modified.
    setModified(false);
}

std::string MEdit::GetText() const {
    return text().toStdString();
}

void MEdit::Show() {
    show();
}

void MEdit::Hide() {
    hide();
}

void MEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The base handler runs first; any other reason for losing the focus drops the selection.
    if (event->reason() != Qt::PopupFocusReason) {
        deselect();
    }
}
