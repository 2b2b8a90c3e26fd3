/*
 * Exercises registerFileAssociation inside an XDG sandbox. Registration writes a MIME package
 * file, a desktop entry naming the program, and one hicolor icon per programIconSizes entry, then
 * asks a launcher callback to run the cache-building tools for the folders it touched. The
 * fixture's start() passes a fake launcher that records each argv and writes the cache the real
 * tool would, so a later start sees it. Stamps of inode and modification time show which files a
 * second start replaced. A parameterised suite checks how desktopExecArgument quotes program
 * paths.
 */
#include "platform/gui/file_association.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/case_name.h"
#include "../support/xdg_sandbox.h"
#include "platform/gui/artwork.h"

namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a file that cannot be opened reads as an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Which file it is, and when it was last replaced: a rewrite makes a new file.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Returns a default stamp when stat fails, so two missing files compare equal. The time is in
// nanoseconds: 3 s and 500 ns give 3'000'000'500.
FileStamp stampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

class FileAssociation : public testing::Test {
protected:
    fs::path mimeFile() const { return sandbox.data() / "mime/packages/thrumbleworx.xml"; }
    fs::path entryFile() const { return sandbox.data() / "applications/thrumbleworx.desktop"; }
    fs::path iconFile(int size) const {
        const std::string s = std::to_string(size);
        return sandbox.data() / "icons/hicolor" / (s + "x" + s) / "apps/thrumbleworx.png";
    }
    // Lists every file registration may write: the MIME file, the entry, and one icon per size, in
    // that order.
    std::vector<fs::path> allFiles() const {
        std::vector<fs::path> files{mimeFile(), entryFile()};
        for (int size : platform::programIconSizes()) {
            files.push_back(iconFile(size));
        }
        return files;
    }
    // Maps each of those files to its current stamp, so two starts can be compared.
    std::map<fs::path, FileStamp> stamps() const {
        std::map<fs::path, FileStamp> result;
        for (const fs::path& f : allFiles()) {
            result[f] = stampOf(f);
        }
        return result;
    }

    // Records the tools it is asked to start and builds their caches, as the tools would.
    void start(const std::string& program) {
        // argv[0] is the tool and argv[1] the folder it works on; writing the cache there lets the
        // next registration find it already built.
        platform::registerFileAssociation(program, [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            const char* cache = argv[0] == "update-mime-database" ? "mime.cache" : "mimeinfo.cache";
            std::ofstream(fs::path(argv[1]) / cache) << "built";
        });
    }

    // Gives each test its own data folder; data() is where registration writes.
    XdgSandbox sandbox;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(FileAssociation, RegistersTheTypeTheEntryAndTheIcon) {
    // A space in the folder name checks that the entry quotes the program path.
    const std::string program = (sandbox.root() / "with space" / "thrumbleworx").string();
    start(program);

    const std::string mime = contents(mimeFile());
    EXPECT_NE(mime.find("<mime-type type=\"application/x-thrumbleworx\">"), std::string::npos);
    EXPECT_NE(mime.find("<comment>Thrumbleworx Settings File</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.ozk\"/>"), std::string::npos);

    const std::string entry = contents(entryFile());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The entry must run the quoted path followed by %f, the placeholder for the file being
    // opened.
    EXPECT_NE(entry.find("\nExec=\"" + program + "\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-thrumbleworx;\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=thrumbleworx\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    // Each installed icon must equal, byte for byte, the icon resource at programIconPath for that
    // size.
    for (int size : platform::programIconSizes()) {
        QFile icon(platform::programIconPath(size));
        ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray::fromStdString(contents(iconFile(size))), icon.readAll()) << size;
    }

    // A first start runs both tools, the MIME one first, each on the folder it rebuilds.
    EXPECT_EQ(launched,
              (std::vector<std::vector<std::string>>{
                  {"update-mime-database", (sandbox.data() / "mime").string()},
                  {"update-desktop-database", (sandbox.data() / "applications").string()}}));
}

TEST_F(FileAssociation, AnotherStartOfTheSameProgramRewritesNothing) {
    start("/opt/thrumbleworx/bin/thrumbleworx");
    // Stamps are taken and the record is cleared after the first start, so only the second start
    // is measured.
    const auto before = stamps();
    launched.clear();

    start("/opt/thrumbleworx/bin/thrumbleworx");
    // Equal stamps mean no file was replaced, not even by one with the same contents.
    EXPECT_EQ(stamps(), before);
    EXPECT_TRUE(launched.empty());
}

// A copy of the program elsewhere starts: the entry names it, the rest stays as it was.
TEST_F(FileAssociation, AStartFromElsewhereRewritesOnlyTheEntry) {
    start("/opt/old/thrumbleworx");
    const auto before = stamps();
    launched.clear();

    start("/home/me/new build/thrumbleworx");
    EXPECT_NE(contents(entryFile()).find("Exec=\"/home/me/new build/thrumbleworx\" %f"),
              std::string::npos);
    for (const auto& [file, stamp] : stamps()) {
        if (file != entryFile()) {
            EXPECT_EQ(stamp, before.at(file)) << file;
        }
    }
    EXPECT_EQ(launched,
              (std::vector<std::vector<std::string>>{
                  {"update-desktop-database", (sandbox.data() / "applications").string()}}));
}

// The caches were never built (the tools were missing at an earlier start): they are asked for
// again, although no file changed.
TEST_F(FileAssociation, AMissingCacheIsBuiltAtTheNextStart) {
    start("/opt/thrumbleworx/bin/thrumbleworx");
    // Only the MIME cache is removed, so only its tool should run again.
    fs::remove(sandbox.data() / "mime" / "mime.cache");
    launched.clear();
    start("/opt/thrumbleworx/bin/thrumbleworx");
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{
                            {"update-mime-database", (sandbox.data() / "mime").string()}}));
}

TEST_F(FileAssociation, FailuresAreSilentAndLeaveTheOtherFiles) {
    // A folder where the entry should be: the type and the icons are still registered.
    fs::create_directories(entryFile());
    start("/opt/thrumbleworx/bin/thrumbleworx");
    EXPECT_TRUE(fs::is_regular_file(mimeFile()));
    EXPECT_TRUE(fs::is_regular_file(iconFile(48)));
    // The folder is left in place rather than removed to make room for the entry.
    EXPECT_TRUE(fs::is_directory(entryFile()));

    // A data folder that cannot be made: nothing is written, no tool is started.
    launched.clear();
    const fs::path blocked = sandbox.root() / "blocked";
    // A regular file where the data folder should be makes creating that folder impossible.
    std::ofstream(blocked) << "a file, not a folder";
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    start("/opt/thrumbleworx/bin/thrumbleworx");
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(contents(blocked), "a file, not a folder");
}

TEST_F(FileAssociation, AReadOnlyDataFolderIsLeftAlone) {
    // Read and enter only, so nothing can be created inside the folder.
    fs::permissions(sandbox.data(), fs::perms::owner_read | fs::perms::owner_exec);
    start("/opt/thrumbleworx/bin/thrumbleworx");
    // For the superuser the permissions do not hold, so the expectations below would not apply.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    EXPECT_TRUE(fs::is_empty(sandbox.data()));
    EXPECT_TRUE(launched.empty());
}

TEST_F(FileAssociation, AProgramPathThatIsNotUtf8GetsNoEntry) {
    // A lone 0xE9 byte is not valid UTF-8: no entry is written, while the MIME file still is.
    start("/opt/caf\xe9/thrumbleworx");
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_TRUE(fs::exists(mimeFile()));
}

// The desktop's own launcher (GLib's, where it is installed) opens a settings file with the
// program the entry names, from a folder whose name has a space and shell characters in it.
TEST_F(FileAssociation, TheDesktopsLauncherOpensAFileWithTheProgram) {
    // findExecutable searches PATH; without gio the test cannot run.
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) {
        GTEST_SKIP() << "no desktop launcher (gio) installed";
    }
    // The name holds a dollar sign, an apostrophe, a backslash and backquotes, each of which a
    // shell or an Exec line treats specially.
    const fs::path folder = sandbox.root() / "my $HOME's \\ `apps`";
    fs::create_directories(folder);
    const fs::path program = folder / "thrumbleworx";
    const fs::path heard = sandbox.root() / "heard";
    // The script writes its own path and its arguments, one per line, into heard.part and then
    // renames that file to heard, so heard appears with all its contents at once.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << heard.string()
                           << ".part' && mv '" << heard.string() << ".part' '" << heard.string()
                           << "'\n";
    // owner_all makes the script executable for its owner.
    fs::permissions(program, fs::perms::owner_all);
    start(program.string());
    const fs::path settings = sandbox.root() / "my loop.ozk";
    std::ofstream(settings) << "";

    // gio launch opens the settings file through the entry file, as the desktop would.
    ASSERT_EQ(QProcess::execute(gio, {"launch", QString::fromStdString(entryFile().string()),
                                      QString::fromStdString(settings.string())}),
              0);
    // The launcher does not wait for the program; the program's answer appears whole.
    for (int i = 0; i < 1000 && !fs::exists(heard); ++i) {
        // Polls at most 1000 times at 10 ms each, about ten seconds in all.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program must receive its own path, unmangled, as $0 and the settings path as its single
    // argument.
    EXPECT_EQ(contents(heard), program.string() + "\n" + settings.string() + "\n");
}

// One program path and the Exec text desktopExecArgument must return for it.
struct ExecCase {
    const char* what;
    const char* path;
    const char* exec;  // as written in the entry file
};

class DesktopExecArgument : public testing::TestWithParam<ExecCase> {};

TEST_P(DesktopExecArgument, QuotesThePathAsOneArgument) {
    EXPECT_EQ(platform::desktopExecArgument(GetParam().path), GetParam().exec);
}

// Expected values are raw strings. The path is wrapped in double quotes. A double quote, dollar or
// backquote is preceded by two backslashes, and a backslash becomes four. % becomes %%, and a
// newline or tab becomes the two-character escape \n or \t. Other shell characters stay as they
// are inside the quotes.
INSTANTIATE_TEST_SUITE_P(Paths, DesktopExecArgument,
                         testing::Values(ExecCase{"plain", "/usr/bin/thrumbleworx",
                                                  R"("/usr/bin/thrumbleworx")"},
                                         ExecCase{"space", "/home/me/my apps/thrumbleworx",
                                                  R"("/home/me/my apps/thrumbleworx")"},
                                         ExecCase{"shell characters", "/a'b;c&d|e*f?(g)<h>~#",
                                                  R"("/a'b;c&d|e*f?(g)<h>~#")"},
                                         ExecCase{"double quote", "/a\"b", R"("/a\\"b")"},
                                         ExecCase{"dollar", "/$HOME/x", R"("/\\$HOME/x")"},
                                         ExecCase{"backquote", "/a`b`", R"("/a\\`b\\`")"},
                                         ExecCase{"backslash", "/a\\b", R"("/a\\\\b")"},
                                         ExecCase{"percent", "/100%f", R"("/100%%f")"},
                                         ExecCase{"newline and tab", "/a\nb\tc", R"("/a\nb\tc")"}),
                         caseName<ExecCase>);

}  // namespace
