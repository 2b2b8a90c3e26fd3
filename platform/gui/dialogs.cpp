/*
 * Puts the standard dialogs behind the Dialogs interface. The base class's defaults answer as if
 * nothing was shown, and QtDialogs shows the Qt dialogs; its file, save-changes and menu methods
 * first check that a widget application exists. dialogs() hands out the replacement that
 * setDialogs has put in place, otherwise one QtDialogs made on first use. The file dialogs share
 * prepare and chosenFile, which turn the options' filter and initial name into the Qt dialog's
 * settings, and its accepted file back into file-system bytes. qtFileFilter and
 * withDefaultExtension are the plain string conversions they rely on.
 */
#include "platform/gui/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "platform/gui/popup_menu.h"
#include "platform/gui/save_changes_dialog.h"

namespace platform {

// The base class has no icons, so the warning goes to the derived messageBox.
int Dialogs::warningBox(QWidget* owner, const std::string& text, const std::string& caption) {
    return messageBox(owner, text, caption);
}

// Makes no sound; QtDialogs overrides it with the application beep.
void Dialogs::beep() {}

// Answers as a dialog that never puts the question, so callers must handle DIALOG_NOT_SHOWN.
int Dialogs::saveChanges(QWidget*, const std::string&) {
    return DIALOG_NOT_SHOWN;
}

// Both file dialogs answer as if cancelled, so callers see nothing chosen.
std::optional<std::string> Dialogs::openFileName(QWidget*, const FileDialogOptions&) {
    return std::nullopt;
}

std::optional<std::string> Dialogs::saveFileName(QWidget*, const FileDialogOptions&) {
    return std::nullopt;
}

// 0 is the same answer as a menu closed without a choice.
int Dialogs::trackPopupMenu(QWidget*, const PopupMenu&, int, int) {
    return 0;
}

namespace {

// Widget dialogs need a QApplication; a bare QCoreApplication, or none at all, makes this false,
// and the methods that check it then answer as not shown.
bool haveWindows() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// File names are the file system's bytes, whatever the locale makes of them.
QString fromFileName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}
std::string toFileName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// Filters come from qtFileFilter, split into one entry per description. An initial name containing
// '/' also sets the folder to its directory; a bare name is only preselected in the dialog's
// default folder. With an empty initial name the dialog keeps its own folder and selection.
void prepare(QFileDialog& dialog, const FileDialogOptions& options, const QString& initial) {
    dialog.setNameFilters(qtFileFilter(options.filter).split(";;", Qt::SkipEmptyParts));
    dialog.setDefaultSuffix(QString::fromStdString(options.defaultExtension));
    if (!initial.isEmpty()) {
        const QFileInfo info(initial);
        if (initial.contains('/')) {
            dialog.setDirectory(info.absolutePath());
        }
        dialog.selectFile(info.fileName());
    }
}

// Nothing when the dialog is cancelled or, though accepted, names no file; otherwise its first
// selected file in the file system's bytes.
std::optional<std::string> chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return toFileName(dialog.selectedFiles().first());
}

class QtDialogs final : public Dialogs {
public:
    // Always reports OK, the box's only button, even when the box is closed another way.
    int messageBox(QWidget* owner, const std::string& text, const std::string& caption) override {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok, owner);
        box.exec();
        return IDOK;
    }

    int warningBox(QWidget* owner, const std::string& text, const std::string& caption) override {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption),
                        QString::fromStdString(text), QMessageBox::Ok, owner);
        box.exec();
        return IDOK;
    }

    void beep() override { QApplication::beep(); }

    std::optional<Color> chooseColor(QWidget* owner, Color initial,
                                     std::array<Color, 16>& customColors) override {
        // Qt keeps the custom colours in one shared table, so the caller's 16 are loaded into it
        // before the dialog opens.
        for (int i = 0; i < 16; ++i) {
            QColorDialog::setCustomColor(i, ToQColor(customColors[static_cast<size_t>(i)]));
        }
        QColorDialog dialog(ToQColor(initial), owner);
        // Qt's own dialog always shows its custom colours, like a fully opened chooser.
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // Copied back whether or not the dialog was accepted, so edits to the custom colours
        // survive a cancel.
        for (int i = 0; i < 16; ++i) {
            customColors[static_cast<size_t>(i)] = FromQColor(QColorDialog::customColor(i));
        }
        // An accepted dialog with an invalid colour still counts as no choice.
        if (!accepted || !dialog.selectedColor().isValid()) {
            return std::nullopt;
        }
        return FromQColor(dialog.selectedColor());
    }

    int saveChanges(QWidget* owner, const std::string& message) override {
        if (!haveWindows()) {
            return DIALOG_NOT_SHOWN;
        }
        // Its exec result is returned unchanged.
        SaveChangesDialog dialog(owner, message);
        return dialog.exec();
    }

    std::optional<std::string> openFileName(QWidget* owner,
                                            const FileDialogOptions& options) override {
        if (!haveWindows()) {
            return std::nullopt;
        }
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // ExistingFile: only a file that is already there can be accepted.
        dialog.setFileMode(QFileDialog::ExistingFile);
        prepare(dialog, options, fromFileName(options.initialName));
        return chosenFile(dialog);
    }

    std::optional<std::string> saveFileName(QWidget* owner,
                                            const FileDialogOptions& options) override {
        if (!haveWindows()) {
            return std::nullopt;
        }
        QString initial = fromFileName(options.initialName);
        // Each round opens a fresh dialog. It ends with a name to write, or with nothing on
        // cancel, and repeats only when the user declines to replace a file that gained its
        // extension here.
        for (;;) {
            QFileDialog dialog(owner);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            prepare(dialog, options, initial);
            const auto chosen = chosenFile(dialog);
            if (!chosen) {
                return std::nullopt;
            }
            // The desktop's own dialog may ignore the default suffix; then the name it asked
            // about replacing is not the one written, and the question is asked here.
            const std::string named = withDefaultExtension(*chosen, options.defaultExtension);
            // Example: with extension "ozk", choosing "/tmp/a" gives "/tmp/a.ozk", and if that
            // exists the user is asked here; a name left unchanged was already confirmed by the
            // dialog itself.
            if (named == *chosen || !QFileInfo::exists(fromFileName(named))) {
                return named;
            }
            const QString question = QFileInfo(fromFileName(named)).fileName() +
                                     " already exists.\nDo you want to replace it?";
            if (QMessageBox::question(owner, "Save As", question,
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::No) == QMessageBox::Yes) {
                return named;
            }
            // Declined: the dialog reopens with the extended name preselected.
            initial = fromFileName(named);
        }
    }

    int trackPopupMenu(QWidget* owner, const PopupMenu& menu, int x, int y) override {
        if (!haveWindows()) {
            return 0;
        }
        // The point is passed on as the screen position it was given; ExecPopupMenu supplies the
        // chosen id.
        return ExecPopupMenu(owner, menu, QPoint(x, y));
    }
};

// The replacement set by setDialogs; it is not owned here and must outlive its use.
Dialogs* installed = nullptr;

}  // namespace

Dialogs& dialogs() {
    // Made on the first call and kept for the program's life; it is returned only while nothing is
    // installed.
    static QtDialogs qtDialogs;
    return installed != nullptr ? *installed : qtDialogs;
}

void setDialogs(Dialogs* d) {
    installed = d;
}

QString qtFileFilter(const std::string& filter) {
    // Split on every '|': even indexes are descriptions and odd ones their patterns. The loop
    // stops at the first empty description, or at a description with no pattern part after it, so
    // the closing "||" and anything behind it are dropped.
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size() && !parts[i].isEmpty(); i += 2) {
        QString description = parts[i].trimmed();
        // The patterns in the description's parentheses are only shown; the dialog reads
        // them from there, so they are made to be the real ones.
        if (description.endsWith(')') && description.contains('(')) {
            // Only the text before the last '(' is kept; the parentheses are rebuilt below from
            // the real patterns.
            description = description.left(description.lastIndexOf('(')).trimmed();
        }
        // Example: "Text|*.txt; *.log|" gives the trimmed patterns "*.txt" and "*.log", and the
        // entry "Text (*.txt *.log)".
        QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") {
                pattern = "*";
            }
        }
        entries.push_back(description + " (" + patterns.join(' ') + ")");
    }
    return entries.join(";;");
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // Only the part after the last '/' is examined, so a dot in a folder name does not count. With
    // "ozk", "/d/report" becomes "/d/report.ozk" and "/d/.rc" becomes "/d/.rc.ozk", since a
    // leading dot is no ending. "/d/a.txt" and "/d/" (an empty name) stay as they are, and an
    // empty extension changes nothing.
    if (extension.empty() || name.empty() || (dot != std::string::npos && dot > 0)) {
        return path;
    }
    return path + "." + extension;
}

}  // namespace platform
