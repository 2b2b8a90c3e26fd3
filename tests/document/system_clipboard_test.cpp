/*
 * Exercises the measure clipboard at three levels. Encoded blocks are put and taken through
 * SystemClipboard within this process. Blocks are placed straight on the Qt clipboard the way
 * another program would. Two child copies share a private X server. A measure is offered in two
 * layouts at once; take returns the current layout when present and the older one otherwise, and
 * decodeMeasureClipboard turns the bytes back into samples. Formats must be registered before
 * anything is put or found, and damaged blocks are taken but refused by the decoder.
 */
#include "document/system_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <array>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "../support/xdg_sandbox.h"
#include "clipboard_measure.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes the shared test measure in the given layout, producing the expected bytes afresh on each
// call.
Bytes encoded(MeasureLayout layout) {
    return encodeMeasureClipboard(clipboardTestMeasure(), layout);
}

// Compares every slot up to samplesPerMeasureMax, so unused trailing slots must match too.
void expectSameSamples(const CMeasure& a, const CMeasure& b) {
    for (int i = 0; i < samplesPerMeasureMax; ++i) {
        EXPECT_EQ(a.samples[static_cast<std::size_t>(i)], b.samples[static_cast<std::size_t>(i)])
            << "sample " << i;
    }
}

// Puts blocks on the clipboard the way another program (or an earlier release) would.
void offer(const std::vector<std::pair<const char*, Bytes>>& blocks) {
    // setMimeData hands ownership of this QMimeData to the clipboard, so it is not deleted here.
    auto* data = new QMimeData;
    for (const auto& [name, bytes] : blocks) {
        data->setData(QString::fromStdString(platform::registerClipboardFormat(name).mimeType),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size())));
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

class SystemClipboardTest : public testing::Test {
protected:
    void SetUp() override {
        // Clearing first keeps a measure left by an earlier test from being found.
        QGuiApplication::clipboard()->clear();
        // Registration is what lets put and take work at all, as the unregistered test below
        // shows.
        clipboard.registerClipboardFormats();
    }
    SystemClipboard clipboard;
};

TEST_F(SystemClipboardTest, BothLayoutsGoInOneOfferAndTheCurrentOneComesBack) {
    // put receives the current encoding first and the older second, and reports whether the offer
    // was made.
    ASSERT_TRUE(clipboard.put(encoded(MeasureLayout::current), encoded(MeasureLayout::older)));

    // One offer under both names; other copies of the program look for exactly these types.
    const QStringList formats = QGuiApplication::clipboard()->mimeData()->formats();
    EXPECT_TRUE(formats.contains("application/x-ThrumbleworxLoopv3")) << formats.join(' ').data();
    EXPECT_TRUE(formats.contains("application/x-ThrumbleworxLoopv2")) << formats.join(' ').data();

    // The current layout is reported when both are present.
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_CURRENT);
    const std::optional<ClipboardMeasure> taken = clipboard.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layout, MeasureLayout::current);
    EXPECT_EQ(taken->bytes, encoded(MeasureLayout::current));

    CMeasure pasted;
    // decodeMeasureClipboard returns false on success, so ASSERT_FALSE means the bytes decoded.
    ASSERT_FALSE(decodeMeasureClipboard(taken->bytes, taken->layout, pasted));
    expectSameSamples(pasted, clipboardTestMeasure());
    // Taking leaves the measure on the clipboard.
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_CURRENT);
}

// An earlier release offers only the older layout: every sample gets exactly its root.
TEST_F(SystemClipboardTest, TheOlderLayoutAloneIsTaken) {
    offer({{clipboardFormatOlder, encoded(MeasureLayout::older)}});
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_OLDER);
    const std::optional<ClipboardMeasure> taken = clipboard.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->layout, MeasureLayout::older);

    CMeasure pasted;
    ASSERT_FALSE(decodeMeasureClipboard(taken->bytes, taken->layout, pasted));
    // Sample 3, which holds 0, 4 and 7 in the current layout, comes back as 0 alone. Sample 4
    // keeps -4, and sample 5's program is -1.
    EXPECT_EQ(pasted.samples[3].notes.values(), std::vector<std::int32_t>{0});
    EXPECT_EQ(pasted.samples[9].notes.values(), std::vector<std::int32_t>{0});
    EXPECT_EQ(pasted.samples[4].notes.values(), std::vector<std::int32_t>{-4});
    EXPECT_EQ(pasted.samples[5].program, -1);
}

TEST_F(SystemClipboardTest, NoMeasureOnTheClipboard) {
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_NONE);
    EXPECT_FALSE(clipboard.take());

    // Plain text equal to a format name is not a measure; only the registered MIME types count.
    QGuiApplication::clipboard()->setText("ThrumbleworxLoopv3");
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_NONE);
    EXPECT_FALSE(clipboard.take());
}

TEST(SystemClipboard, BeforeTheFormatsAreRegisteredNothingIsPutOrFound) {
    // Without registerClipboardFormats, put fails and the text already on the clipboard stays. A
    // measure offered under the registered type is then not seen either.
    SystemClipboard unregistered;
    QGuiApplication::clipboard()->setText("kept");
    EXPECT_FALSE(unregistered.put(encoded(MeasureLayout::current), encoded(MeasureLayout::older)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");

    offer({{clipboardFormatCurrent, encoded(MeasureLayout::current)}});
    EXPECT_EQ(unregistered.availableClipboardFormat(), CLIPBOARD_FORMAT_NONE);
    EXPECT_FALSE(unregistered.take());
}

// What another program put under our names cannot harm the paste: the current layout is taken
// (the older one beside it is not looked at), the decoder refuses it, and the measure it would
// have gone into keeps every value.
struct DamagedCase {
    const char* what;
    Bytes current;
    bool taken;  // take() hands the bytes to the decoder
};

// Keeps the first 100 bytes of a valid block, so its start is genuine but the data stop early.
Bytes shortBlock() {
    Bytes b = encoded(MeasureLayout::current);
    b.resize(100);
    return b;
}

// Overwrites the four bytes from offset 2 with count, low byte first. For example, 1'000'000
// (0x000F4240) becomes 40 42 0F 00, and 0xffffffff read as a signed 32-bit value is -1.
Bytes noteCount(std::uint32_t count) {
    Bytes b = encoded(MeasureLayout::current);
    for (int i = 0; i < 4; ++i) {
        b[static_cast<std::size_t>(2 + i)] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    return b;
}

class DamagedClipboard : public SystemClipboardTest,
                         public testing::WithParamInterface<DamagedCase> {};

// A valid older block is offered beside the damaged current one, to show it is not used as a
// fallback.
TEST_P(DamagedClipboard, NothingReachesTheMeasure) {
    offer({{clipboardFormatCurrent, GetParam().current},
           {clipboardFormatOlder, encoded(MeasureLayout::older)}});
    EXPECT_EQ(clipboard.availableClipboardFormat(), CLIPBOARD_FORMAT_CURRENT);
    const std::optional<ClipboardMeasure> taken = clipboard.take();
    // An empty block is not handed on: take returns nothing, and the decoder is never reached.
    ASSERT_EQ(taken.has_value(), GetParam().taken);
    if (!taken) {
        return;
    }
    EXPECT_EQ(taken->layout, MeasureLayout::current);
    CMeasure staging;
    // The decoder returns true when it refuses the bytes, and the staging measure must then equal
    // this untouched copy.
    const CMeasure before = staging;
    EXPECT_TRUE(decodeMeasureClipboard(taken->bytes, taken->layout, staging));
    expectSameSamples(staging, before);
}

// caseName names each generated test after its case's what.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DamagedClipboard,
    testing::Values(DamagedCase{"empty", {}, false}, DamagedCase{"one byte", {1}, true},
                    DamagedCase{"cut short", shortBlock(), true},
                    DamagedCase{"negative note count", noteCount(0xffffffffu), true},
                    DamagedCase{"note count beyond the block", noteCount(1'000'000), true}),
    caseName<DamagedCase>);

// --- Between two running copies, on a private X server ---

// An X server of our own, on a display number it picks itself; stopped again at the end.
class XvfbDisplay {
public:
    // -displayfd 1 makes the server choose a free display and write its number and a newline to
    // standard output. The output is read until that newline arrives.
    XvfbDisplay() {
        // -noreset: a server that starts afresh when its last client leaves turns away a copy
        // that connects meanwhile.
        server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                               "320x200x24"});
        // If the server does not start or never reports, name_ stays empty, and the test stops on
        // that.
        if (!server_.waitForStarted(10'000)) {
            return;
        }
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(20'000)) {
            number += server_.readAllStandardOutput();
        }
        if (number.contains('\n')) {
            name_ = ":" + QString::fromLatin1(number.trimmed());
        }
    }
    // Terminates first and kills only if the server has not finished within ten seconds, so no
    // server outlives the test.
    ~XvfbDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(10'000)) {
                server_.kill();
                server_.waitForFinished(10'000);
            }
        }
    }
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

// Sends the child to the private display through XCB and removes WAYLAND_DISPLAY so no Wayland
// session is picked instead. Its error output is forwarded to the test's own. The mode argument is
// copy or paste.
void startPeer(QProcess& peer, const QString& display, const char* mode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer.start(THRUMBLEWORX_CLIPBOARD_PEER, {mode});
}

// format stays -1 when the peer's report could not be read.
struct Pasted {
    int format = -1;
    std::optional<ClipboardMeasure> taken;
};

// The paste peer prints the available format number, then none or the layout number, then the
// bytes in hex, one per line. Any failure is reported, and an empty result comes back.
Pasted pasteInAnotherCopy(const QString& display) {
    QProcess peer;
    startPeer(peer, display, "paste");
    Pasted result;
    if (!peer.waitForFinished(60'000) || peer.exitCode() != 0) {
        ADD_FAILURE() << "the pasting copy failed";
        return result;
    }
    const QList<QByteArray> lines = peer.readAllStandardOutput().split('\n');
    if (lines.size() < 2) {
        ADD_FAILURE() << "the pasting copy printed too little";
        return result;
    }
    result.format = lines[0].toInt();
    if (lines[1] != "none" && lines.size() >= 3) {
        const QByteArray bytes = QByteArray::fromHex(lines[2]);
        result.taken = ClipboardMeasure{static_cast<MeasureLayout>(lines[1].toInt()),
                                        Bytes(bytes.begin(), bytes.end())};
    }
    return result;
}

// The copy peer prints ready once the measure is offered. Closing its input later is what the test
// uses to end it.
TEST(ClipboardBetweenCopies, AMeasureCopiedInOneCopyIsPastedInAnother) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    XdgSandbox sandbox;
    XvfbDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";

    QProcess copier;
    startPeer(copier, display.name(), "copy");
    QByteArray said;
    // Reads until a whole line has arrived, giving up after 60 s of silence.
    while (!said.contains('\n') && copier.waitForReadyRead(60'000)) {
        said += copier.readAllStandardOutput();
    }
    ASSERT_EQ(said.trimmed(), "ready");

    const Pasted pasted = pasteInAnotherCopy(display.name());
    EXPECT_EQ(pasted.format, CLIPBOARD_FORMAT_CURRENT);
    ASSERT_TRUE(pasted.taken);
    EXPECT_EQ(pasted.taken->layout, MeasureLayout::current);
    CMeasure measure;
    ASSERT_FALSE(decodeMeasureClipboard(pasted.taken->bytes, pasted.taken->layout, measure));
    // Unlike the older layout, the current one keeps all three notes of sample 3.
    EXPECT_EQ(measure.samples[3].notes.values(), (std::vector<std::int32_t>{0, 4, 7}));
    expectSameSamples(measure, clipboardTestMeasure());

    // With no clipboard manager on the display, the data leave with the copy that held them.
    copier.closeWriteChannel();
    ASSERT_TRUE(copier.waitForFinished(30'000));
    EXPECT_EQ(copier.exitCode(), 0);
    const Pasted afterwards = pasteInAnotherCopy(display.name());
    EXPECT_EQ(afterwards.format, CLIPBOARD_FORMAT_NONE);
    EXPECT_FALSE(afterwards.taken);
}

}  // namespace
