// The cost of one keystroke in a chord field while the setup plays (the typed text read as a
// chord and published to the sample the timer thread reads), alone and while another thread
// copies that chord without pause as the steps do; and of repainting one sample column. Qt's
// offscreen platform, sixteen columns on a host of the main window's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWindow>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "controls/control_host.h"
#include "document/panel_view.h"
#include "document/setup_editor.h"
#include "model/setup_doc.h"
#include "panel/control_ids.h"
#include "panel/sample_strip.h"

namespace {

// Sixteen columns where the panel puts them, the setup editor behind them, and the host's
// routing of a typed chord: the text field reports its change, the editor reads the chord.
class Columns : public ControlHost, public PanelView {
public:
    Columns() {
        resize(707, 166);
        for (int i = samplesPerMeasureMax - 1; i >= 0; --i) {
            strips[i].Create(StripId(i), std::to_string(i + 1), 94 + 38 * i, 2, this);
            strips[i].SetTextStyle(&font, brush);
        }
        for (CSampleStrip& strip : strips) {
            strip.EnableRedraw(true);
            strip.Recolor(platform::Rgb(40, 90, 160));
        }
        editor.attach(this, &setup, nullptr);
    }

    int OnControlEvent(int code, int x, int y, int id) override {
        id = ControlHost::OnControlEvent(code, x, y, id);
        if (code == DIAL_TEXT_CHANGED && id >= STRIP_BASE_ID && id < STRIP_IDS_END) {
            editor.applyNoteEdit((id - STRIP_BASE_ID) / STRIP_ID_STEP);
        }
        return id;
    }

    int GetAttributeValue(int column, int code) override {
        return strips[column].GetAttributeValue(code);
    }
    void SetAttributeValue(int column, int code, int v) override {
        strips[column].SetAttributeValue(code, v);
    }
    std::vector<std::int32_t> GetNotes(int column) override { return strips[column].GetNotes(); }
    void SetNotes(int column, const std::vector<std::int32_t>& notes) override {
        strips[column].SetNotes(notes);
    }
    void SetRoot(int column, int v) override { strips[column].SetRoot(v); }
    void SetStatusText(const std::string&) override {}
    bool IsShiftDown() const override { return ::IsShiftDown(); }
    bool IsAltDown() const override { return ::IsAltDown(); }
    bool IsColumnVisible(int column) const override { return strips[column].IsVisible(); }
    void EnableColumnRedraw(int column, bool on) override { strips[column].EnableRedraw(on); }
    int UpdateVisibleColumns() override { return samplesPerMeasureMax; }
    // Sixteen columns always, and no selector, dials or sound button to show.
    void SetColumnCount(int) override {}
    void SelectEditMeasure(int) override {}
    void ShowTempo(double) override {}
    void ShowTempoUnit(int) override {}
    void ShowVolume(int) override {}
    void ShowTranspose(int) override {}
    void ShowMute(bool) override {}

    // Waits until the window system shows the host, so that repaints reach the screen.
    void ShowExposed() {
        show();
        while (windowHandle() == nullptr || !windowHandle()->isExposed()) {
            QApplication::processEvents();
        }
    }

    QFont font{"Arial", 7};
    QBrush brush{QColor(40, 90, 160)};
    CSetupDoc setup;
    CSetupEditor editor;
    std::array<CSampleStrip, samplesPerMeasureMax> strips;
};

// One key pressed and released in the field, as the window system delivers it.
void Keystroke(QWidget* field, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// Column 3's chord field reads "0,4,7,11"; each iteration is one keystroke, taking the last
// note away and typing it back in turn, so every one changes the sample's chord.
void TypeChord(benchmark::State& state, Columns& columns) {
    CDialText* field = columns.strips[2].GetNoteField().GetTextField();
    const NoteList& notes = columns.setup.measures[columns.setup.editMeasure].samples[2].notes;
    field->SetText("0,4,7,11");
    field->setCursorPosition(8);
    bool erase = true;
    for (auto _ : state) {
        if (erase) {
            Keystroke(field, Qt::Key_Backspace, QString());
        } else {
            Keystroke(field, Qt::Key_1, QStringLiteral("1"));
        }
        erase = !erase;
    }
    if (notes.values() != std::vector<std::int32_t>{0, 4, 7, 11} &&
        notes.values() != std::vector<std::int32_t>{0, 4, 7, 1}) {
        state.SkipWithError("the keystrokes did not reach the sample");
    }
}

void BM_ChordKeystroke(benchmark::State& state) {
    Columns columns;
    TypeChord(state, columns);
}
BENCHMARK(BM_ChordKeystroke)->Unit(benchmark::kMicrosecond);

// The editor's share of a keystroke: the field's text read as a chord and published to the
// sample, without the key handling of the text field.
void BM_ApplyTypedChord(benchmark::State& state) {
    Columns columns;
    CDialText* field = columns.strips[2].GetNoteField().GetTextField();
    field->SetText("0,4,7,11");
    for (auto _ : state) {
        columns.editor.applyNoteEdit(2);
    }
}
BENCHMARK(BM_ApplyTypedChord)->Unit(benchmark::kMicrosecond);

// The same while a second thread copies the chord out as fast as it can, as the timer thread
// does at every step, only without pause: each publication waits for the copies under way.
void BM_ChordKeystrokeWhileReading(benchmark::State& state) {
    Columns columns;
    const NoteList& notes = columns.setup.measures[columns.setup.editMeasure].samples[2].notes;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> copies{0};
    std::thread reader([&] {
        std::array<std::int32_t, 16> buffer{};
        std::int64_t n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            benchmark::DoNotOptimize(notes.copyTo(buffer));
            ++n;
        }
        copies.store(n);
    });
    TypeChord(state, columns);
    stop = true;
    reader.join();
    state.counters["reader copies/s"] =
        benchmark::Counter(static_cast<double>(copies.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChordKeystrokeWhileReading)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One column painted on the screen at once, its artwork, label, toggle, arrows, bars and text
// fields, as a change of its values asks.
void BM_RepaintStrip(benchmark::State& state) {
    Columns columns;
    columns.ShowExposed();
    CSampleStrip& strip = columns.strips[2];
    for (auto _ : state) {
        strip.DrawNow();
    }
}
BENCHMARK(BM_RepaintStrip)->Unit(benchmark::kMicrosecond);

// The same column's rectangle rendered into an image, without the window system.
void BM_RenderStripRectangle(benchmark::State& state) {
    Columns columns;
    CSampleStrip& strip = columns.strips[2];
    const QRect r = strip.GetRect().ToQRect();
    QImage image(r.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        columns.render(&image, QPoint(), QRegion(r));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderStripRectangle)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
