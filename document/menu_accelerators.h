#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// The keys that send menu commands. Each works exactly with the modifiers it names (Ctrl+V
// pastes a measure, Ctrl+Shift+V the visible part, Ctrl+Alt+V nothing) and whether or not the
// menu would offer its entry at the moment.

// The command the key sends with these modifiers held, or 0. `key` is a Qt::Key; the keypad
// modifier does not count, so the arrows of the number block act like the others.
int acceleratorCommand(int key, Qt::KeyboardModifiers modifiers);

// Turns the keys meant for a window, and for the windows it owns, into commands before any
// widget sees them. A focused text field would otherwise claim Ctrl+Z, Ctrl+C, Ctrl+V and
// Ctrl+arrows as its own; the commands decide what a text field gets (Copy and Paste hand it a
// text selection). Modal dialogs and open menus keep their keys.
class MenuAccelerators final : public QObject {
public:
    MenuAccelerators(QWidget* window, std::function<void(int command)> send);
    ~MenuAccelerators() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isForWindow(QObject* receiver) const;

    QPointer<QWidget> window_;
    std::function<void(int)> send_;
};
