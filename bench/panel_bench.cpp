// The cost of one keystroke in a chord field while the setup plays (the typed text read as a
// chord and published to the sample the timer thread reads), alone and while another thread
// copies that chord without pause as the steps do; and of repainting one sample column. Qt's
// offscreen platform, sixteen columns on a host of the main window's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "document/setup_editor.h"
#include "model/setup_doc.h"
#include "panel/panel.h"
#include "panel/panel_host.h"

namespace {

// The whole panel in a window of the main window's size that routes its events to the setup
// editor, as the main window does.
class Columns : public CPanelHost {
public:
    Columns() {
        resize(CPanel::ClientWidthFor(samplesPerMeasureMax), CPanel::clientHeight);
        panel.Build(this, &setup, nullptr);
        panel.Recolor(platform::Rgb(40, 90, 160));
        editor.attach(&panel, &setup, nullptr);
        SetEditor(&editor);
    }
    ~Columns() override { SetEditor(nullptr); }

    CSampleStrip& strip(int i) { return panel.GetStrip(i); }

    // Waits until the window system shows the host, so that repaints reach the screen.
    void ShowExposed() {
        show();
        while (windowHandle() == nullptr || !windowHandle()->isExposed()) {
            QApplication::processEvents();
        }
    }

    CSetupDoc setup;
    CPanel panel;
    CSetupEditor editor;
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
    CDialText* field = columns.strip(2).GetNoteField().GetTextField();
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
    CDialText* field = columns.strip(2).GetNoteField().GetTextField();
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
    CSampleStrip& strip = columns.strip(2);
    for (auto _ : state) {
        strip.DrawNow();
    }
}
BENCHMARK(BM_RepaintStrip)->Unit(benchmark::kMicrosecond);

// The same column's rectangle rendered into an image, without the window system.
void BM_RenderStripRectangle(benchmark::State& state) {
    Columns columns;
    CSampleStrip& strip = columns.strip(2);
    const QRect r = strip.GetRect().ToQRect();
    QImage image(r.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        columns.render(&image, QPoint(), QRegion(r));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderStripRectangle)->Unit(benchmark::kMicrosecond);

// The whole window painted on the screen at once: the global strip, the measure buttons and
// sixteen columns, as after a colour change.
void BM_RepaintPanel(benchmark::State& state) {
    Columns columns;
    columns.ShowExposed();
    for (auto _ : state) {
        columns.repaint();
    }
}
BENCHMARK(BM_RepaintPanel)->Unit(benchmark::kMicrosecond);

// One step of a drag of column 3's velocity fader, from the mouse event to the new velocity in
// the sample the next step plays: the bar takes the point, the setup editor the value.
void BM_VelocityDragStep(benchmark::State& state) {
    Columns columns;
    columns.ShowExposed();
    constexpr int barX = 94 + 38 * 2 + 30 + 3;
    constexpr int barTop = 2 + 19, barBottom = 2 + 134;
    const CSample& sample = columns.setup.measures[columns.setup.editMeasure].samples[2];
    const auto send = [&](QEvent::Type type, int y) {
        QMouseEvent e(type, QPointF(barX, y), columns.mapToGlobal(QPointF(barX, y)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&columns, &e);
    };
    send(QEvent::MouseButtonPress, barBottom - 10);
    int y = barBottom - 10;
    int changes = 0;
    for (auto _ : state) {
        y = y <= barTop + 5 ? barBottom - 5 : y - 7;
        const int before = sample.velocity;
        send(QEvent::MouseMove, y);
        changes += sample.velocity != before ? 1 : 0;
    }
    send(QEvent::MouseButtonRelease, y);
    if (changes == 0) {
        state.SkipWithError("the drag did not reach the sample");
    }
}
BENCHMARK(BM_VelocityDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
