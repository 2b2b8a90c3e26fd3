/*
 * Builds the modal About dialog and routes its input. The constructor colours the labels and two
 * MLink parts, sets them in a fixed-size layout and centres the box. While shown, the box grabs
 * the mouse, so presses anywhere reach mousePressEvent and go to OnLeftPress. OnLeftPress either
 * closes the box or hands the press to the link part under the pointer. eventFilter sends presses
 * that reach a part directly down the same path, and retakes the grab once the window is exposed.
 */
#include "app/about_box.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/mlink.h"
#include "platform/gui/artwork.h"
#include "platform/gui/color.h"
#include "platform/gui/font.h"

namespace {

// Faders of a step sequencer spelling the name.
const char* const logoArt =
    "     _           _                   _\n"
    "    |#|      _  |#|          _      |#|      _\n"
    " _  |#|     |#| |#|  _      |#|  _  |#|     |#|\n"
    "|#| |#|  _  |#| |#| |#|  _  |#| |#| |#|  _  |#|\n"
    "|#| |#| |#| |#| |#| |#| |#| |#| |#| |#| |#| |#|\n"
    "===============================================\n"
    " T   H   R   U   M   B   L   E   W   O   R   X";

// Only the WindowText role changes, which QLabel uses for its text; the rest of the palette is
// kept.
void Paint(QWidget* w, Color text) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, platform::ToQColor(text));
    w->setPalette(p);
}

// The text art lines up only when every character has the same width; the style hint lets Qt
// choose another monospace family if this one is missing.
QFont LogoFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    return font;
}

// Shift, Ctrl and the other keys listed here do not close the box when pressed alone.
bool IsModifierOnly(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock ||
           key == Qt::Key_NumLock;
}

}  // namespace

CAboutBox::CAboutBox(QWidget* owner, const ColorScheme& scheme)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, platform::ToQColor(scheme.face));
    setPalette(p);
    // Move events then arrive with no button held, so the pointer shape can follow the link parts.
    setMouseTracking(true);
    if (const QCursor* noCursor = platform::loadCursorResource("NOCUR")) {
        setCursor(*noCursor);
    }

    title = new QLabel(TitleText(), this);
    QFont titleFont = platform::pointFont("Arial", 120);
    titleFont.setBold(true);
    title->setFont(titleFont);
    subtitle = new QLabel(QStringLiteral("a live MIDI step sequencer"), this);
    subtitle->setFont(platform::pointFont("Arial", 80));
    for (QLabel* text : {title, subtitle}) {
        text->setTextFormat(Qt::PlainText);
        Paint(text, scheme.faceLight);
    }

    logo = new QLabel(LogoText(), this);
    // The id as a decimal string: 1004 becomes "1004".
    logo->setObjectName(QString::number(ID_LOGO));
    logo->setTextFormat(Qt::PlainText);
    logo->setFont(LogoFont());
    Paint(logo, scheme.faceShadow);

    // Two parts of one link: the address and what is found there.
    link = new MLink(this);
    link->setText(QStringLiteral("thrumbleworx.org"));
    linkMore = new MLink(this);
    linkMore->setText(QStringLiteral("loops, news and updates"));
    for (MLink* part : {link, linkMore}) {
        part->setObjectName(QString::number(part == link ? ID_LINK : ID_LINK_MORE));
        part->setFont(platform::pointFont("Arial", 90));
        part->SetUrl(pageUrl);
        part->Attach();
        part->SetUnderline(1);
        part->SetColors(scheme.baseColor, scheme.baseColor, scheme.baseColor);
        // A press delivered to a part itself, while the box holds no grab, is caught here and sent
        // through OnLeftPress.
        part->installEventFilter(this);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 16);
    layout->setSpacing(4);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addWidget(linkMore, 0, Qt::AlignHCenter);
    // The box takes the layout's size hint and cannot be resized; adjustSize sets that size before
    // CenterOnScreen reads width() and height().
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CenterOnScreen();
}

QString CAboutBox::TitleText() {
    return QStringLiteral("Thrumbleworx " THRUMBLEWORX_VERSION);
}

QString CAboutBox::LogoText() {
    return QString::fromLatin1(logoArt);
}

MLink* CAboutBox::Link(int id) const {
    if (id == ID_LINK) {
        return link;
    }
    return id == ID_LINK_MORE ? linkMore : nullptr;
}

// Part geometry is in box coordinates, so p must be too; eventFilter maps a part's point with
// mapTo for this reason.
MLink* CAboutBox::LinkAt(QPoint p) const {
    for (MLink* part : {link, linkMore}) {
        if (part->geometry().contains(p)) {
            return part;
        }
    }
    return nullptr;
}

void CAboutBox::CenterOnScreen() {
    // With no owner screen and no primary screen, the box keeps its position.
    QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // Centres on the full screen geometry: a 1920x1080 screen at 0,0 and a 300x200 box give
        // 810,440.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void CAboutBox::TakeMouse() {
    // A hidden box takes no grab; showEvent and the Expose filter call this again once it is up.
    if (isVisible()) {
        grabMouse();
    }
}

void CAboutBox::LetMouseGo() {
    // A grab held by another widget is left alone.
    if (mouseGrabber() == this) {
        releaseMouse();
    }
}

// Any press outside both parts, including one outside the box that arrives through the grab,
// accepts the dialog and ends exec.
void CAboutBox::OnLeftPress(QPoint p, quint64 timestamp) {
    MLink* part = LinkAt(p);
    if (part == nullptr) {
        accept();
        return;
    }
    // The browser, and an error box, must have the pointer.
    LetMouseGo();
    part->OnLeftPress(timestamp);
    TakeMouse();
}

void CAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (QWindow* window = windowHandle()) {
        // Removing first leaves one filter entry however often the box is shown.
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    TakeMouse();
}

void CAboutBox::hideEvent(QHideEvent* event) {
    LetMouseGo();
    QDialog::hideEvent(event);
}

void CAboutBox::mousePressEvent(QMouseEvent* event) {
    // Accepted, so no press reaches the owner; only the left button acts.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        OnLeftPress(event->position().toPoint(), event->timestamp());
    }
}

// The first press of a double-click has opened the page or closed the box already.
void CAboutBox::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void CAboutBox::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    const QCursor* shown = platform::loadCursorResource(
        LinkAt(event->position().toPoint()) != nullptr ? "HANDCUR" : "NOCUR");
    if (shown != nullptr) {
        setCursor(*shown);
    }
}

void CAboutBox::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (!IsModifierOnly(event->key())) {
        accept();
    }
}

bool CAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle()) {
        // On some window systems the mouse can be held only once the window is on screen.
        if (event->type() == QEvent::Expose && windowHandle()->isExposed()) {
            TakeMouse();
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* part = qobject_cast<QWidget*>(watched);
    if (part != nullptr && (part == link || part == linkMore)) {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A left double press is swallowed without acting, because the first press already
            // acted; other buttons pass on.
            if (mouse->button() == Qt::LeftButton) {
                if (event->type() == QEvent::MouseButtonPress) {
                    OnLeftPress(part->mapTo(this, mouse->position().toPoint()), mouse->timestamp());
                }
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAboutBox(QWidget* owner, const ColorScheme& scheme) {
    // The box lives on the stack for the modal loop and is destroyed when exec returns.
    CAboutBox box(owner, scheme);
    box.exec();
}
