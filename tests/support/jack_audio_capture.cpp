// Records one JACK audio port for a while, with JACK's clock at the start of every cycle, so
// that an onset found in the samples can be placed on JACK's clock as the MIDI recorder places
// its events. Writes the samples as raw 32-bit floats and one line per cycle:
//   FRAME USECS FIRST_SAMPLE
// with FRAME the cycle's first frame, USECS that frame on JACK's clock and FIRST_SAMPLE the
// index of its first sample in the raw file.
//
//   jack_audio_capture --port SOURCE --seconds S --samples FILE --cycles FILE [--name CLIENT]
#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Cycle {
    jack_nframes_t frame;
    jack_time_t usecs;
    std::size_t first;
};

jack_client_t* client = nullptr;
jack_port_t* input = nullptr;
std::vector<float> samples;
std::vector<Cycle> cycles;
std::atomic<std::size_t> sampleCount{0};
std::atomic<std::size_t> cycleCount{0};
volatile sig_atomic_t stopRequested = 0;

void onSignal(int) {
    stopRequested = 1;
}

int process(jack_nframes_t frames, void*) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(input, frames));
    const std::size_t s = sampleCount.load(std::memory_order_relaxed);
    const std::size_t c = cycleCount.load(std::memory_order_relaxed);
    if (s + frames > samples.size() || c == cycles.size()) {
        return 0;  // full: the rest is not recorded
    }
    const jack_nframes_t start = jack_last_frame_time(client);
    cycles[c] = Cycle{start, jack_frames_to_time(client, start), s};
    for (jack_nframes_t i = 0; i < frames; ++i) {
        samples[s + i] = in[i];
    }
    sampleCount.store(s + frames, std::memory_order_release);
    cycleCount.store(c + 1, std::memory_order_release);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = "capture", source, samplesPath, cyclesPath;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--name") {
            name = value;
        } else if (option == "--port") {
            source = value;
        } else if (option == "--seconds") {
            seconds = std::atof(value);
        } else if (option == "--samples") {
            samplesPath = value;
        } else if (option == "--cycles") {
            cyclesPath = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (source.empty() || samplesPath.empty() || cyclesPath.empty() || seconds <= 0) {
        std::fprintf(stderr,
                     "usage: jack_audio_capture --port SOURCE --seconds S --samples FILE "
                     "--cycles FILE [--name CLIENT]\n");
        return 2;
    }
    jack_status_t status{};
    client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
        std::fprintf(stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
        return 1;
    }
    const double rate = jack_get_sample_rate(client);
    // Room for twice the time asked for: a dummy server that loses time runs more cycles.
    samples.resize(static_cast<std::size_t>(rate * seconds * 2) + 65536);
    cycles.resize(samples.size() / 16 + 16);
    input = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (input == nullptr || jack_set_process_callback(client, process, nullptr) != 0 ||
        jack_activate(client) != 0) {
        std::fprintf(stderr, "could not set up the client\n");
        return 1;
    }
    if (jack_connect(client, source.c_str(), jack_port_name(input)) != 0) {
        std::fprintf(stderr, "could not connect %s\n", source.c_str());
        jack_client_close(client);
        return 1;
    }
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!stopRequested && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    jack_deactivate(client);
    jack_client_close(client);

    const std::size_t s = sampleCount.load(std::memory_order_acquire);
    const std::size_t c = cycleCount.load(std::memory_order_acquire);
    std::FILE* raw = std::fopen(samplesPath.c_str(), "wb");
    std::FILE* table = std::fopen(cyclesPath.c_str(), "w");
    if (raw == nullptr || table == nullptr) {
        std::perror("jack_audio_capture");
        return 1;
    }
    std::fwrite(samples.data(), sizeof(float), s, raw);
    for (std::size_t i = 0; i < c; ++i) {
        std::fprintf(table, "%u %llu %zu\n", cycles[i].frame,
                     static_cast<unsigned long long>(cycles[i].usecs), cycles[i].first);
    }
    std::fclose(raw);
    std::fclose(table);
    return 0;
}
