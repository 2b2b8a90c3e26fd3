#pragma once

#include <QWidget>

#include "platform/gui/rect.h"

class QCursor;

namespace platform {

class DeviceContext;

// A window that draws its contents itself and hears its mouse as window messages. Mouse
// moves arrive without a button held too; the second press of a double-click arrives as one
// more left press (never twice); and the background is erased to the palette's window colour before
// every paint, so invalidating with and without erasing look the same.
//
// The client area, where the controls live, may start below a strip the window draws itself
// (a caption): client coordinates are then the window's shifted up by the strip's height, and
// everything given in client terms here (points, rectangles, sizes, child widgets) is moved down
// by it. The strip itself is painted and handled by whoever set it.
class HostWindow : public QWidget {
public:
    explicit HostWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    // The height of the strip above the client area; 0 unless set.
    int ClientTop() const { return clientTop_; }
    // Moves the client area down or up: child widgets go with it, and the size limits and the
    // size keep their client heights.
    void SetClientTop(int top);
    int ClientHeight() const { return height() - clientTop_; }
    // The window's size for that client size; its limits, kept in client terms.
    void ResizeClient(int width, int height);
    void SetClientSizeLimits(QSize minimum, QSize maximum);

    // Asks for the rectangle to be painted again soon.
    void Invalidate(const Rect& r, bool erase);
    // Paints the rectangle now, before returning. Not from inside a paint.
    void PaintNow(const Rect& r);

    // Every mouse event goes to this window, wherever the pointer is, until released.
    void CaptureMouse();
    void ReleaseMouseCapture();

    // The cursor over the window; asked for at every mouse move, so an unchanged cursor costs
    // nothing. The cursor must outlive its use (artwork cursors live as long as the program).
    void ShowCursor(const QCursor& cursor);
    void ShowDefaultCursor();
    void SetBackgroundColor(const QColor& color);

protected:
    // Points are in client coordinates.
    virtual void OnLeftButtonDown(int x, int y);
    virtual void OnLeftButtonUp(int x, int y);
    virtual void OnRightButtonDown(int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual void OnPaint(DeviceContext& dc);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyClientSizeLimits();

    int clientTop_ = 0;
    QSize minimumClient_;
    QSize maximumClient_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    bool captured_ = false;
    quint64 lastPressTime_ = 0;
    const QCursor* shownCursor_ = nullptr;
};

// Client coordinates of a window to its widget's and to the screen's. A window that is no
// HostWindow has no strip: its client coordinates are its widget coordinates.
QPoint ClientToWidget(const QWidget* window, QPoint client);
QRect ClientToWidget(const QWidget* window, const QRect& client);
QPoint ClientToScreen(const QWidget* window, QPoint client);

}  // namespace platform
