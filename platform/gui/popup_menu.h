#pragma once

#include "platform/core/popup_menu.h"

class QMenu;
class QPoint;
class QWidget;

namespace platform {

// Fills the window system's menu with the entries: each command an action whose data is its id,
// check entries checkable, the radio entries of one menu level an exclusive group, submenus as
// menus of their own. The text after "\t" is shown as the key; no shortcut is registered, so the
// program's own key handling is the only one.
void FillMenu(QMenu& menu, const PopupMenu& items);

// Shows the entries as a popup menu at the screen point and returns the id chosen, or 0.
int ExecPopupMenu(QWidget* owner, const PopupMenu& items, const QPoint& screenPosition);

}  // namespace platform
