// How often a copy that is not playing wakes up: the engine wired to the system's MIDI output,
// then counted for a while. Every thread's context switches are read from /proc, shown by
// thread and summed, so the JACK client's threads (if a server runs) and the built-in synth's
// audio thread (if it could start) count too.
//
//   idle_wakeups [SECONDS]
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "engine/engine_kit.h"
#include "platform/core/clock.h"

namespace {

// Context switches of each of this process's threads, by thread id, with the thread's name.
std::map<std::string, std::pair<std::string, long>> contextSwitches() {
    std::map<std::string, std::pair<std::string, long>> threads;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return threads;
    }
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        long total = 0;
        std::ifstream status(task + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::atol(line.substr(line.find(':') + 1).c_str());
            }
        }
        threads[e->d_name] = {name, total};
    }
    closedir(dir);
    return threads;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    CSetupDoc setup;
    SilentEngineHost host;
    auto kit = EngineKit::make(setup, host, {});
    CPlayEngine& engine = kit->engine();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let start-up settle

    const auto before = contextSwitches();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const auto after = contextSwitches();
    const std::string self = std::to_string(gettid());
    long total = 0;
    for (const auto& [tid, thread] : after) {
        const auto was = before.find(tid);
        // The one wake-up that ends this thread's own sleep is left out.
        const long woke =
            thread.second - (was != before.end() ? was->second.second : 0) - (tid == self ? 1 : 0);
        total += woke;
        std::printf("  thread %-7s %-16s %7.1f per second\n", tid.c_str(), thread.first.c_str(),
                    woke / seconds);
    }
    std::printf("%zu threads, %.1f wake-ups per second while stopped (built-in synth %s)\n",
                after.size(), total / seconds,
                setup.midiOut.handle != noMidiOutHandle ? "running" : "not running");
    engine.releasePort();
    return 0;
}
