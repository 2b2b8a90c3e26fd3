#include "platform/jack/jack_midi_backend.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/thread.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/jack/jack_library.h"
#include "platform/midi/midi_message.h"

namespace platform {

namespace {

// A stamp further ahead than this is taken as a mistake: waiting for it would hold up every
// later message, since none may overtake it.
constexpr std::int64_t kLongestLeadNs = 1'000'000'000;
// How long closing a port waits for its last messages to leave before disconnecting.
constexpr std::int64_t kDrainTimeoutNs = 500'000'000;
// How often the callback looks at the two clocks again (in frames at 48 kHz: half a second).
constexpr std::uint32_t kClockCheckFrames = 24'000;
// How often the watcher tries to reach a server again, in ms.
constexpr int kReconnectIntervalMs = 500;
// How long a new client waits after a server has gone when it does not know the old client's
// threads, and at most when it does.
constexpr std::int64_t kOldThreadsGraceNs = 1'000'000'000;
constexpr std::int64_t kOldThreadsLongestWaitNs = 10'000'000'000;

void silentJackMessage(const char*) {}

// Whether the thread `tid` of this process has ended. Allocates nothing.
bool threadHasEnded(pid_t tid) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/task/%d", static_cast<int>(tid));
    return access(path, F_OK) != 0;
}

}  // namespace

std::mutex& jackClientLock() {
    static std::mutex lock;
    return lock;
}

JackClockRelation measureJackClock(int samples) {
    JackClockRelation best;
    best.uncertaintyNs = -1;
    for (int i = 0; i < samples; ++i) {
        const std::int64_t before = monotonicNs();
        const std::int64_t jack = static_cast<std::int64_t>(jack_get_time()) * 1000;
        const std::int64_t after = monotonicNs();
        // jack_get_time has whole microseconds: its reading may be up to 1 us below the truth.
        const std::int64_t width = after - before + 1000;
        if (best.uncertaintyNs < 0 || width / 2 < best.uncertaintyNs) {
            best.offsetNs = jack + 500 - (before + after) / 2;
            best.uncertaintyNs = width / 2;
        }
    }
    return best;
}

// What each JACK callback of one client is given: the backend, and whether it may still reach
// it. The client of a server that has gone is left unclosed (see closeClient), so the library
// never stops its threads; its callbacks are shut out here instead, and shutting them out waits
// for one that is running. Both sides store first and load second (sequentially consistent),
// so either the callback sees the gate shut or the closer sees it inside.
struct JackMidiBackend::CallbackGate {
    JackMidiBackend* backend;
    std::atomic<bool> open{true};
    std::atomic<int> inside{0};
    // The library's threads of this client, as the kernel numbers them. Each calls the thread
    // start-up callback: the two that talk with the server (one soon after the client opens,
    // the other at each activation) and the one that runs the cycles, a new one at each
    // activation. At most three live at once, so a fourth slot is always free or held by one
    // that has ended.
    std::array<std::atomic<pid_t>, 4> threads{};

    void noteThread(pid_t tid) {
        for (const auto& slot : threads) {
            if (slot.load(std::memory_order_relaxed) == tid) {
                return;
            }
        }
        for (auto& slot : threads) {
            pid_t seen = slot.load(std::memory_order_relaxed);
            if ((seen == 0 || threadHasEnded(seen)) && slot.compare_exchange_strong(seen, tid)) {
                return;
            }
        }
    }

    void shut() {
        open.store(false);
        while (inside.load() != 0) {
            std::this_thread::yield();
        }
    }
};

template <typename F>
void JackMidiBackend::through(void* gate, F&& f) {
    auto* g = static_cast<CallbackGate*>(gate);
    g->inside.fetch_add(1);
    if (g->open.load()) {
        f(*g->backend);
    }
    g->inside.fetch_sub(1);
}

class JackMidiBackend::Port final : public MidiDevicePort {
public:
    Port(JackMidiBackend& backend, std::string target)
        : backend_(backend), target_(std::move(target)) {}
    ~Port() override {
        detachCycleClient();
        // Stop's "all notes off" may still be in the queue: let it reach the device before the
        // connection goes, or the device keeps sounding.
        backend_.waitUntilDelivered(lastSequence_.load());
        backend_.disconnectFrom(target_);
    }
    void send(std::uint32_t packed, std::int64_t stampNs, std::int64_t nowNs) override {
        if (!backend_.alive_.load(std::memory_order_acquire)) {
            return;
        }
        const std::int64_t latest = nowNs + kLongestLeadNs;
        const std::uint64_t sequence =
            backend_.enqueue(packed, stampNs < latest ? stampNs : latest, nowNs);
        std::uint64_t last = lastSequence_.load(std::memory_order_relaxed);
        while (sequence > last && !lastSequence_.compare_exchange_weak(last, sequence)) {
        }
    }
    void renew() override { backend_.connectTo(target_); }
    bool attachCycleClient(DeviceCycleClient* client) override {
        backend_.setCycleClient(client);
        attached_ = client != nullptr;
        return true;
    }
    void detachCycleClient() override {
        if (attached_) {
            backend_.setCycleClient(nullptr);
            attached_ = false;
        }
    }
    std::int64_t latencyNs() const override { return backend_.latencyNs(); }
    std::optional<MidiDeviceCounts> deviceCounts() const override { return backend_.counts(); }

private:
    JackMidiBackend& backend_;
    const std::string target_;
    std::atomic<std::uint64_t> lastSequence_{0};
    bool attached_ = false;  // window thread
};

JackMidiBackend::JackMidiBackend(JackMidiOptions options)
    : options_(std::move(options)), watcherWakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without a server the library reports every failed connection attempt on stderr.
    jack_set_error_function(silentJackMessage);
    jack_set_info_function(silentJackMessage);
}

JackMidiBackend::~JackMidiBackend() {
    {
        std::lock_guard lock(control_);
        stopping_ = true;
    }
    wakeWatcher();
    if (watcher_.joinable()) {
        watcher_.join();
    }
    {
        std::lock_guard lock(control_);
        closeClient();
    }
    if (watcherWakeFd_ >= 0) {
        ::close(watcherWakeFd_);
    }
}

void JackMidiBackend::startWatcher() {
    if (!watcher_.joinable()) {
        watcher_ = std::thread([this] { watch(); });
    }
}

void JackMidiBackend::wakeWatcher() {
    if (watcherWakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(watcherWakeFd_, &one, sizeof one);
    }
}

void JackMidiBackend::watch() {
    std::unique_lock lock(control_);
    while (!stopping_) {
        int timeoutMs = -1;
        if (openPorts_ > 0) {
            if (client_ == nullptr || !alive_.load(std::memory_order_acquire)) {
                if (!ensureClient()) {
                    timeoutMs = kReconnectIntervalMs;
                }
            } else if (portsChanged_.exchange(false)) {
                connectMissing();
            }
        }
        // Without open ports the next list or open reaches a server when it needs one. The
        // eventfd keeps a wake-up that comes before the wait begins, so nothing needs a look
        // now and then and a stopped program's watcher never wakes.
        // (Without an eventfd it looks every two seconds instead.)
        if (watcherWakeFd_ < 0 && timeoutMs < 0) {
            timeoutMs = 2000;
        }
        lock.unlock();
        pollfd fd{watcherWakeFd_, POLLIN, 0};
        if (poll(&fd, watcherWakeFd_ >= 0 ? 1 : 0, timeoutMs) > 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(watcherWakeFd_, &count, sizeof count);
        }
        lock.lock();
    }
}

void JackMidiBackend::connectMissing() {
    for (const auto& [target, count] : connections_) {
        if (!jack_port_connected_to(port_, target.c_str())) {
            jack_connect(client_, jack_port_name(port_), target.c_str());
        }
    }
}

bool JackMidiBackend::ensureClient() {
    if (client_ != nullptr && alive_.load(std::memory_order_acquire)) {
        return true;
    }
    if (client_ != nullptr) {
        // The server went away: its client is of no more use. The open ports stay open and
        // are connected again below, once a server answers.
        closeClient(true);
    }
    if (!oldThreadsHaveEnded()) {
        return false;
    }
    // The gate exists before the client opens. The library starts the threads that deliver
    // the server's news inside the open, and hands them the callbacks without a barrier of its
    // own: what this thread wrote before they started is what they are sure to see.
    auto gate = std::make_unique<CallbackGate>(this);
    jack_status_t status{};
    {
        std::lock_guard library(jackClientLock());
        client_ = jack_client_open(options_.clientName.c_str(), JackNoStartServer, &status);
    }
    if (client_ == nullptr) {
        return false;
    }
    gate_ = gate.release();
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (port_ == nullptr) {
        closeClient();
        return false;
    }
    jack_set_thread_init_callback(client_, &JackMidiBackend::threadInitThunk, gate_);
    jack_set_process_callback(client_, &JackMidiBackend::processThunk, gate_);
    jack_set_buffer_size_callback(client_, &JackMidiBackend::bufferSizeThunk, gate_);
    jack_on_shutdown(client_, &JackMidiBackend::shutdownThunk, gate_);
    jack_set_latency_callback(client_, &JackMidiBackend::latencyThunk, gate_);
    jack_set_port_registration_callback(client_, &JackMidiBackend::portRegistrationThunk, gate_);
    // Whatever was sent before the old server went and never reached it would all sound at
    // once now. No callback runs yet, so this thread may take it out of the queue.
    Event stale;
    while (queue_.pop(stale)) {
        delivered_.store(stale.sequence, std::memory_order_release);
    }
    offsetNs_.store(measureJackClock(64).offsetNs, std::memory_order_relaxed);
    sampleRate_ = jack_get_sample_rate(client_);
    haveTimeline_ = false;
    updateLatency(jack_get_buffer_size(client_));
    alive_.store(true, std::memory_order_release);
    if (openPorts_ > 0 && !activate()) {
        return false;
    }
    startWatcher();
    return true;
}

bool JackMidiBackend::activate() {
    if (active_) {
        return true;
    }
    if (jack_activate(client_) != 0) {
        closeClient(true);
        return false;
    }
    active_ = true;
    connectMissing();
    for (const std::string& other : othersConnections_) {
        if (!jack_port_connected_to(port_, other.c_str())) {
            jack_connect(client_, jack_port_name(port_), other.c_str());
        }
    }
    othersConnections_.clear();
    return true;
}

void JackMidiBackend::deactivate() {
    if (!active_ || !alive_.load(std::memory_order_acquire)) {
        return;
    }
    // What someone else connected our port to (a patchbay fanning it out to a second device)
    // goes with the deactivation; it is made again when a port opens. The server's graph may
    // still show a connection we have just taken down, until its next cycle: not theirs.
    if (const char** others = jack_port_get_connections(port_)) {
        for (const char** p = others; *p != nullptr; ++p) {
            if (std::find(takenDown_.begin(), takenDown_.end(), *p) == takenDown_.end()) {
                othersConnections_.emplace_back(*p);
            }
        }
        jack_free(others);
    }
    takenDown_.clear();
    jack_deactivate(client_);
    active_ = false;
}

void JackMidiBackend::closeClient(bool keepConnections) {
    if (client_ == nullptr) {
        return;
    }
    alive_.store(false, std::memory_order_release);
    if (serverGone_.exchange(false)) {
        // Closing the client of a server that has gone now and then never returns inside
        // libjack, and holds the library's own lock while it waits, so that no client of this
        // process could ever be opened again (see oldThreadsHaveEnded). Such a client is left
        // as it is, for the library to close at the next open once its threads have ended: the
        // server that could call it back is gone, and its callbacks are shut out. It and its
        // gate stay reachable, as the library's memory is.
        if (gate_ != nullptr) {
            gate_->shut();
            oldClientThreads_.clear();
            for (const auto& thread : gate_->threads) {
                if (const pid_t tid = thread.load(std::memory_order_relaxed); tid != 0) {
                    oldClientThreads_.push_back(tid);
                }
            }
            if (oldClientThreads_.size() < 3) {
                // A client that never ran cycles has told us of one thread at most, and the
                // start-up call of one may have come before we asked for it: wait the grace
                // time for one we do not know.
                oldClientThreads_.push_back(0);
            }
        }
        oldClientLeftNs_ = monotonicNs();
        static auto* abandoned = new std::vector<std::pair<jack_client_t*, CallbackGate*>>;
        abandoned->emplace_back(client_, gate_);
    } else {
        {
            std::lock_guard library(jackClientLock());
            jack_deactivate(client_);
            jack_client_close(client_);
        }
        delete gate_;
    }
    gate_ = nullptr;
    client_ = nullptr;
    port_ = nullptr;
    active_ = false;
    takenDown_.clear();
    if (!keepConnections) {
        connections_.clear();
        othersConnections_.clear();
    }
    holding_ = false;
    placer_ = JackEventPlacer{};
}

// The library closes the clients of a server that has gone inside the next jack_client_open,
// and it ends their threads by cancelling them wherever they are. A thread cancelled while it
// handles news from the server (another client leaving, as they all do when a server shuts down)
// leaves one of the library's locks held, and that open, and every one after it in this
// process, waits forever. The old threads end by themselves once they notice the server has gone,
// so no new client is opened before they have.
bool JackMidiBackend::oldThreadsHaveEnded() {
    if (oldClientThreads_.empty()) {
        return true;
    }
    const std::int64_t waited = monotonicNs() - oldClientLeftNs_;
    if (waited >= kOldThreadsGraceNs) {
        std::erase(oldClientThreads_, 0);  // the thread we never learned: the grace time is up
    }
    std::erase_if(oldClientThreads_, [](pid_t tid) { return tid != 0 && threadHasEnded(tid); });
    if (oldClientThreads_.empty() || waited >= kOldThreadsLongestWaitNs) {
        oldClientThreads_.clear();
        return true;
    }
    return false;
}

bool JackMidiBackend::connected() {
    std::lock_guard lock(control_);
    return ensureClient();
}

std::string JackMidiBackend::portName() {
    std::lock_guard lock(control_);
    if (!ensureClient()) {
        return {};
    }
    return jack_port_name(port_);
}

std::vector<std::string> JackMidiBackend::deviceNames() {
    std::lock_guard lock(control_);
    std::vector<std::string> names;
    if (!ensureClient()) {
        return names;
    }
    const std::string own = std::string(jack_get_client_name(client_)) + ":";
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (ports == nullptr) {
        return names;
    }
    for (const char** p = ports; *p != nullptr; ++p) {
        if (std::string_view(*p).substr(0, own.size()) != own) {
            names.emplace_back(*p);
        }
    }
    jack_free(ports);
    return names;
}

std::unique_ptr<MidiDevicePort> JackMidiBackend::open(const std::string& name) {
    {
        std::lock_guard lock(control_);
        if (!ensureClient()) {
            return nullptr;
        }
        jack_port_t* target = jack_port_by_name(client_, name.c_str());
        if (target == nullptr || (jack_port_flags(target) & JackPortIsInput) == 0 ||
            std::string_view(jack_port_type(target)) != JACK_DEFAULT_MIDI_TYPE || !activate()) {
            return nullptr;
        }
        const int result = jack_connect(client_, jack_port_name(port_), name.c_str());
        if (result != 0 && result != EEXIST) {
            return nullptr;
        }
        std::erase(takenDown_, name);
        ++connections_[name];
        ++openPorts_;
    }
    return std::make_unique<Port>(*this, name);
}

void JackMidiBackend::connectTo(const std::string& target) {
    std::lock_guard lock(control_);
    if (client_ == nullptr || !alive_.load(std::memory_order_acquire)) {
        return;
    }
    if (!jack_port_connected_to(port_, target.c_str())) {
        jack_connect(client_, jack_port_name(port_), target.c_str());
    }
}

void JackMidiBackend::disconnectFrom(const std::string& target) {
    std::lock_guard lock(control_);
    --openPorts_;
    auto it = connections_.find(target);
    if (it == connections_.end()) {
        return;  // the client that made the connection is gone
    }
    if (--it->second == 0) {
        connections_.erase(it);
        if (client_ != nullptr && alive_.load(std::memory_order_acquire)) {
            jack_disconnect(client_, jack_port_name(port_), target.c_str());
            takenDown_.push_back(target);
        }
    }
    if (openPorts_ == 0) {
        deactivate();
    }
}

std::uint64_t JackMidiBackend::enqueue(std::uint32_t packed, std::int64_t stampNs,
                                       std::int64_t nowNs) {
    // Two threads sending at the same moment may enter the queue in the other order than their
    // sequence numbers; the callback then reports the higher one delivered a message early,
    // which only shortens the wait of a close by that one message.
    const std::uint64_t sequence = nextSequence_.fetch_add(1, std::memory_order_relaxed);
    if (!queue_.push(Event{packed, stampNs, nowNs, sequence})) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    return sequence;
}

void JackMidiBackend::waitUntilDelivered(std::uint64_t sequence) {
    if (sequence == 0) {
        return;
    }
    const std::int64_t giveUp = monotonicNs() + kDrainTimeoutNs;
    auto waitWhile = [&](auto&& pending) {
        while (pending() && alive_.load(std::memory_order_acquire) && monotonicNs() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    waitWhile([&] { return delivered_.load(std::memory_order_acquire) < sequence; });
    // The receiving client reads the cycle after ours has written it; a disconnection takes
    // effect at a cycle boundary. Two more cycles cover both.
    const std::uint64_t cycle = cycles_.load(std::memory_order_acquire);
    waitWhile([&] { return cycles_.load(std::memory_order_acquire) < cycle + 2; });
}

void JackMidiBackend::updateLatency(std::uint32_t frames) {
    const std::uint32_t rate = jack_get_sample_rate(client_);
    const std::int64_t periodNs =
        rate == 0 ? 0 : static_cast<std::int64_t>(frames) * 1'000'000'000 / rate;
    latencyNs_.store(options_.senderMarginNs + periodNs, std::memory_order_relaxed);
}

MidiDeviceCounts JackMidiBackend::counts() const {
    MidiDeviceCounts s;
    s.written = written_.load(std::memory_order_relaxed);
    s.late = late_.load(std::memory_order_relaxed);
    s.lateHandedOver = lateHandedOver_.load(std::memory_order_relaxed);
    s.dropped = dropped_.load(std::memory_order_relaxed);
    s.unsettledCycles = unsettledCycles_.load(std::memory_order_relaxed);
    return s;
}

void JackMidiBackend::threadInitThunk(void* gate) {
    static_cast<CallbackGate*>(gate)->noteThread(gettid());
}

int JackMidiBackend::processThunk(std::uint32_t frames, void* gate) {
    through(gate, [frames](JackMidiBackend& backend) { backend.process(frames); });
    return 0;
}

int JackMidiBackend::bufferSizeThunk(std::uint32_t frames, void* gate) {
    through(gate, [frames](JackMidiBackend& backend) { backend.updateLatency(frames); });
    return 0;
}

void JackMidiBackend::shutdownThunk(void* gate) {
    through(gate, [](JackMidiBackend& backend) {
        backend.serverGone_.store(true);
        backend.alive_.store(false, std::memory_order_release);
        backend.wakeWatcher();
    });
}

void JackMidiBackend::portRegistrationThunk(jack_port_id_t, int registered, void* gate) {
    if (registered == 0) {
        return;
    }
    through(gate, [](JackMidiBackend& backend) {
        backend.portsChanged_.store(true);
        backend.wakeWatcher();
    });
}

void JackMidiBackend::latencyThunk(jack_latency_callback_mode_t mode, void* gate) {
    if (mode != JackCaptureLatency) {
        return;
    }
    through(gate, [](JackMidiBackend& backend) {
        if (backend.port_ == nullptr) {
            return;
        }
        // Our messages appear this long after the moment they stand for, as captured audio
        // does.
        const double frames = static_cast<double>(backend.latencyNs()) * backend.sampleRate_ / 1e9;
        jack_latency_range_t range;
        range.min = range.max = static_cast<jack_nframes_t>(frames + 0.5);
        jack_port_set_latency_range(backend.port_, JackCaptureLatency, &range);
    });
}

void JackMidiBackend::trackClock() {
    const std::int64_t before = monotonicNs();
    const std::int64_t jack = static_cast<std::int64_t>(jack_get_time()) * 1000 + 500;
    const std::int64_t after = monotonicNs();
    if (after - before > 20'000) {
        return;  // preempted between the readings: no information
    }
    const std::int64_t sample = jack - (before + after) / 2;
    const std::int64_t estimate = offsetNs_.load(std::memory_order_relaxed);
    const std::int64_t difference = sample - estimate;
    // Small differences are the microsecond rounding and are smoothed; a large one means the
    // clocks really moved apart, and is taken at once.
    const bool jump = difference > 2'000'000 || difference < -2'000'000;
    offsetNs_.store(jump ? sample : estimate + difference / 8, std::memory_order_relaxed);
}

void JackMidiBackend::updateTimeline(std::uint32_t cycleStart, std::uint32_t frames) {
    jack_nframes_t current = 0;
    jack_time_t currentUs = 0;
    jack_time_t nextUs = 0;
    float periodUs = 0;
    const double nominalUs = 1e6 * frames / sampleRate_;
    // After a late wake-up the server resets its estimate of the cycle start and, until the
    // next cycles have settled it again, reports cycle times that do not fit together; placing
    // by them would send every waiting message at once. Such cycles keep the last good line.
    const bool sane =
        jack_get_cycle_times(client_, &current, &currentUs, &nextUs, &periodUs) == 0 &&
        current == cycleStart && nextUs > currentUs && periodUs > 0.5 * nominalUs &&
        periodUs < 2.0 * nominalUs && static_cast<double>(nextUs - currentUs) < 2.0 * nominalUs;
    if (sane) {
        // The cycle's frames span the time from this cycle's start to the next one's, as the
        // server estimates both; its period estimate is smoothed and lags behind.
        timeline_ = {
            cycleStart, static_cast<std::int64_t>(currentUs) * 1000,
            static_cast<double>(frames) / (static_cast<double>(nextUs - currentUs) * 1000.0)};
        haveTimeline_ = true;
    } else {
        unsettledCycles_.fetch_add(1, std::memory_order_relaxed);
        if (!haveTimeline_) {
            timeline_ = {cycleStart, static_cast<std::int64_t>(jack_get_time()) * 1000,
                         sampleRate_ / 1e9};
            haveTimeline_ = true;
        }
    }
}

std::uint32_t JackMidiBackend::frameAt(std::int64_t jackNs) const {
    const double frames = static_cast<double>(jackNs - timeline_.startNs) * timeline_.framesPerNs;
    return timeline_.startFrame + static_cast<std::uint32_t>(static_cast<std::int64_t>(
                                      frames < 0 ? frames - 0.5 : frames + 0.5));
}

// Writes the messages a cycle client works out into the cycle's buffer.
class JackMidiBackend::CycleOutput final : public CycleWriter {
public:
    CycleOutput(JackMidiBackend& backend, void* buffer, std::uint32_t cycleStart,
                std::uint32_t frames, std::int64_t shiftNs)
        : backend_(backend),
          buffer_(buffer),
          lastFrame_(cycleStart + frames - 1),
          shiftNs_(shiftNs) {}

    void write(std::uint32_t packed, std::int64_t stampNs) override {
        const ShortMessageBytes message = shortMessageBytes(packed);
        if (message.length == 0) {
            return;
        }
        std::uint32_t target = backend_.frameAt(stampNs + shiftNs_);
        if (static_cast<std::int32_t>(target - lastFrame_) > 0) {
            target = lastFrame_;  // rounding at the window's end
        }
        const JackEventPlacer::Place place = backend_.placer_.place(target);
        if (!place.offset || jack_midi_event_write(buffer_, *place.offset, message.bytes.data(),
                                                   static_cast<std::size_t>(message.length)) != 0) {
            backend_.dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        backend_.placer_.commit(*place.offset);
        backend_.written_.fetch_add(1, std::memory_order_relaxed);
        if (place.late) {
            backend_.late_.fetch_add(1, std::memory_order_relaxed);
        }
    }

private:
    JackMidiBackend& backend_;
    void* buffer_;
    const std::uint32_t lastFrame_;
    const std::int64_t shiftNs_;
};

void JackMidiBackend::process(std::uint32_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    jack_midi_clear_buffer(buffer);
    framesSinceClockCheck_ += frames;
    if (framesSinceClockCheck_ >= kClockCheckFrames) {
        framesSinceClockCheck_ = 0;
        trackClock();
    }
    const std::uint32_t cycleStart = jack_last_frame_time(client_);
    placer_.beginCycle(cycleStart, frames);
    updateTimeline(cycleStart, frames);
    const std::int64_t shift =
        latencyNs_.load(std::memory_order_relaxed) + offsetNs_.load(std::memory_order_relaxed);
    for (;;) {
        if (!holding_) {
            if (!queue_.pop(held_)) {
                break;
            }
            holding_ = true;
        }
        const JackEventPlacer::Place place = placer_.place(frameAt(held_.stampNs + shift));
        if (!place.offset) {
            break;  // due in a later cycle, and everything sent after it with it
        }
        const ShortMessageBytes message = shortMessageBytes(held_.packed);
        if (message.length > 0 &&
            jack_midi_event_write(buffer, *place.offset, message.bytes.data(),
                                  static_cast<std::size_t>(message.length)) != 0) {
            break;  // the cycle's buffer is full: it goes first in the next one
        }
        placer_.commit(*place.offset);
        written_.fetch_add(1, std::memory_order_relaxed);
        if (place.late) {
            late_.fetch_add(1, std::memory_order_relaxed);
            if (held_.handedOverNs - held_.stampNs > options_.senderMarginNs) {
                lateHandedOver_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (held_.sequence > delivered_.load(std::memory_order_relaxed)) {
            delivered_.store(held_.sequence, std::memory_order_release);
        }
        holding_ = false;
    }
    // Then the steps of this cycle, worked out now at their exact frames.
    cycleInside_.fetch_add(1);
    if (DeviceCycleClient* client = cycleClient_.load()) {
        const double lastFrameNs = (static_cast<double>(frames) - 0.5) / timeline_.framesPerNs;
        const std::int64_t untilNs =
            timeline_.startNs + static_cast<std::int64_t>(lastFrameNs) - shift;
        if (client->needsCycle(untilNs)) {
            CycleOutput out(*this, buffer, cycleStart, frames, shift);
            client->renderCycle(untilNs, out);
        }
    }
    cycleInside_.fetch_sub(1, std::memory_order_release);
    cycles_.fetch_add(1, std::memory_order_release);
}

void JackMidiBackend::setCycleClient(DeviceCycleClient* client) {
    cycleClient_.store(client);
    // A cycle that took the client before the store may still be using it.
    while (cycleInside_.load() != 0) {
        std::this_thread::yield();
    }
}

int JackMidiBackend::realtimePriority() {
    std::lock_guard lock(control_);
    if (client_ == nullptr || !alive_.load(std::memory_order_acquire)) {
        return -1;
    }
    return jack_is_realtime(client_) != 0 ? jack_client_real_time_priority(client_) : -1;
}

}  // namespace platform
