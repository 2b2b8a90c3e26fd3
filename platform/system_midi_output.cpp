/*
 * Builds the program's MIDI output from the backends the options enable, JACK first and then ALSA,
 * and gives the port table a way to open the built-in synth as one more device port. The synth is
 * opened only when the table calls the lambda. At that moment it asks the JACK backend whether it
 * is connected, and tries a JACK audio driver only if it is. SynthPort wraps the synth and
 * detaches any cycle client before the synth is destroyed.
 */
#include "platform/alsa/alsa_midi_backend.h"
#include "platform/jack/jack_midi_backend.h"
#include "platform/midi/midi_output.h"
#include "platform/midi/midi_port_table.h"
#include "platform/synth/builtin_synth.h"

namespace platform {

namespace {

class SynthPort final : public MidiDevicePort {
public:
    explicit SynthPort(std::unique_ptr<BuiltinSynth> synth) : synth_(std::move(synth)) {}
    void send(std::uint32_t packed, std::int64_t stampNs, std::int64_t nowNs) override {
        synth_->send(packed, stampNs, nowNs);
    }
    std::int64_t latencyNs() const override { return synth_->latencyNs(); }
    // Only a synth that plays sound has a cycle; one rendered on demand keeps none.
    bool attachCycleClient(DeviceCycleClient* client) override {
        if (synth_->audioDriver().empty()) {
            return false;
        }
        synth_->setCycleClient(client);
        return true;
    }
    void detachCycleClient() override { synth_->setCycleClient(nullptr); }
    // Detaching here waits until no rendering buffer still uses the client, so the client may be
    // freed once the port is gone.
    ~SynthPort() override { synth_->setCycleClient(nullptr); }

private:
    std::unique_ptr<BuiltinSynth> synth_;
};

}  // namespace

std::unique_ptr<MidiOutput> makeSystemMidiOutput(const SystemMidiOptions& options) {
    std::vector<std::unique_ptr<MidiBackend>> backends;
    // Stays null without JACK. The lambda captures it so each opening of the synth checks the JACK
    // connection at that moment, not when the output was built.
    JackMidiBackend* jack = nullptr;
    if (options.useJack) {
        JackMidiOptions jackOptions;
        jackOptions.clientName = options.clientName;
        jackOptions.senderMarginNs = options.senderMarginNs;
        auto backend = std::make_unique<JackMidiBackend>(jackOptions);
        jack = backend.get();
        backends.push_back(std::move(backend));
    }
    if (options.useAlsa) {
        backends.push_back(
            std::make_unique<AlsaMidiBackend>(options.clientName, options.senderMarginNs));
    }
    auto openSynth = [jack, name = options.clientName, margin = options.senderMarginNs,
                      folder = options.shareFolder]() -> std::unique_ptr<MidiDevicePort> {
        BuiltinSynthOptions synthOptions;
        synthOptions.senderMarginNs = margin;
        synthOptions.lockDir = folder;
        synthOptions.jackServerRunning = jack != nullptr && jack->connected();
        synthOptions.jackClientName = name + "-synth";
        auto synth = BuiltinSynth::create(synthOptions);
        if (!synth) {
            return nullptr;
        }
        return std::make_unique<SynthPort>(std::move(synth));
    };
    return std::make_unique<MidiPortTable>(std::move(backends), std::move(openSynth), systemClock(),
                                           options.shareFolder);
}

}  // namespace platform
