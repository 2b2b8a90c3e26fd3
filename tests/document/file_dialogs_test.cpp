/*
 * Tests how the document's file dialogs, the save-changes dialog and the file helpers use the
 * platform dialogs layer. Most tests put in a recording Dialogs object through Installed, which
 * holds it for the scope's lifetime, and check the owner, message and options of each call and how
 * results map to SaveChangesAnswer. Other tests run real Qt dialogs: a zero-delay timer fires once
 * the dialog's modal loop runs, finds the dialog as the active modal widget and clicks, accepts or
 * rejects it, so the blocking call can return. The pure helpers for filter text, default
 * extensions and dropped URLs are checked against case tables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "document/platform_file_dialogs.h"
#include "document/setup_files.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/dropped_files.h"
#include "platform/gui/save_changes_dialog.h"

namespace fs = std::filesystem;
using platform::Color;
using platform::FileDialogOptions;

namespace {

// Answers only what every dialogs object must: the save-changes question and the file dialogs
// are those of the interface itself, which cannot put them.
class PlainDialogs : public platform::Dialogs {
public:
    // Every message box is recorded and answered with IDOK, so a test can read back its owner,
    // text and caption.
    int messageBox(QWidget* owner, const std::string& text, const std::string& caption) override {
        boxes.push_back({owner, text, caption});
        return platform::IDOK;
    }
    // Declining the colour choice is enough, since these tests never ask for one.
    std::optional<Color> chooseColor(QWidget*, Color, std::array<Color, 16>&) override {
        return std::nullopt;
    }
    struct Box {
        QWidget* owner;
        std::string text, caption;
    };
    std::vector<Box> boxes;
};

// By default it answers Cancel to the question and gives no file name from either file dialog.
class RecordingDialogs : public PlainDialogs {
public:
    int answer = platform::SAVE_CHANGES_CANCEL;
    std::optional<std::string> fileAnswer;
    struct Call {
        std::string what;
        QWidget* owner;
        std::string message;
        FileDialogOptions options;
    };
    std::vector<Call> calls;

    int saveChanges(QWidget* owner, const std::string& message) override {
        calls.push_back({"question", owner, message, {}});
        return answer;
    }
    std::optional<std::string> openFileName(QWidget* owner, const FileDialogOptions& o) override {
        calls.push_back({"open", owner, {}, o});
        return fileAnswer;
    }
    std::optional<std::string> saveFileName(QWidget* owner, const FileDialogOptions& o) override {
        calls.push_back({"save", owner, {}, o});
        return fileAnswer;
    }
};

// Installs the given dialogs when built and clears them when the scope ends, so no later test
// reaches an object that has already been destroyed.
class Installed {
public:
    explicit Installed(platform::Dialogs& d) { platform::setDialogs(&d); }
    ~Installed() { platform::setDialogs(nullptr); }
};

// A host with an empty window placement that ignores reads and title changes, enough for
// SetupFiles to be constructed.
class NullHost : public SetupFileHost {
public:
    WindowPlacement windowPlacement() const override { return {}; }
    void refreshAfterRead(CSetupDoc&, const SetupFileContents&) override {}
    void showTitle(const CSetupDoc&) override {}
};

// Description and pattern pairs separated by '|' and ended by "||"; the file dialogs must pass it
// on unchanged, and qtFileFilter turns it into Qt's form.
const std::string filter = "ozk files (*.ozk)|*.ozk|All Files (*.*)|*.*||";

}  // namespace

TEST(PlatformFileDialogs, TheQuestionsAnswers) {
    RecordingDialogs recording;
    Installed installed(recording);
    QWidget window;
    PlatformFileDialogs dialogs;
    dialogs.setMainWindow(&window);
    struct Case {
        int result;
        SaveChangesAnswer answer;
    };
    // Every platform result maps to one answer, and any other number, such as 7, counts as not
    // shown.
    const Case cases[] = {
        {platform::SAVE_CHANGES_SAVE, SaveChangesAnswer::save},
        {platform::SAVE_CHANGES_CANCEL, SaveChangesAnswer::cancel},
        {platform::SAVE_CHANGES_DONT_SAVE, SaveChangesAnswer::dontSave},
        {platform::DIALOG_NOT_SHOWN, SaveChangesAnswer::notShown},
        {7, SaveChangesAnswer::notShown},  // nothing the dialog ends with
    };
    for (const Case& c : cases) {
        recording.answer = c.result;
        EXPECT_EQ(dialogs.askSaveChanges("Save changes to\n\"x.ozk\"?"), c.answer) << c.result;
    }
    // All five calls pass the same text, so checking the last one is enough for the owner and the
    // message.
    ASSERT_FALSE(recording.calls.empty());
    EXPECT_EQ(recording.calls.back().owner, &window);
    EXPECT_EQ(recording.calls.back().message, "Save changes to\n\"x.ozk\"?");
}

TEST(PlatformFileDialogs, FileDialogsAndNotes) {
    RecordingDialogs recording;
    Installed installed(recording);
    QWidget window;
    PlatformFileDialogs dialogs;
    dialogs.setMainWindow(&window);

    recording.fileAnswer = "/loops/a.ozk";
    EXPECT_EQ(dialogs.chooseFileToOpen(), "/loops/a.ozk");
    // Both dialogs return fileAnswer as it is, with no extension added or path changed.
    EXPECT_EQ(dialogs.chooseFileToSave("Untitled Settings.ozk"), "/loops/a.ozk");
    ASSERT_EQ(recording.calls.size(), 2u);
    // The Open dialog has no owner and no initial name; the Save dialog belongs to the window.
    EXPECT_EQ(recording.calls[0].what, "open");
    EXPECT_EQ(recording.calls[0].owner, nullptr);
    EXPECT_EQ(recording.calls[0].options.initialName, "");
    EXPECT_EQ(recording.calls[1].what, "save");
    EXPECT_EQ(recording.calls[1].owner, &window);
    EXPECT_EQ(recording.calls[1].options.initialName, "Untitled Settings.ozk");
    for (const auto& call : recording.calls) {
        EXPECT_EQ(call.options.defaultExtension, "ozk");
        EXPECT_EQ(call.options.filter, filter);
    }

    // A note goes to messageBox without an owner and with the caption "NOTE!".
    dialogs.showNote("Path not found.");
    ASSERT_EQ(recording.boxes.size(), 1u);
    EXPECT_EQ(recording.boxes[0].owner, nullptr);
    EXPECT_EQ(recording.boxes[0].text, "Path not found.");
    EXPECT_EQ(recording.boxes[0].caption, "NOTE!");
}

// The focus starts on another button, so giving it back has to move it to the control passed to
// setMainWindow.
TEST(PlatformFileDialogs, TheFocusComesBackToTheWindowsControl) {
    QWidget window;
    QPushButton other(&window), control(&window);
    window.show();
    other.setFocus();
    PlatformFileDialogs dialogs;
    dialogs.setMainWindow(&window, &control);
    dialogs.giveFocusBack();
    EXPECT_EQ(window.focusWidget(), &control);

    // A window closed meanwhile is not touched.
    auto* gone = new QWidget;
    // No control is given here, and the window is deleted before the call; the test passes only if
    // giveFocusBack leaves the destroyed window alone.
    dialogs.setMainWindow(gone);
    delete gone;
    dialogs.giveFocusBack();
}

// Dialogs that cannot put the question: the unsaved setup is kept, never dropped.
TEST(PlatformFileDialogs, AQuestionThatCannotBePutKeepsTheSetup) {
    // PlainDialogs answers the question with whatever Dialogs itself returns, and confirmDiscard
    // must then refuse and leave modified at 1.
    PlainDialogs plain;
    Installed installed(plain);
    CSetupDoc doc;
    doc.modified = 1;
    NullHost host;
    PlatformFileDialogs dialogs;
    SetupFiles files(doc, host, dialogs);
    EXPECT_FALSE(files.confirmDiscard());
    EXPECT_EQ(doc.modified, 1);
    // The qualified calls reach Dialogs' own file dialogs, which must return no name.
    EXPECT_FALSE(plain.Dialogs::saveFileName(nullptr, {}));
    EXPECT_FALSE(plain.Dialogs::openFileName(nullptr, {}));
}

TEST(SaveChangesDialog, ItsTextsAndButtons) {
    QWidget window;
    // The markup in the name must appear literally, which the check on the text format below
    // requires.
    platform::SaveChangesDialog d(&window, "Save changes to\n\"<b>x</b>.ozk\"?");
    EXPECT_EQ(d.windowTitle().toStdString(),
              "      \u20ac \u00a7 \u00b6 \u00b0 \u00a4 \u00b0 \u00a4 \u00b0 ");
    // The message and the buttons carry their ids as object names, and the buttons are looked up
    // by those ids.
    EXPECT_EQ(d.messageText()->objectName(), "200");
    EXPECT_EQ(d.messageText()->text(), "Save changes to\n\"<b>x</b>.ozk\"?");
    EXPECT_EQ(d.messageText()->textFormat(), Qt::PlainText);  // a name is never markup
    struct Case {
        int id;
        const char* text;
    };
    // 1, 2 and 201 are the ids the dialog's buttons carry.
    const Case cases[] = {{1, "&Save"}, {2, "&Cancel"}, {201, "&Don't Save"}};
    for (const Case& c : cases) {
        ASSERT_NE(d.button(c.id), nullptr) << c.id;
        EXPECT_EQ(d.button(c.id)->text(), c.text);
        EXPECT_EQ(d.button(c.id)->objectName(), QString::number(c.id));
        // Every button sits at the same height as Save, that is, in a single row.
        EXPECT_EQ(d.button(c.id)->y(), d.button(1)->y());
    }
    EXPECT_TRUE(d.button(1)->isDefault());
    // The left-to-right order is Save, Cancel, Don't Save, and no button exists under id 3.
    EXPECT_LT(d.button(1)->x(), d.button(2)->x());
    EXPECT_LT(d.button(2)->x(), d.button(201)->x());
    EXPECT_EQ(d.button(3), nullptr);
    int icons = 0;
    for (const QLabel* label : d.findChildren<QLabel*>()) {
        icons += label->pixmap().isNull() ? 0 : 1;  // the program icon
    }
    EXPECT_EQ(icons, 1);
}

TEST(SaveChangesDialog, EachWayOutEndsItWithItsResult) {
    struct Case {
        const char* how;
        int result;
    };
    // Escape and closing the window end it like Cancel with 0, and Enter presses the default Save
    // button and gives 1.
    const Case cases[] = {
        {"Save", 1}, {"Cancel", 0}, {"Don't Save", 2}, {"Escape", 0}, {"Enter", 1}, {"close", 0},
    };
    for (const Case& c : cases) {
        platform::SaveChangesDialog d(nullptr, "Save changes to\n\"x.ozk\"?");
        d.show();
        // A result of -5 is set first, so a result left over from an earlier case cannot make the
        // check pass.
        d.setResult(-5);
        const std::string how = c.how;
        if (how == "Save") {
            QTest::mouseClick(d.button(1), Qt::LeftButton);
        } else if (how == "Cancel") {
            QTest::mouseClick(d.button(2), Qt::LeftButton);
        } else if (how == "Don't Save") {
            QTest::mouseClick(d.button(201), Qt::LeftButton);
        } else if (how == "Escape") {
            QTest::keyClick(&d, Qt::Key_Escape);
        } else if (how == "Enter") {
            QTest::keyClick(&d, Qt::Key_Return);
        } else {
            d.close();
        }
        EXPECT_EQ(d.result(), c.result) << c.how;
        EXPECT_FALSE(d.isVisible()) << c.how;
    }
}

TEST(SaveChangesDialog, ALongNameIsShownWholeAndPushesTheButtonsDown) {
    platform::SaveChangesDialog shortOne(nullptr, "Save changes to\n\"x.ozk\"?");
    // Five 30-character folders make a path far wider than the dialog, so it has to wrap.
    const std::string longName = "/home/me/" + std::string(30, 'f') + "/" + std::string(30, 'g') +
                                 "/" + std::string(30, 'h') + "/" + std::string(30, 'i') + "/" +
                                 std::string(30, 'j') + "/take.ozk";
    platform::SaveChangesDialog longOne(nullptr, "Save changes to\n\"" + longName + "\"?");
    // The width stays fixed and only the height grows with the wrapped text.
    EXPECT_GT(longOne.height(), shortOne.height());
    EXPECT_EQ(longOne.width(), shortOne.width());
    const QLabel* text = longOne.messageText();
    // The label is at least as tall as its wrapped text needs at its width, so no line is cut off.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // The buttons start below the text's bottom edge, so they do not cover it.
    EXPECT_GE(longOne.button(1)->y(), text->geometry().bottom());
}

TEST(SaveChangesDialog, TheWindowSystemsDialogsPutIt) {
    int shownResult = -9;
    // The timer fires only once saveChanges below is running its modal loop, so this is where the
    // dialog can be found and answered.
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<platform::SaveChangesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->messageText()->text(), "Save changes to\n\"x.ozk\"?");
        // Clicking Don't Save (id 201) has to come back as SAVE_CHANGES_DONT_SAVE.
        d->button(201)->click();
    });
    shownResult = platform::dialogs().saveChanges(nullptr, "Save changes to\n\"x.ozk\"?");
    EXPECT_EQ(shownResult, platform::SAVE_CHANGES_DONT_SAVE);
}

TEST(FileDialogs, TheWindowSystemsSaveDialog) {
    char pattern[] = "/tmp/thrumbleworx-dialogs-XXXXXX";
    // mkdtemp fills in the Xs to make a new directory, and canonical resolves its links, so the
    // path compares equal to the dialog's absolute directory.
    const fs::path dir = fs::canonical(::mkdtemp(pattern));
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // The filter's "*.*" becomes "*" in the dialog.
        EXPECT_EQ(d->nameFilters(), (QStringList{"ozk files (*.ozk)", "All Files (*)"}));
        EXPECT_EQ(d->directory().absolutePath().toStdString(), dir.string());
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        // The name is chosen without an extension, so the ".ozk" in the expected result comes from
        // the default extension.
        d->selectFile("take");
        static_cast<QDialog*>(d)->accept();
    });
    // The initial name is a full path, and the dialog opens in its directory, as checked above.
    const auto chosen = platform::dialogs().saveFileName(
        nullptr, {"ozk", (dir / "Untitled Settings.ozk").string(), filter});
    EXPECT_EQ(chosen, (dir / "take.ozk").string());

    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        // A rejected Open dialog gives no name at all, not an empty one.
        d->reject();
    });
    EXPECT_EQ(platform::dialogs().openFileName(nullptr, {"ozk", "", filter}), std::nullopt);
    fs::remove_all(dir);
}

TEST(FileDialogs, TheFilterInTheDialogsForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Pairs are joined by ";;" with the patterns in parentheses, a pattern's ';' becomes a space,
    // a description's own parenthesised patterns give way to the given ones, and empty input gives
    // empty output.
    const Case cases[] = {
        {"ozk files (*.ozk)|*.ozk|All Files (*.*)|*.*||", "ozk files (*.ozk);;All Files (*)"},
        {"Text|*.txt;*.log||", "Text (*.txt *.log)"},
        {"Loops (*.old)|*.ozk|", "Loops (*.ozk)"},  // the patterns given are the real ones
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::qtFileFilter(c.in).toStdString(), c.out) << c.in;
    }
}

TEST(FileDialogs, TheDefaultExtension) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The extension is added only when the last path component has none: a dot in a folder name
    // does not count, a leading dot as in ".take" counts as none, and a path ending in '/' is left
    // alone.
    const Case cases[] = {
        {"/a/take", "/a/take.ozk"},
        {"/a/take.ozk", "/a/take.ozk"},
        {"/a/take.txt", "/a/take.txt"},
        {"/a.b/take", "/a.b/take.ozk"},
        {"/a/.take", "/a/.take.ozk"},
        {"take", "take.ozk"},
        {"/a/", "/a/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::withDefaultExtension(c.in, "ozk"), c.out) << c.in;
    }
    // An empty extension leaves the name as it is.
    EXPECT_EQ(platform::withDefaultExtension("/a/take", ""), "/a/take");
}

TEST(DroppedFiles, TheFirstLocalFile) {
    struct Case {
        std::vector<const char*> urls;
        std::optional<std::string> file;
    };
    // URLs that are not local files are skipped and the first local file wins, with
    // percent-escapes such as %20 decoded; with no local file the result is empty.
    const Case cases[] = {
        {{"file:///loops/a.ozk", "file:///loops/b.ozk", "file:///loops/c.ozk"}, "/loops/a.ozk"},
        {{"https://example.org/a.ozk", "file:///loops/b%20c.ozk"}, "/loops/b c.ozk"},
        {{"https://example.org/a.ozk"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        QMimeData data;
        QList<QUrl> urls;
        for (const char* u : c.urls) {
            urls.push_back(QUrl(u));
        }
        // The empty case sets no URL list at all, so the data has no URLs.
        if (!urls.isEmpty()) {
            data.setUrls(urls);
        }
        EXPECT_EQ(platform::droppedFile(&data), c.file) << c.urls.size();
    }
    // A path sent as plain text is not taken as a dropped file, and neither is null data.
    QMimeData text;
    text.setText("/loops/a.ozk");
    EXPECT_EQ(platform::droppedFile(&text), std::nullopt);
    EXPECT_EQ(platform::droppedFile(nullptr), std::nullopt);
}
