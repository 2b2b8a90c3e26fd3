/*
 * Forwards a control event to the base dispatch, then uses the consuming control's id to call the
 * setup editor's matching handler.
 */
#include "panel/panel_host.h"

#include "controls/control_registry.h"
#include "document/control_ids.h"
#include "document/setup_editor.h"

CPanelHost::CPanelHost(QWidget* parent, Qt::WindowFlags flags) : ControlHost(parent, flags) {}

int CPanelHost::OnControlEvent(int code, int x, int y, int id) {
    if (code == DIAL_TEXT_ALT_CLICK && editor_ != nullptr) {
        editor_->handleAltClick(id);
    }
    // Right presses skip the base dispatch and return the id of whichever control took them, or 0.
    if (code == MouseAlt) {
        id = ControlRegistry::DispatchToControls(MouseAlt, x, y, this);
        if (id != 0 && editor_ != nullptr) {
            editor_->handleAltClick(id);
        }
        return id;
    }
    id = ControlHost::OnControlEvent(code, x, y, id);
    // Id 0 means no control consumed the event.
    if (id == 0 || editor_ == nullptr) {
        return id;
    }
    if (code == MouseDown || code == DIAL_TEXT_CHANGED) {
        editor_->handlePress(id);
    }
    if (code == MouseUp || code == MouseMove || code == DIAL_TEXT_CHANGED) {
        editor_->handleChange(id);
    }
    return id;
}
