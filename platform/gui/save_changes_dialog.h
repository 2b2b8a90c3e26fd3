#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace platform {

// The save-changes question ("SAVECHANGESDLG"): the program icon, the message, and the buttons
// Save (the default; ends the dialog with SAVE_CHANGES_SAVE), Cancel (SAVE_CHANGES_CANCEL, as do
// Escape and the window's close box) and Don't Save (SAVE_CHANGES_DONT_SAVE). Laid out in dialog
// units of its font; a message too long for its three lines makes the dialog taller.
class SaveChangesDialog : public QDialog {
public:
    static constexpr int ID_MESSAGE = 200;
    static constexpr int ID_SAVE = 1;
    static constexpr int ID_CANCEL = 2;
    static constexpr int ID_DONT_SAVE = 201;
    static constexpr const char* caption =
        "      \u20ac \u00a7 \u00b6 \u00b0 \u00a4 \u00b0 \u00a4 \u00b0 ";

    SaveChangesDialog(QWidget* owner, const std::string& message);

    QLabel* messageText() const { return message_; }
    // The button of that id, or null.
    QPushButton* button(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* message_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* dontSave_ = nullptr;
    QRect band_;  // white, behind the buttons
};

}  // namespace platform
