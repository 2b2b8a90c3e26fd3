/*
 * Turns the program's menu entries into a Qt menu and runs it as a popup. FillMenu recurses into
 * submenus and keeps one radio group per menu level; ExecPopupMenu builds a throwaway menu, blocks
 * in exec and reads the chosen action's stored id back.
 */
#include "platform/gui/popup_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPoint>
#include <QString>

namespace platform {

void FillMenu(QMenu& menu, const PopupMenu& items) {
    // Made on the first radio entry and owned by this menu, so each menu level gets its own group.
    QActionGroup* radios = nullptr;
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            FillMenu(*sub, item.submenu);
            action = sub->menuAction();
        } else {
            action = menu.addAction(QString::fromStdString(item.text));
            action->setData(item.id);
        }
        action->setEnabled(item.enabled);
        if (item.mark != MenuItem::Mark::none) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (item.mark == MenuItem::Mark::radio) {
            if (radios == nullptr) {
                radios = new QActionGroup(&menu);
                radios->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            }
            radios->addAction(action);
        }
    }
}

int ExecPopupMenu(QWidget* owner, const PopupMenu& items, const QPoint& screenPosition) {
    QMenu menu(owner);
    FillMenu(menu, items);
    const QAction* chosen = menu.exec(screenPosition);
    // A dismissed menu gives a null action, which is reported as 0.
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

}  // namespace platform
