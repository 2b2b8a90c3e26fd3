/*
 * Builds the save-changes dialog by hand at fixed places, turning dialog-unit coordinates into
 * pixels from the dialog's own font. The message label may grow to fit its text. That growth,
 * `extra`, moves the buttons, the white band behind them and the window's height down by the same
 * amount. Each button ends the dialog with its result code. paintEvent draws the band and a white
 * frame over the default background.
 */
#include "platform/gui/save_changes_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "platform/gui/artwork.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/font.h"

namespace platform {

namespace {

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics m(font);
        const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // Half the width of 52 letters divided by 26, rounded. For example, a 312-pixel run gives
        // 312/26 = 12, then (12+1)/2 = 6.
        baseX_ = (m.horizontalAdvance(letters) / 26 + 1) / 2;
        baseY_ = m.height();
    }
    // Rounded conversions: with baseX 6, 50 units across become (300+2)/4 = 75 pixels; with baseY
    // 13, 14 units down become (182+4)/8 = 23.
    int x(int du) const { return (du * baseX_ + 2) / 4; }
    int y(int du) const { return (du * baseY_ + 4) / 8; }
    QRect rect(int x0, int y0, int cx, int cy) const { return {x(x0), y(y0), x(cx), y(cy)}; }

private:
    int baseX_ = 6;
    int baseY_ = 13;
};

}  // namespace

SaveChangesDialog::SaveChangesDialog(QWidget* owner, const std::string& message) : QDialog(owner) {
    setWindowTitle(QString::fromUtf8(caption));
    setFont(pointFont("MS Sans Serif", 80));
    const DialogUnits du(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    icon->setGeometry(QRect(QPoint(du.x(3), du.y(3)), QSize(32, 32)));

    message_ = new QLabel(this);
    message_->setObjectName(QString::number(ID_MESSAGE));
    message_->setTextFormat(Qt::PlainText);  // a file name is never markup
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setText(QString::fromStdString(message));
    QRect text = du.rect(32, 7, 183, 40);
    // A long name must still be read whole: the text grows downwards, the buttons with it.
    const int extra = std::max(0, message_->heightForWidth(text.width()) - text.height());
    text.setHeight(text.height() + extra);
    message_->setGeometry(text);

    const auto makeButton = [&](int id, const char* label, int x) {
        auto* b = new QPushButton(QString::fromUtf8(label), this);
        b->setObjectName(QString::number(id));
        b->setGeometry(du.rect(x, 63, 50, 14).translated(0, extra));
        return b;
    };
    save_ = makeButton(ID_SAVE, "&Save", 6);
    cancel_ = makeButton(ID_CANCEL, "&Cancel", 66);
    dontSave_ = makeButton(ID_DONT_SAVE, "&Don't Save", 160);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { done(SAVE_CHANGES_SAVE); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(SAVE_CHANGES_CANCEL); });
    connect(dontSave_, &QPushButton::clicked, this, [this] { done(SAVE_CHANGES_DONT_SAVE); });
    static_assert(SAVE_CHANGES_CANCEL == QDialog::Rejected, "Escape and the close box cancel");

    // The band spans the full width from unit 60 to 79. The height of 85 units leaves a margin
    // below it.
    band_ = du.rect(0, 60, 217, 19).translated(0, extra);
    setFixedSize(du.x(217), du.y(85) + extra);
    if (owner != nullptr) {
        // Placed at an offset from the owner's top-left corner, in screen coordinates.
        move(owner->mapToGlobal(QPoint(du.x(82), du.y(45))));
    }
    save_->setFocus();
}

QPushButton* SaveChangesDialog::button(int id) const {
    switch (id) {
        case ID_SAVE:
            return save_;
        case ID_CANCEL:
            return cancel_;
        case ID_DONT_SAVE:
            return dontSave_;
        default:
            return nullptr;
    }
}

void SaveChangesDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.fillRect(band_, Qt::white);
    p.setPen(Qt::white);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace platform
