#include "app/main_window_caption.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <string>

#include "app/main_window.h"
#include "platform/gui/artwork.h"
#include "platform/gui/caption_metrics.h"
#include "platform/gui/color.h"
#include "platform/settings/settings_store.h"

namespace {

// The program's key in the settings store, where the timer choice is kept too.
const std::string settingsKey = "Quorvelantine\\data\\8";
const std::string paintedCaptionValue = "paintedCaption";
// Beside the panel the sizing band is narrower than beside the caption: the volume fader
// begins 2 pixels in from the panel's left side.
constexpr int panelSizingEdge = 2;

QPoint PointOf(const QMouseEvent& event) {
    return event.position().toPoint();
}

}  // namespace

bool PaintedCaptionWanted(bool askedOnCommandLine) {
    return askedOnCommandLine ||
           platform::readRegistryString(settingsKey, paintedCaptionValue) == "on";
}

CMainCaption::CMainCaption(CMainDlg& w) : window(w) {
    const bool shown = window.isVisible();
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.SetClientTop(platform::captionMetrics().captionHeight);
    // This hook first, so that the painter, attached after it, sees every event before it.
    HookWindow(&window);
    painter.Install(&window, paintMessage);
    painter.SetTitle(window.windowTitle().toStdString());
    // Changing the frame hides a shown window.
    if (shown) {
        window.show();
    }
}

CMainCaption::~CMainCaption() = default;

void CMainCaption::TitleSet() {
    painter.SetTitle(window.windowTitle().toStdString());
    painter.PaintCaption(true);
}

CMainCaption::Layout CMainCaption::LayoutFor(int width) {
    const platform::CaptionMetrics m = platform::captionMetrics();
    const int cx = m.buttonWidth;
    const int cy = m.buttonHeight;
    Layout l;
    l.icon = {2, 1, cx, cy - 1};
    l.close = {width - cx, 2, width - 2, cy - 2};
    // No maximise box: a disabled maximise button, and the minimise button beside it.
    l.maximise = {l.close.left - cx, 2, l.close.right - cx, cy - 2};
    l.minimise = {l.maximise.left - (cx - 2), 2, l.maximise.right - (cx - 2), cy - 2};
    // The title stops short of the buttons rather than running onto the first one.
    l.text = {cx + 2, 0, std::max(cx + 2, l.minimise.left - 2), m.captionHeight};
    return l;
}

void CMainCaption::OnPaintCaption(const PaintCaptionEvent& event) {
    PaintCaptionInfo* info = event.Info();
    if (info == nullptr) {
        painter.DropCaptionFont();
        return;
    }
    platform::DeviceContext& dc = *info->dc;
    const ColorScheme& scheme = window.panel().GetScheme();
    const bool active = info->active != 0;
    dc.FillRect({0, 0, info->width, info->height},
                active ? scheme.baseColor : platform::sysColor(platform::COLOR_INACTIVECAPTION));

    const Layout layout = LayoutFor(info->width);
    dc.DrawIcon(platform::programIcon(), layout.icon);
    const platform::FrameColors buttons{scheme.face, scheme.faceLight, scheme.faceShadow,
                                        scheme.baseColor};
    dc.DrawCaptionButton(layout.close, platform::DFCS_CAPTIONCLOSE, buttons);
    dc.DrawCaptionButton(layout.maximise, platform::DFCS_CAPTIONMAX | platform::DFCS_INACTIVE,
                         buttons);
    dc.DrawCaptionButton(layout.minimise, platform::DFCS_CAPTIONMIN, buttons);

    dc.SelectFont(painter.CaptionFont());
    dc.SetTextColor(active ? scheme.face : platform::sysColor(platform::COLOR_INACTIVECAPTIONTEXT));
    dc.DrawText(painter.GetTitle(), {layout.text.left, 0, layout.text.right, info->height},
                platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_END_ELLIPSIS);
}

bool CMainCaption::WindowProc(QEvent* event) {
    if (event->type() == paintMessage) {
        OnPaintCaption(static_cast<const PaintCaptionEvent&>(*event));
        return true;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (OnPress(static_cast<QMouseEvent&>(*event))) {
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (OnRelease(static_cast<QMouseEvent&>(*event))) {
                return true;
            }
            break;
        case QEvent::MouseMove: {
            auto& move = static_cast<QMouseEvent&>(*event);
            if (OnMove(move)) {
                return true;
            }
            // The panel hears the move first (its controls lose their hover look), then the
            // caption and the edges show their own cursor.
            const bool handled = CSubclassWnd::WindowProc(event);
            if (move.buttons() == Qt::NoButton) {
                ShowCursorFor(PartAt(PointOf(move)));
            }
            return handled;
        }
        case QEvent::ApplicationFontChange:
            // The strip grows or shrinks with the caption font.
            window.SetClientTop(platform::captionMetrics().captionHeight);
            break;
        // Whatever may have changed the strip's look shows it again; the painter's cached looks
        // make this cheap. (Every paint already goes through the painter, in front.)
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::UngrabMouse:
            if (window.isInitialised()) {
                painter.PaintCaption(false);
            }
            break;
        default:
            break;
    }
    return CSubclassWnd::WindowProc(event);
}

CMainCaption::Part CMainCaption::PartAt(QPoint p) const {
    const platform::CaptionMetrics m = platform::captionMetrics();
    const int width = window.width();
    const bool inStrip = p.y() < m.captionHeight;
    const int edge = inStrip ? m.sizingEdge : panelSizingEdge;
    if (p.x() < edge) {
        return Part::leftEdge;
    }
    if (p.x() >= width - edge) {
        return Part::rightEdge;
    }
    if (!inStrip) {
        return Part::none;
    }
    const Layout layout = LayoutFor(width);
    if (layout.close.Contains(p.x(), p.y())) {
        return Part::close;
    }
    if (layout.maximise.Contains(p.x(), p.y())) {
        return Part::maximise;
    }
    if (layout.minimise.Contains(p.x(), p.y())) {
        return Part::minimise;
    }
    return Part::caption;
}

bool CMainCaption::OnPress(QMouseEvent& event) {
    const Part part = PartAt(PointOf(event));
    if (part == Part::none) {
        return false;
    }
    const bool onEdge = part == Part::leftEdge || part == Part::rightEdge;
    // The second press of a double-click and the right button do nothing here; over the
    // panel the edges leave the right button to the controls.
    if (event.type() == QEvent::MouseButtonDblClick || event.button() != Qt::LeftButton) {
        return !onEdge || event.button() == Qt::LeftButton;
    }
    pressScreenPoint = event.globalPosition().toPoint();
    geometryAtPress = window.geometry();
    QWindow* handle = window.windowHandle();
    switch (part) {
        case Part::leftEdge:
        case Part::rightEdge: {
            const Qt::Edges edge = part == Part::leftEdge ? Qt::LeftEdge : Qt::RightEdge;
            if (handle == nullptr || !handle->startSystemResize(edge)) {
                tracking = part == Part::leftEdge ? Tracking::leftEdge : Tracking::rightEdge;
            }
            break;
        }
        case Part::caption:
            if (handle == nullptr || !handle->startSystemMove()) {
                tracking = Tracking::move;
            }
            break;
        case Part::close:
        case Part::minimise:
            tracking = Tracking::button;
            pressedButton = part;
            break;
        default:
            // The disabled maximise button.
            break;
    }
    return true;
}

bool CMainCaption::OnMove(QMouseEvent& event) {
    const QPoint moved = event.globalPosition().toPoint() - pressScreenPoint;
    switch (tracking) {
        case Tracking::none:
            return false;
        case Tracking::move:
            window.move(geometryAtPress.topLeft() + moved);
            return true;
        case Tracking::leftEdge:
        case Tracking::rightEdge: {
            const bool left = tracking == Tracking::leftEdge;
            const int wanted = geometryAtPress.width() + (left ? -moved.x() : moved.x());
            const int width =
                std::clamp(wanted, window.minimumSize().width(), window.maximumSize().width());
            // The other edge stays where it was.
            const int x =
                left ? geometryAtPress.x() + geometryAtPress.width() - width : geometryAtPress.x();
            window.setGeometry(x, geometryAtPress.y(), width, geometryAtPress.height());
            return true;
        }
        case Tracking::button:
            return true;
    }
    return false;
}

bool CMainCaption::OnRelease(QMouseEvent& event) {
    if (tracking == Tracking::none) {
        return false;
    }
    const Tracking was = tracking;
    const Part button = pressedButton;
    tracking = Tracking::none;
    pressedButton = Part::none;
    // A button acts when the press and the release are both on it.
    if (was == Tracking::button && PartAt(PointOf(event)) == button) {
        if (button == Part::close) {
            window.close();
        } else if (button == Part::minimise) {
            window.showMinimized();
        }
    }
    return true;
}

void CMainCaption::ShowCursorFor(Part part) {
    static const QCursor arrow(Qt::ArrowCursor);
    static const QCursor sizeAcross(Qt::SizeHorCursor);
    switch (part) {
        case Part::leftEdge:
        case Part::rightEdge: {
            const QCursor* size = platform::loadCursorResource("SIZECUR");
            window.ShowCursor(size != nullptr ? *size : sizeAcross);
            break;
        }
        case Part::none:
            break;
        default:
            window.ShowCursor(arrow);
            break;
    }
}
