/*
 * Checks the settings-file commands against a real temporary folder. SetupFiles is driven through
 * ScriptedDialogs, which replays queued answers and records each dialog it was asked for, in
 * order, while Host counts the refreshes after a read. Each fixture test starts with a folder
 * holding good.ozk, written with tempo 99, while the live setup holds another tempo. So a tempo of
 * 99 after a command shows the file was read, and an unchanged tempo shows it was not. Name
 * endings, titles, the save-changes question, failing saves, the Open, Save and Save As commands,
 * opening from a given path through links, and the new-setup reset are each checked.
 */
#include "document/setup_files.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "document/file_commands.h"
#include "document/new_setup.h"
#include "document/setup_file_names.h"

namespace fs = std::filesystem;

namespace {

// A minimal host: the placement is the default and titles are not shown, while refreshes counts
// every read that reached refreshAfterRead.
class Host : public SetupFileHost {
public:
    int refreshes = 0;
    WindowPlacement windowPlacement() const override { return {}; }
    void refreshAfterRead(CSetupDoc&, const SetupFileContents&) override { ++refreshes; }
    void showTitle(const CSetupDoc&) override {}
};

// Answers each question with the next answer given, and writes down what was asked.
class ScriptedDialogs : public SetupFileDialogs {
public:
    // Each queue is consumed front first. Once a queue runs dry, the defaults in the overrides
    // apply: notShown for the question and no file for either file dialog.
    std::deque<SaveChangesAnswer> saveChanges;
    std::deque<std::optional<std::string>> openAnswers, saveAnswers;
    // The labels are question, open, save as, note and focus. The tests compare whole sequences,
    // so an extra or missing dialog fails them.
    std::vector<std::string> asked;  // in order
    std::vector<std::string> messages, initialNames, notes;

    SaveChangesAnswer askSaveChanges(const std::string& message) override {
        asked.push_back("question");
        messages.push_back(message);
        return next(saveChanges, SaveChangesAnswer::notShown);
    }
    std::optional<std::string> chooseFileToOpen() override {
        asked.push_back("open");
        return next(openAnswers, std::optional<std::string>{});
    }
    std::optional<std::string> chooseFileToSave(const std::string& initialName) override {
        asked.push_back("save as");
        initialNames.push_back(initialName);
        return next(saveAnswers, std::optional<std::string>{});
    }
    void showNote(const std::string& text) override {
        asked.push_back("note");
        notes.push_back(text);
    }
    void giveFocusBack() override { asked.push_back("focus"); }

private:
    template <class T>
    static T next(std::deque<T>& answers, T otherwise) {
        if (answers.empty()) {
            return otherwise;
        }
        T a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Each test gets its own folder from mkdtemp. canonical resolves any links in its path, so textual
// comparisons with the full paths the code stores in doc.path can match.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/thrumbleworx-files-XXXXXX";
        dir = fs::canonical(::mkdtemp(pattern));
        // A settings file to open, with a tempo this setup does not have.
        CSetupDoc other;
        other.tempoBpm = 99.0;
        Host h;
        // A false result means the write worked, which every later test that opens good.ozk
        // depends on.
        ASSERT_FALSE(::writeSetupFile(other, dir / "good.ozk", h));
        doc.tempoBpm = 126.0;
    }
    void TearDown() override {
        // Owner permissions are added back first, so that a folder left without read, write or
        // search rights can still be emptied by remove_all.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    void copy(const std::string& from, const std::string& to) {
        fs::copy_file(dir / from, dir / to);
    }

    fs::path dir;
    CSetupDoc doc;
    Host host;
    ScriptedDialogs dialogs;
    // Declared after doc, host and dialogs, because members are initialized in declaration order
    // and SetupFiles needs all three to exist when it is constructed.
    SetupFiles files{doc, host, dialogs};
};

using A = SaveChangesAnswer;
using Steps = std::vector<std::string>;

}  // namespace

// Endings are matched case-sensitively: .ozk, .ozj and .oz pass, as does a bare ozk, while any
// capital or a trailing space fails. A link name ends in lnk either all lower case or all upper
// case, so b.Lnk is neither accepted nor a link.
TEST(SetupFileNames, Endings) {
    struct Case {
        const char* name;
        bool accepted;
        bool link;
    };
    const Case cases[] = {
        {"/a/b.ozk", true, false}, {"b.ozj", true, false},  {"b.oz", true, false},
        {"ozk", true, false},      {"b.OZK", false, false}, {"b.Ozk", false, false},
        {"b.ozk ", false, false},  {"b.txt", false, false}, {"b.lnk", false, true},
        {"b.LNK", false, true},    {"b.Lnk", false, false}, {"lnk", false, true},
        {"zk", false, false},      {"k", false, false},     {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasAcceptedEnding(c.name), c.accepted) << c.name;
        EXPECT_EQ(isShellLinkName(c.name), c.link) << c.name;
    }
}

// setupTitle keeps only the last path component after titlePrefix, so the folders of the given
// path are dropped. The 400-character name shows that the question quotes the whole path without
// shortening it.
TEST(SetupFileNames, TitlesAndTheQuestion) {
    // Other running copies find this window by these bytes (the division sign in UTF-8).
    EXPECT_EQ(std::string(titleBeforeAnyFile), " -  +  \xC3\xB7  x");
    EXPECT_EQ(std::string(titlePrefix), " -  +  \xC3\xB7  x :   ");
    EXPECT_EQ(setupTitle("/home/me/loops/Song 1.ozk"), " -  +  \xC3\xB7  x :   Song 1.ozk");
    EXPECT_EQ(saveChangesMessage("Untitled Settings.ozk"),
              "Save changes to\n\"Untitled Settings.ozk\"?");
    const std::string longName = "/" + std::string(400, 'n') + ".ozk";
    EXPECT_EQ(saveChangesMessage(longName), "Save changes to\n\"" + longName + "\"?");
}

// Each case starts with a changed setup and queues one answer for the question and one for the
// Save dialog. A titled setup is written to own.ozk with no dialog. An untitled one goes through
// Save As, which always ends by giving the focus back, with a note before that when the write
// fails. notShown is treated like Cancel.
TEST_F(Files, TheSaveChangesQuestion) {
    struct Case {
        const char* what;
        bool titled;
        std::vector<A> answers;
        std::optional<std::string> saveAs;  // the Save dialog's answer
        bool mayGoOn;
        Steps steps;
        bool written;
    };
    // A path inside a folder that does not exist, so a write there must fail.
    const std::string unwritable = (dir / "no-folder" / "x.ozk").string();
    const Case cases[] = {
        {"save", true, {A::save}, {}, true, {"question"}, true},
        {"cancel", true, {A::cancel}, {}, false, {"question"}, false},
        {"don't save", true, {A::dontSave}, {}, true, {"question"}, false},
        {"not shown", true, {A::notShown}, {}, false, {"question"}, false},
        {"untitled save",
         false,
         {A::save},
         "saved.ozk",
         true,
         {"question", "save as", "focus"},
         true},
        {"untitled save as cancelled",
         false,
         {A::save},
         std::nullopt,
         false,
         {"question", "save as", "focus"},
         false},
        {"untitled save fails",
         false,
         {A::save},
         unwritable,
         false,
         {"question", "save as", "note", "focus"},
         false},
        {"untitled don't save", false, {A::dontSave}, {}, true, {"question"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string own = (dir / "own.ozk").string();
        // Both possible outputs are removed first, so the written check sees only what this case
        // produced.
        fs::remove(own);
        fs::remove(dir / "saved.ozk");
        doc.path = c.titled ? own : "";
        // modified is set again on every round, because a successful save in the previous case
        // cleared it.
        doc.modified = 1;
        // Fresh dialogs on every round, so asked and messages hold only this case's steps.
        dialogs = ScriptedDialogs{};
        dialogs.saveChanges.assign(c.answers.begin(), c.answers.end());
        if (c.saveAs) {
            // A relative answer is placed in the test folder, while the absolute unwritable path
            // is used as given. When there is no file name, nullopt is queued to stand for a
            // cancelled Save dialog.
            dialogs.saveAnswers.push_back(c.saveAs->front() == '/' ? *c.saveAs
                                                                   : (dir / *c.saveAs).string());
        } else {
            dialogs.saveAnswers.push_back(std::nullopt);
        }

        EXPECT_EQ(files.confirmDiscard(), c.mayGoOn);
        EXPECT_EQ(dialogs.asked, c.steps);
        const std::string name = c.titled ? own : "Untitled Settings.ozk";
        // The question quotes the full path for a titled setup and the default untitled name
        // otherwise.
        EXPECT_EQ(dialogs.messages, Steps{"Save changes to\n\"" + name + "\"?"});
        if (!c.titled && c.answers.front() == A::save) {
            EXPECT_EQ(dialogs.initialNames, Steps{"Untitled Settings.ozk"});
        }
        // Either file counts as written, since titled and untitled saves go to different names.
        EXPECT_EQ(fs::exists(own) || fs::exists(dir / "saved.ozk"), c.written);
        // The setup counts as saved only when it was: never after a cancel or a failure.
        EXPECT_EQ(doc.modified, c.written ? 0 : 1);
    }

    // Nothing to save: no question.
    doc.modified = 0;
    dialogs = ScriptedDialogs{};
    EXPECT_TRUE(files.confirmDiscard());
    EXPECT_TRUE(dialogs.asked.empty());
}

// The question's Save and the Save command both report failure, leave modified at 1 and add one
// note each. rfind at position 0 checks only the prefix: the quoted full path and a colon,
// followed by a reason that is not fixed here.
TEST_F(Files, ASaveThatFailsIsNeverTakenForOne) {
    // The setup's file was in a folder that has gone since it was opened.
    fs::create_directory(dir / "gone");
    const std::string path = (dir / "gone" / "mine.ozk").string();
    doc.path = path;
    // The folder is removed after the path is stored, so the write through that path has no folder
    // to go into.
    fs::remove(dir / "gone");
    doc.modified = 1;
    dialogs.saveChanges = {A::save};
    EXPECT_FALSE(files.confirmDiscard());
    EXPECT_EQ(doc.modified, 1);
    ASSERT_EQ(dialogs.notes.size(), 1u);
    EXPECT_EQ(dialogs.notes[0].rfind("Could not save \"" + path + "\": ", 0), 0u)
        << dialogs.notes[0];

    // The Save command the same way.
    EXPECT_FALSE(files.saveSetup());
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(dialogs.notes.size(), 2u);
}

// One fixture runs the steps in sequence, so each step starts from the path, tempo and modified
// flag that the previous step left.
TEST_F(Files, Commands) {
    const std::string good = (dir / "good.ozk").string();

    // Open with nothing unsaved shows the Open dialog at once; the focus comes back after.
    dialogs.openAnswers = {good};
    EXPECT_TRUE(files.execute(ID_OPEN_SETUP));
    // The focus is given back after the Open dialog even though no question came before it.
    EXPECT_EQ(dialogs.asked, (Steps{"open", "focus"}));
    EXPECT_EQ(doc.path, good);
    EXPECT_EQ(doc.tempoBpm, 99.0);
    EXPECT_EQ(doc.title, " -  +  \xC3\xB7  x :   good.ozk");

    // Open with unsaved changes asks first; Cancel there shows no Open dialog.
    doc.modified = 1;
    doc.tempoBpm = 50.0;
    dialogs = ScriptedDialogs{};
    dialogs.saveChanges = {A::cancel};
    files.execute(ID_OPEN_SETUP);
    EXPECT_EQ(dialogs.asked, Steps{"question"});
    // The tempo is still 50, so nothing was read after Cancel.
    EXPECT_EQ(doc.tempoBpm, 50.0);

    // Don't Save, then the Open dialog cancelled: the setup stays, unsaved.
    dialogs = ScriptedDialogs{};
    dialogs.saveChanges = {A::dontSave};
    files.execute(ID_OPEN_SETUP);
    // Don't Save only gets past the question. With no file chosen, the setup stays as it was,
    // including its unsaved flag.
    EXPECT_EQ(dialogs.asked, (Steps{"question", "open", "focus"}));
    EXPECT_EQ(doc.tempoBpm, 50.0);
    EXPECT_EQ(doc.modified, 1);

    // Save under the setup's name writes without a dialog, even with nothing unsaved.
    doc.modified = 0;
    // good.ozk is removed so that finding it again proves Save wrote it, although modified was 0.
    fs::remove(good);
    dialogs = ScriptedDialogs{};
    files.execute(ID_SAVE_SETUP);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(fs::exists(good));

    // Save As starts at the setup's own name; cancelled, nothing changes.
    doc.modified = 1;
    // asked was empty after the Save step, so exactly two new entries show what Save As adds. The
    // empty saveAnswers queue makes the dialog return no file, which counts as cancelled.
    files.execute(ID_SAVE_SETUP_AS);
    EXPECT_EQ(dialogs.asked, (Steps{"save as", "focus"}));
    // The Save dialog starts at the full current path, not just its file name.
    EXPECT_EQ(dialogs.initialNames, Steps{good});
    EXPECT_EQ(doc.path, good);
    EXPECT_EQ(doc.modified, 1);

    // Save of an untitled setup is Save As.
    doc.path.clear();
    dialogs = ScriptedDialogs{};
    dialogs.saveAnswers = {(dir / "new.ozk").string()};
    // An untitled Save opens the Save dialog at the default name, then takes the chosen path,
    // rebuilds the title and clears modified.
    files.execute(ID_SAVE_SETUP);
    EXPECT_EQ(dialogs.initialNames, Steps{"Untitled Settings.ozk"});
    EXPECT_EQ(doc.path, (dir / "new.ozk").string());
    EXPECT_EQ(doc.title, " -  +  \xC3\xB7  x :   new.ozk");
    EXPECT_EQ(doc.modified, 0);

    // Exit is the window's; other ids are not these commands.
    EXPECT_FALSE(files.execute(ID_EXIT_PROGRAM));
    EXPECT_FALSE(files.execute(22001));
}

// Every case starts from the same changed setup with Don't Save queued. Names refused outright
// never raise the question. Paths that fail to resolve stop with one note before the question.
// Files that resolve but cannot be read ask first, then note and give the focus back. A successful
// read replaces the path, title and tempo and clears modified.
TEST_F(Files, OpenFromPath) {
    copy("good.ozk", "same.ozj");
    copy("good.ozk", "same.oz");
    copy("good.ozk", "CAPS.OZK");
    // A file with an accepted ending whose contents are not a settings file.
    std::ofstream(dir / "damaged.ozk") << "not a settings file";
    std::ofstream(dir / "plain.lnk") << "a shortcut of another system";
    // Symlinks with the link ending act as shortcuts, one relative and one absolute. song.Lnk has
    // mixed case, so its name is refused before it is ever followed.
    fs::create_symlink("good.ozk", dir / "song.lnk");
    fs::create_symlink(dir / "good.ozk", dir / "SONG.LNK");
    fs::create_symlink("good.ozk", dir / "song.Lnk");
    // The target of notes.lnk has no accepted ending and does not exist, and the link is ignored
    // without a note.
    fs::create_symlink("notes.txt", dir / "notes.lnk");
    const fs::path deep = dir / std::string(200, 'd');
    fs::create_directory(deep);
    // The link's relative target is PATH_MAX - 100 characters long, and it sits in a 200-character
    // folder below the test folder. So the resolved full path is longer than PATH_MAX: with
    // PATH_MAX 4096 that is 3996 characters plus more than 200. Resolving it ends in a note.
    fs::create_symlink(std::string(PATH_MAX - 100, 'n'), deep / "long.lnk");

    const std::string d = dir.string() + "/";
    struct Case {
        std::string given;
        std::string opened;  // the path read, or empty
        Steps steps;         // with unsaved changes, answered Don't Save
    };
    const Steps read{"question", "focus"};
    // The ./ and ../ case shows that the given path is normalised before it is stored.
    const Case cases[] = {
        {d + "good.ozk", d + "good.ozk", read},
        {d + "same.ozj", d + "same.ozj", read},
        {d + "same.oz", d + "same.oz", read},
        {d + "./" + std::string(200, 'd') + "/../good.ozk", d + "good.ozk", read},
        {d + "song.lnk", d + "good.ozk", read},
        {d + "SONG.LNK", d + "good.ozk", read},
        // Ignored without a word and without the question.
        {d + "CAPS.OZK", "", {}},
        {d + "song.Lnk", "", {}},
        {d + "plain.lnk", "", {}},
        {d + "notes.lnk", "", {}},
        {d + "missing.lnk", "", {}},
        {"zk", "", {}},
        {"k", "", {}},
        {"", "", {}},
        // Stopped with a note, before the question.
        {(deep / "long.lnk").string(), "", {"note"}},
        {d + "nowhere/good.ozk", "", {"note"}},
        // Asked, then not read: the note says why, the setup stays.
        {d + "damaged.ozk", "", {"question", "note", "focus"}},
        {d + "missing.ozk", "", {"question", "note", "focus"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // The earlier path does not exist; it only has to differ from every path that can be
        // opened.
        doc.path = "/earlier/mine.ozk";
        doc.title = setupTitle(doc.path);
        doc.tempoBpm = 50.0;
        doc.modified = 1;
        dialogs = ScriptedDialogs{};
        dialogs.saveChanges = {A::dontSave};
        files.openFromPath(c.given);
        EXPECT_EQ(dialogs.asked, c.steps);
        // An empty opened means no part of the setup may change, the modified flag included.
        if (c.opened.empty()) {
            EXPECT_EQ(doc.path, "/earlier/mine.ozk");
            EXPECT_EQ(doc.tempoBpm, 50.0);
            EXPECT_EQ(doc.modified, 1);
        } else {
            EXPECT_EQ(doc.path, c.opened);
            EXPECT_EQ(doc.title, setupTitle(c.opened));
            EXPECT_EQ(doc.tempoBpm, 99.0);
            EXPECT_EQ(doc.modified, 0);
        }
    }
}

// Pins the exact wording of the three notes: an unresolvable link, a missing folder, and a file
// whose version number is not recognised.
TEST_F(Files, OpenFromPathNotes) {
    const fs::path deep = dir / std::string(200, 'd');
    fs::create_directory(deep);
    fs::create_symlink(std::string(PATH_MAX - 100, 'n'), deep / "long.lnk");
    std::ofstream(dir / "damaged.ozk") << "not a settings file";
    struct Case {
        std::string given;
        std::string note;
    };
    const Case cases[] = {
        {(deep / "long.lnk").string(), "GetPath failed!"},
        {(dir / "nowhere" / "x.ozk").string(), "Path not found."},
        {(dir / "damaged.ozk").string(), "Could not open \"" + (dir / "damaged.ozk").string() +
                                             "\": it is not a settings file "
                                             "(its version number is not one this program wrote)."},
    };
    for (const Case& c : cases) {
        dialogs = ScriptedDialogs{};
        files.openFromPath(c.given);
        EXPECT_EQ(dialogs.notes, Steps{c.note}) << c.given;
    }
}

// The folder link in the given path is resolved, but doc.path keeps Groove.ozk rather than the
// takes file. Reading t1.ozk back directly shows the tempo 77 went to the link's target.
TEST_F(Files, TheUsersNameForTheFileIsKept) {
    // The folder is reached through a link: the path is made full; the file itself is a link
    // into a store of takes: its name stays, and a save writes through it.
    fs::create_directory(dir / "takes");
    fs::copy_file(dir / "good.ozk", dir / "takes" / "t1.ozk");
    fs::create_directory_symlink(dir, dir / "loops");
    fs::create_symlink("takes/t1.ozk", dir / "Groove.ozk");

    files.openFromPath((dir / "loops" / "Groove.ozk").string());
    EXPECT_EQ(doc.path, (dir / "Groove.ozk").string());
    EXPECT_EQ(doc.title, " -  +  \xC3\xB7  x :   Groove.ozk");
    EXPECT_EQ(doc.tempoBpm, 99.0);

    doc.tempoBpm = 77.0;
    ASSERT_TRUE(files.saveSetup());
    EXPECT_TRUE(fs::is_symlink(dir / "Groove.ozk"));
    CSetupDoc check;
    Host h;
    // readSetupFile uses the same convention as writeSetupFile: false means the read worked.
    ASSERT_FALSE(::readSetupFile(check, dir / "takes" / "t1.ozk", h));
    EXPECT_EQ(check.tempoBpm, 77.0);

    // A shortcut opens its target under the target's name.
    fs::create_symlink("takes/t1.ozk", dir / "Groove.lnk");
    files.openFromPath((dir / "Groove.lnk").string());
    EXPECT_EQ(doc.path, (dir / "takes" / "t1.ozk").string());
    EXPECT_EQ(doc.title, " -  +  \xC3\xB7  x :   t1.ozk");
}

namespace {

// Records each call with its argument, so the test can compare their order as well as their
// values.
struct FakeEditor {
    std::vector<std::pair<std::string, int>> calls;
    void refreshStrips(int m) { calls.emplace_back("refreshStrips", m); }
    void setVolume(int v) { calls.emplace_back("setVolume", v); }
    void setTranspose(int t) { calls.emplace_back("setTranspose", t); }
};

}  // namespace

// Runs once with modified 0 and once with 1 to show that newSetup leaves the flag alone. Measure 2
// starts chained to 6 with 4 repeats. Afterwards every measure points to itself with one repeat,
// volume is 80 and transpose 0, and the strips are refreshed at the edited measure 3 before volume
// and transpose are shown.
TEST(NewSetup, ChainsEachMeasureToItselfAndShowsTheSetup) {
    for (std::uint8_t modified : {0, 1}) {
        CSetupDoc doc;
        doc.editMeasure = 3;
        doc.volume = 20;
        doc.transpose = 5;
        doc.measures[2].nextMeasure = 6;
        doc.measures[2].repeatCount = 4;
        doc.modified = modified;
        FakeEditor editor;
        newSetup(doc, editor);
        for (int i = 0; i < measureCount; ++i) {
            EXPECT_EQ(doc.measures[i].nextMeasure, i);
            EXPECT_EQ(doc.measures[i].repeatCount, 1);
        }
        EXPECT_EQ(doc.volume, 80);
        EXPECT_EQ(doc.transpose, 0);
        EXPECT_EQ(editor.calls, (std::vector<std::pair<std::string, int>>{
                                    {"refreshStrips", 3}, {"setVolume", 80}, {"setTranspose", 0}}));
        EXPECT_EQ(doc.modified, modified);
    }
}
