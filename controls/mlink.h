#pragma once

#include <QFont>
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <string>

#include "platform/gui/color.h"

using platform::Color;

class QCursor;

// What OpenUrl gives back: more than 32 when the address was handed to the browser, otherwise
// a code that ReportOpenError explains.
inline constexpr int URL_OPENED = 33;
// No address, or one that is no well-formed address.
inline constexpr int URL_NOT_FOUND = 2;
// An address of another kind than a web page: a link opens http and https addresses only, so
// that no file, script or program is ever started from one.
inline constexpr int URL_ACCESS_DENIED = 5;
// The desktop did not take the address: no browser is set up for it.
inline constexpr int URL_NO_ASSOCIATION = 31;

// A text label of a dialog turned into a link to a web page. Its text is drawn in the link
// colour (the visited colour once the page was opened, the hover colour while the pointer is
// over it) on whatever the dialog paints behind it; it shows the address as its tooltip and the
// hand cursor "HANDCUR"; a left press opens the address in the desktop's browser, and a failure
// beeps and says why in a box.
//
// Use: make the label with its text, font and parent, optionally SetUrl, then Attach. Before
// Attach it is a plain label: the setters only store.
class MLink : public QLabel {
public:
    static constexpr Color defaultLinkColor = platform::Rgb(0, 0, 238);
    static constexpr Color defaultVisitedColor = platform::Rgb(85, 26, 139);
    static constexpr Color defaultHoverColor = platform::Rgb(255, 0, 0);
    // How often the hover watch looks whether the pointer is still over the link.
    static constexpr int hoverWatchMs = 100;

    explicit MLink(QWidget* parent = nullptr);
    ~MLink() override;

    // Makes the label a link: an empty `url` becomes the label's text and an empty text the
    // `url`; the normal and underlined fonts are made from the label's font; the hand cursor is
    // loaded; the underline mode becomes -1 whatever it was (the label keeps its font until
    // the first hover); the tooltip shows `url`.
    void Attach();

    // Also the tooltip's text once attached.
    void SetUrl(const std::string& s);
    // -1: underlined while hovering; 0: never; 1: always. Nothing when the mode is unchanged.
    void SetUnderline(int mode);
    // Repaints with the visited or the link colour.
    void SetVisited(bool flag);
    void SetColors(Color link, Color visited, Color hover);

    // The pointer moved over the link (a host that holds the mouse capture passes its moves
    // on here): the hover look, and the hover watch starts.
    void OnMouseMove();
    // The hover watch: when the pointer is no longer over the link, the hover look goes and
    // the watch stops. It asks where the pointer is, so the look goes even when the link
    // heard nothing of the pointer leaving.
    void OnHoverTimer();
    // A left press: opens `url`. Success marks the link visited; a failure clears `visited`
    // (the link colour comes back at the next repaint), beeps and reports the error.
    void OnClicked();
    // A left press at that time (an event's timestamp), which a host holding the mouse capture
    // may pass on: OnClicked, unless it is the second press of a double-click (no page opens
    // twice).
    void OnLeftPress(quint64 timestamp);

    // Hands an http or https address to the desktop's browser; returns URL_OPENED, or
    // URL_NOT_FOUND, URL_ACCESS_DENIED or URL_NO_ASSOCIATION. Blanks around the address do not
    // count. Any other kind of address is refused and nothing is started.
    static int OpenUrl(const std::string& address);
    // A box with the exclamation icon, owned by the link's window: "Unable to open
    // hyperlink:\n\n" and what the code means.
    void ReportOpenError(int code);

    // The colour the text is drawn in now.
    Color TextColor() const;

    bool IsAttached() const { return attached; }
    const std::string& GetUrl() const { return url; }
    int GetUnderline() const { return underlineMode; }
    bool IsHovering() const { return hovering != 0; }
    bool IsVisited() const { return visited != 0; }
    bool IsHoverWatchRunning() const { return hoverTimer.isActive(); }
    Color GetLinkColor() const { return linkColor; }
    Color GetVisitedColor() const { return visitedColor; }
    Color GetHoverColor() const { return hoverColor; }
    const QCursor* GetLinkCursor() const { return linkCursor; }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Color linkColor = defaultLinkColor;
    Color visitedColor = defaultVisitedColor;
    Color hoverColor = defaultHoverColor;
    std::int32_t hovering = 0;
    std::int32_t visited = 0;
    std::int32_t underlineMode = -1;
    std::string url;
    QFont underlinedFont;
    QFont normalFont;
    const QCursor* linkCursor = nullptr;  // artwork, lives as long as the program
    QTimer hoverTimer;
    quint64 lastPressTime = 0;  // of the last left press, for telling double-clicks
    bool attached = false;
};
