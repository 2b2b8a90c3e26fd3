/*
 * Makes a QLabel behave as a hyperlink. Attach fills in an empty address or text from the other,
 * builds plain and underlined fonts and sets the hand cursor; until it is called, most actions are
 * ignored. Mouse moves start hovering, and a polling timer ends it once the cursor is outside the
 * label. A left press opens the address through OpenUrl, skipping the second press of a
 * double-click; success marks the link visited, and failure beeps and shows a message. paintEvent
 * draws the text in the colour for the current hover and visited state.
 */
#include "controls/mlink.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QUrl>

#include "platform/gui/artwork.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/url_opener.h"

namespace {

// Codes without a message give null, which ReportOpenError shows as an unknown error with the
// number.
const char* OpenErrorText(int code) {
    switch (code) {
        case 0:
            return "The operating system is out\nof memory or resources.";
        case 2:
            return "The specified file was not found.";
        case 3:
            return "The specified path was not found.";
        case 5:
            return "The operating system denied\naccess to the specified file.";
        case 8:
            return "There was not enough memory to complete the operation.";
        case 11:
            return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26:
            return "A sharing violation occurred. ";
        case 27:
            return "The filename association is\nincomplete or invalid.";
        case 28:
            return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29:
            return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE "
                   "transactions\nwere being processed.";
        case 31:
            return "There is no application associated\nwith the given filename extension.";
        case 32:
            return "The specified dynamic-link library was not found.";
        default:
            return nullptr;
    }
}

}  // namespace

MLink::MLink(QWidget* parent) : QLabel(parent) {
    // An address is never markup.
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    hoverTimer.setInterval(hoverWatchMs);
    // The timer polls the cursor position; it, not a leave event, is what ends hovering.
    QObject::connect(&hoverTimer, &QTimer::timeout, this, [this] { OnHoverTimer(); });
}

MLink::~MLink() {
    hoverTimer.stop();
}

void MLink::Attach() {
    // Each of the address and the text is filled from the other when empty; when both are empty,
    // both stay empty.
    if (url.empty()) {
        url = text().toStdString();
    }
    if (text().isEmpty()) {
        setText(QString::fromStdString(url));
    }
    normalFont = font();
    // Mode 0 means never underlined, even when the dialog's own font is.
    normalFont.setUnderline(false);
    underlinedFont = normalFont;
    underlinedFont.setUnderline(true);
    if (linkCursor == nullptr) {
        linkCursor = platform::loadCursorResource("HANDCUR");
    }
    if (linkCursor != nullptr) {
        setCursor(*linkCursor);
    }
    attached = true;
    // Mode 1 underlines always, 0 never, and -1 only while hovering.
    SetUnderline(-1);
    setToolTip(QString::fromStdString(url));
}

void MLink::SetUrl(const std::string& s) {
    url = s;
    if (attached) {
        setToolTip(QString::fromStdString(url));
    }
}

void MLink::SetUnderline(int mode) {
    // A repeated mode does nothing. Before Attach the mode is only remembered, because the two
    // fonts do not exist yet.
    if (mode == underlineMode) {
        return;
    }
    if (attached) {
        setFont(mode == 1 ? underlinedFont : normalFont);
        update();
    }
    underlineMode = mode;
}

void MLink::SetVisited(bool flag) {
    visited = flag ? 1 : 0;
    if (attached) {
        update();
    }
}

void MLink::SetColors(Color link, Color visitedLink, Color hover) {
    linkColor = link;
    visitedColor = visitedLink;
    hoverColor = hover;
    // Unlike the other setters, this repaints even before Attach.
    update();
}

Color MLink::TextColor() const {
    // The hover colour takes precedence over the visited colour.
    if (hovering) {
        return hoverColor;
    }
    return visited ? visitedColor : linkColor;
}

void MLink::OnMouseMove() {
    // Further moves while hovering do not restart the timer.
    if (!attached || hovering) {
        return;
    }
    hovering = 1;
    if (underlineMode == -1) {
        setFont(underlinedFont);
    }
    update();
    hoverTimer.start();
}

void MLink::OnHoverTimer() {
    // While the cursor is still inside, the timer keeps running and the look stays the same.
    if (rect().contains(mapFromGlobal(QCursor::pos()))) {
        return;
    }
    hovering = 0;
    hoverTimer.stop();
    // Mode 1 keeps its underline after the hover ends.
    if (underlineMode != 1) {
        setFont(normalFont);
    }
    update();
}

void MLink::OnClicked() {
    if (!attached) {
        return;
    }
    hovering = 0;
    // Hovering ends at the click, so the next repaint uses the visited or link colour; the timer
    // keeps polling until the cursor leaves.
    const int r = OpenUrl(url);
    // A failure only clears the flag: the link colour comes back with the next repaint.
    visited = r > 32 ? 1 : 0;
    if (visited) {
        SetVisited(true);
    } else {
        platform::dialogs().beep();
        ReportOpenError(r);
    }
}

int MLink::OpenUrl(const std::string& address) {
    // Surrounding spaces are removed before a strict parse, so a malformed address fails instead
    // of being repaired.
    const QString text = QString::fromStdString(address).trimmed();
    const QUrl u(text, QUrl::StrictMode);
    if (text.isEmpty() || !u.isValid()) {
        return URL_NOT_FOUND;
    }
    // Only web addresses are opened; any other scheme, such as file, counts as denied.
    if (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) {
        return URL_ACCESS_DENIED;
    }
    if (u.host().isEmpty()) {
        return URL_NOT_FOUND;
    }
    // A well-formed web address fails only when the platform cannot open it.
    return platform::openUrl(u) ? URL_OPENED : URL_NO_ASSOCIATION;
}

void MLink::ReportOpenError(int code) {
    std::string text = "Unable to open hyperlink:\n\n";
    if (const char* meaning = OpenErrorText(code)) {
        text += meaning;
    } else {
        text += "Unknown Error (" + std::to_string(code) + ") occurred.";
    }
    platform::dialogs().warningBox(window(), text, "Thrumbleworx");
}

void MLink::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove();
    event->accept();
}

void MLink::mousePressEvent(QMouseEvent* event) {
    // Presses other than the left button, and any press before Attach, keep the label's usual
    // handling.
    if (!attached || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    OnLeftPress(event->timestamp());
}

void MLink::OnLeftPress(quint64 timestamp) {
    // Some window systems deliver the second press of a double-click as a press too.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // With a 400 ms interval, presses at 1000 and 1300 open once. Because every press updates the
    // last time, a third press at 1600 is skipped too, while one at 1800 opens again.
    const bool secondOfDoubleClick =
        lastPressTime != 0 && timestamp - lastPressTime < static_cast<quint64>(interval);
    lastPressTime = timestamp;
    if (!secondOfDoubleClick) {
        OnClicked();
    }
}

// The second press of a double-click opens no second page.
void MLink::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the left button's double-click is swallowed; the link action stays with the press
    // handler.
    if (!attached || event->button() != Qt::LeftButton) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
}

// Drawn here rather than by the label so that the colour follows the state at every repaint;
// nothing is painted behind the text, so the dialog's background shows through.
void MLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(platform::ToQColor(TextColor()));
    // The label's own alignment is used, so the text sits where the label itself would draw it.
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}
