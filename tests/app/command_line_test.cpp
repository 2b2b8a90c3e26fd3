// The program as a user starts it from a shell: --version, --help, and no display to show on.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

// What a finished run leaves behind: its exit code and both output streams, read as UTF-8 text.
struct Finished {
    int exitCode;
    QString out, err;
};

// Starts the program the build names in THRUMBLEWORX_PROGRAM with these arguments and this
// environment, then waits up to 60 seconds; a run that does not end in that time fails the test.
Finished RunProgram(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(THRUMBLEWORX_PROGRAM), args);
    EXPECT_TRUE(p.waitForFinished(60'000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes each variable through which Qt could find a display or be told a platform, so the
    // child starts as it would from a shell with no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        env.remove(name);
    }
    return env;
}

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
    const Finished version = RunProgram({"--version"}, WithoutDisplay());
    EXPECT_EQ(version.exitCode, 0);
    // The version line is the program name, a space and THRUMBLEWORX_VERSION; trimming drops the
    // line end.
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("thrumbleworx " THRUMBLEWORX_VERSION));
    const Finished help = RunProgram({"--help"}, WithoutDisplay());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("FILE")) << help.out.toStdString();
}

TEST(CommandLine, WithoutADisplayItSaysSoInOneLine) {
    QProcessEnvironment unreachable = WithoutDisplay();
    // A display is named but nothing answers on it, and the program must fail the same way as when
    // no display is named.
    unreachable.insert("DISPLAY", ":9999");
    for (const QProcessEnvironment& env : {WithoutDisplay(), unreachable}) {
        const Finished run = RunProgram({}, env);
        EXPECT_EQ(run.exitCode, 1);
        // Once trimmed, the message holds no newline, so it is one line starting with the program
        // name.
        EXPECT_EQ(run.err.trimmed().count('\n'), 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("thrumbleworx: ")) << run.err.toStdString();
    }
    // An unknown option only has to fail; no particular exit code is required.
    const Finished unknown = RunProgram({"--no-such-option"}, WithoutDisplay());
    EXPECT_NE(unknown.exitCode, 0);
}

}  // namespace
