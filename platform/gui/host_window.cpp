/*
 * A widget that hosts painted controls below a strip of clientTop_ pixels at its top, translating
 * between widget coordinates and client ones whose origin lies just below the strip. Mouse events
 * become client points passed to the virtual On handlers. paintEvent builds a DeviceContext
 * clipped and shifted to the client area for OnPaint. Size limits, invalidation and resizing all
 * add the strip height, so SetClientTop recomputes the limits and size when the strip changes.
 * Mouse capture and the shown cursor are tracked so that repeated calls do nothing.
 */
#include "platform/gui/host_window.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/gui/device_context.h"

namespace platform {

namespace {

// Floor, not truncation: a point half a pixel above the client area, at -0.5, gives -1 and not 0.
int floorToInt(qreal v) {
    return static_cast<int>(std::floor(v));
}

}  // namespace

HostWindow::HostWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // With tracking on, OnMouseMove runs even when no button is held.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void HostWindow::SetClientTop(int top) {
    // A negative top is taken as 0; an unchanged top does nothing.
    top = std::max(0, top);
    const int delta = top - clientTop_;
    if (delta == 0) {
        return;
    }
    // The client size is measured before clientTop_ changes, and the resize below restores it
    // under the new strip.
    const QSize client(width(), ClientHeight());
    clientTop_ = top;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Only embedded child widgets shift with the strip; child top-level windows keep their
        // place.
        if (widget != nullptr && !widget->isWindow()) {
            widget->move(widget->pos() + QPoint(0, delta));
        }
    }
    // The limits are applied first, so the new total size is not held back by limits computed with
    // the old strip.
    applyClientSizeLimits();
    ResizeClient(client.width(), client.height());
    update();
}

void HostWindow::ResizeClient(int w, int h) {
    resize(w, h + clientTop_);
}

void HostWindow::SetClientSizeLimits(QSize minimum, QSize maximum) {
    minimumClient_ = minimum;
    maximumClient_ = maximum;
    applyClientSizeLimits();
}

void HostWindow::applyClientSizeLimits() {
    // Until SetClientSizeLimits has given a valid minimum, the widget's own limits are left alone.
    if (!minimumClient_.isValid()) {
        return;
    }
    const auto withStrip = [this](QSize s) {
        // Example: a minimum client size of 200x100 under a 24-pixel strip becomes 200x124. The
        // sum is capped at QWIDGETSIZE_MAX, so an unlimited maximum stays unlimited instead of
        // overflowing.
        return QSize(s.width(), std::min(s.height() + clientTop_, QWIDGETSIZE_MAX));
    };
    setMinimumSize(withStrip(minimumClient_));
    setMaximumSize(withStrip(maximumClient_));
}

// The erase flag has no effect; an empty rectangle schedules nothing.
void HostWindow::Invalidate(const Rect& r, bool /*erase*/) {
    if (!r.IsEmpty()) {
        update(r.ToQRect().translated(0, clientTop_));
    }
}

// Unlike Invalidate, this repaints before returning.
void HostWindow::PaintNow(const Rect& r) {
    if (!r.IsEmpty()) {
        repaint(r.ToQRect().translated(0, clientTop_));
    }
}

void HostWindow::CaptureMouse() {
    // The flag keeps a second capture from grabbing again, and a hidden widget is not grabbed.
    if (!captured_ && isVisible()) {
        grabMouse();
        captured_ = true;
    }
}

void HostWindow::ReleaseMouseCapture() {
    if (captured_) {
        releaseMouse();
        captured_ = false;
    }
}

void HostWindow::ShowCursor(const QCursor& cursor) {
    // Cursors are compared by address: passing the same cursor object again skips setCursor, so
    // the object's identity decides, not its shape.
    if (shownCursor_ != &cursor) {
        setCursor(cursor);
        shownCursor_ = &cursor;
    }
}

void HostWindow::ShowDefaultCursor() {
    if (shownCursor_ != nullptr) {
        unsetCursor();
        shownCursor_ = nullptr;
    }
}

void HostWindow::SetBackgroundColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
}

void HostWindow::OnLeftButtonDown(int, int) {}
void HostWindow::OnLeftButtonUp(int, int) {}
void HostWindow::OnRightButtonDown(int, int) {}
void HostWindow::OnMouseMove(int, int) {}
void HostWindow::OnPaint(DeviceContext&) {}

// The events are taken here and not passed on: a host inside another window must not make
// that window act on the same press.
void HostWindow::mousePressEvent(QMouseEvent* event) {
    const int x = floorToInt(event->position().x());
    const int y = floorToInt(event->position().y()) - clientTop_;
    if (event->button() == Qt::LeftButton) {
        // The time lets mouseDoubleClickEvent tell whether this press was already handled.
        lastPressTime_ = event->timestamp();
        OnLeftButtonDown(x, y);
    } else if (event->button() == Qt::RightButton) {
        OnRightButtonDown(x, y);
    }
    event->accept();
}

// Qt follows the second press of a double-click with a double-click event of the same time;
// that press has already been handed on. A double-click without its press (the press went to
// a window that has since gone) counts as the press.
void HostWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->timestamp() != lastPressTime_) {
        lastPressTime_ = event->timestamp();
        OnLeftButtonDown(floorToInt(event->position().x()),
                         floorToInt(event->position().y()) - clientTop_);
    }
    event->accept();
}

void HostWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLeftButtonUp(floorToInt(event->position().x()),
                       floorToInt(event->position().y()) - clientTop_);
    }
    event->accept();
}

void HostWindow::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(floorToInt(event->position().x()), floorToInt(event->position().y()) - clientTop_);
    event->accept();
}

void HostWindow::paintEvent(QPaintEvent* event) {
    // Only the part of the damaged region below the strip is painted; a repaint of the strip alone
    // returns early.
    QRegion clip = event->region() & QRect(0, clientTop_, width(), ClientHeight());
    if (clip.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.translate(0, clientTop_);
    // Painter and clip are shifted by the same amount, so the controls draw in client coordinates:
    // with a 24-pixel strip, widget row 30 becomes client row 6.
    clip.translate(0, -clientTop_);
    DeviceContext dc(painter, clip);
    OnPaint(dc);
}

QPoint ClientToWidget(const QWidget* window, QPoint client) {
    // A window that is not a HostWindow has no strip, so its client points are its widget points.
    const auto* host = dynamic_cast<const HostWindow*>(window);
    return host != nullptr ? client + QPoint(0, host->ClientTop()) : client;
}

QRect ClientToWidget(const QWidget* window, const QRect& client) {
    return client.translated(ClientToWidget(window, QPoint(0, 0)));
}

QPoint ClientToScreen(const QWidget* window, QPoint client) {
    return window->mapToGlobal(ClientToWidget(window, client));
}

}  // namespace platform
