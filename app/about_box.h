#pragma once

#include <QDialog>
#include <QString>

#include "controls/color_scheme.h"

class MLink;
class QLabel;

// The About box: a borderless box in the middle of the screen with the program's name and
// version, a text-art logo and the program's web page as a link in two parts. It holds the
// mouse while it is open: a left press on either link part opens the page (the mouse is let go
// while the browser or an error box opens and taken again after); any other left press, inside
// the box or outside it, and any key close it. The pointer is the hand "HANDCUR" over the links
// and "NOCUR" elsewhere.
//
// Colours from the panel's scheme: the background is `face`, the logo `faceShadow`, the links
// `baseColor` (visited or not) and the other texts `faceLight`.
class CAboutBox : public QDialog {
public:
    static constexpr int ID_LINK = 1001;
    static constexpr int ID_LINK_MORE = 1002;
    static constexpr int ID_LOGO = 1004;
    static constexpr const char* pageUrl = "https://thrumbleworx.org/";

    CAboutBox(QWidget* owner, const ColorScheme& scheme);

    // "Thrumbleworx" and the version.
    static QString TitleText();
    static QString LogoText();

    // The link part of that id (ID_LINK or ID_LINK_MORE), else null.
    MLink* Link(int id) const;
    QLabel* Logo() const { return logo; }
    QLabel* Title() const { return title; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Presses that reach a link part directly (while the box does not hold the mouse) take
    // the box's way too; and the box takes the mouse once its window is on screen.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The link part under a point of the box, or null.
    MLink* LinkAt(QPoint p) const;
    void OnLeftPress(QPoint p, quint64 timestamp);
    void TakeMouse();
    void LetMouseGo();
    void CenterOnScreen();

    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* logo = nullptr;
    MLink* link = nullptr;
    MLink* linkMore = nullptr;
};

// Shows the About box modally over `owner` (may be null) in the colours of `scheme`.
void ShowAboutBox(QWidget* owner, const ColorScheme& scheme);
