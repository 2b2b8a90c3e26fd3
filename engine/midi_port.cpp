// The output port: listing devices, choosing one by name, opening, releasing, sending.
#include <algorithm>

#include "engine/messages.h"
#include "engine/play_engine.h"
#include "model/setup_file.h"
#include "model/shared_value.h"

void CPlayEngine::enumeratePorts() {
    CMidiOut& out = setup_.midiOut;
    if (loadShared(out.handle) != noMidiOutHandle) {
        return;
    }
    std::vector<std::string> names = midi_.deviceNames();
    names.resize(std::min<std::size_t>(names.size(), maxPortDevices));
    out.deviceCount = static_cast<std::uint32_t>(names.size());
    for (auto& name : out.portNames) {
        name.clear();
    }
    // Names are kept whole, so two devices never collide on a shortened name.
    std::copy(names.begin(), names.end(), out.portNames.begin());
    out.portNames[names.size()] = MIDI_MAPPER_NAME;
    out.deviceId = MIDI_MAPPER_ID;
    selectPort(MIDI_MAPPER_NAME);
}

void CPlayEngine::selectPort(const std::string& name) {
    CMidiOut& out = setup_.midiOut;
    out.portName = name;
    out.deviceId = PORT_NOT_FOUND_ID;
    if (name == MIDI_MAPPER_NAME) {
        out.deviceId = MIDI_MAPPER_ID;
    } else {
        for (std::uint32_t i = 0; i < out.deviceCount; ++i) {
            if (out.portNames[i] == name) {
                out.deviceId = static_cast<std::int32_t>(i);
            }
        }
        if (out.deviceId == PORT_NOT_FOUND_ID) {
            host_.showNote("Could not find port: " + name);
        }
    }
    openPort();
}

void CPlayEngine::openPort() {
    CMidiOut& out = setup_.midiOut;
    const MidiOutHandle handle =
        out.deviceId == PORT_NOT_FOUND_ID ? noMidiOutHandle : midi_.open(out.deviceId);
    storeShared(out.handle, handle);
    // Opened by number (files that name no port), the port takes its device's name, so that
    // the next save names the same device. A name that was not found stays as it was.
    if (out.deviceId == MIDI_MAPPER_ID) {
        out.portName = MIDI_MAPPER_NAME;
    } else if (out.deviceId >= 0 && static_cast<std::uint32_t>(out.deviceId) < out.deviceCount) {
        out.portName = out.portNames[static_cast<std::size_t>(out.deviceId)];
    }
    if (handle != noMidiOutHandle) {
        out.shareCount = 1;
        setup_.ownsPort = 1;
    } else {
        bus_.broadcast(deviceMessage(MSG_PORT_WANTED, 0));
        setup_.ownsPort = 0;
    }
    // While playing the steps follow the port: to its device's cycle, or to the step timer.
    timer_.portChanged();
}

void CPlayEngine::releasePort() {
    CMidiOut& out = setup_.midiOut;
    const MidiOutHandle handle = loadShared(out.handle);
    // A copy that holds no handle has nothing to release: its count, whatever it reads, is
    // not part of anyone's sharing.
    if (handle == noMidiOutHandle) {
        return;
    }
    --out.shareCount;
    storeShared(out.handle, noMidiOutHandle);
    timer_.portChanged();
    if (out.shareCount > 0) {
        bus_.broadcast(deviceMessage(MSG_SHARE_COUNT, out.shareCount));
    } else {
        out.shareCount = 0;
    }
    // Closed in every case: the output keeps a device that other copies borrow open for them
    // until the last one hangs up, and closing a borrowed handle only hangs up. A handle merely
    // forgotten would keep the device from every copy started later.
    midi_.close(handle);
}

std::string CPlayEngine::deviceName() const {
    const CMidiOut& out = setup_.midiOut;
    if (out.deviceId == MIDI_MAPPER_ID) {
        return MIDI_MAPPER_NAME;
    }
    if (out.deviceId >= 0 && static_cast<std::uint32_t>(out.deviceId) < out.deviceCount) {
        return out.portNames[static_cast<std::size_t>(out.deviceId)];
    }
    return out.portName;
}

platform::BusMessage CPlayEngine::deviceMessage(int message, std::int64_t first) const {
    platform::BusMessage m = platform::busMessage(message, first, setup_.midiOut.deviceId);
    m.device = deviceName();
    return m;
}

bool CPlayEngine::isOwnDevice(const platform::BusMessage& m) const {
    // Only a copy alone hands itself messages without a name.
    return m.second == setup_.midiOut.deviceId && (m.device.empty() || m.device == deviceName());
}

void CPlayEngine::borrowPort(const std::string& token) {
    CMidiOut& out = setup_.midiOut;
    const MidiOutHandle handle = midi_.borrow(token);
    if (handle == noMidiOutHandle) {
        return;  // the lender has gone meanwhile; its successor offers the device again
    }
    storeShared(out.handle, handle);
    setup_.ownsPort = 0;
    ++out.shareCount;
    bus_.broadcast(deviceMessage(MSG_SHARE_COUNT, out.shareCount));
    timer_.portChanged();
}

void CPlayEngine::borrowersChanged(MidiOutHandle handle, int borrowers) {
    CMidiOut& out = setup_.midiOut;
    const bool own = handle == loadShared(out.handle);
    const int users = borrowers + (own ? 1 : 0);
    if (own) {
        out.shareCount = static_cast<std::int16_t>(users);
        bus_.broadcast(deviceMessage(MSG_SHARE_COUNT, users));
        return;
    }
    // A device this copy has left but still lends: only the built-in synth is ever lent.
    platform::BusMessage m = platform::busMessage(MSG_SHARE_COUNT, users, MIDI_MAPPER_ID);
    m.device = MIDI_MAPPER_NAME;
    bus_.broadcast(m);
}

void CPlayEngine::borrowedPortLost(MidiOutHandle handle) {
    CMidiOut& out = setup_.midiOut;
    if (handle == noMidiOutHandle || handle != loadShared(out.handle)) {
        return;  // a handle this copy no longer uses
    }
    storeShared(out.handle, noMidiOutHandle);
    out.shareCount = 0;
    midi_.close(handle);
    timer_.portChanged();
    takeOverPort();
}

bool CPlayEngine::takeOverPort() {
    CMidiOut& out = setup_.midiOut;
    if (loadShared(out.handle) != noMidiOutHandle) {
        return true;  // borrowed from the copy that took it first
    }
    // The first copy to open the device holds it now; the others ask for it (openPort) or are
    // offered it by the new holder.
    openPort();
    const MidiOutHandle opened = loadShared(out.handle);
    if (opened == noMidiOutHandle) {
        return false;
    }
    const std::string token = midi_.shareToken(opened);
    if (!token.empty()) {
        platform::BusMessage offer =
            deviceMessage(MSG_PORT_HANDLE, static_cast<std::int64_t>(opened));
        offer.token = token;
        bus_.broadcast(offer);
    }
    // What the lost device was sounding died with it; the new one starts clean.
    allNotesOff(out.channel);
    return true;
}

void CPlayEngine::choosePortAfterRead(float fileVersion) {
    releasePort();
    if (fileVersion >= setupFileVersion) {
        selectPort(setup_.midiOut.portName);
    } else {
        openPort();
    }
}

void CPlayEngine::reopenPort() {
    CMidiOut& out = setup_.midiOut;
    const MidiOutHandle handle = loadShared(out.handle);
    if (handle != noMidiOutHandle && !setup_.ownsPort) {
        return;  // a borrowed handle is its owner's to renew
    }
    // The output renews an open handle in place: the built-in synth keeps sounding and keeps
    // its soundfont.
    const MidiOutHandle renewed = handle != noMidiOutHandle ? midi_.reopen(handle, out.deviceId)
                                  : out.deviceId == PORT_NOT_FOUND_ID ? noMidiOutHandle
                                                                      : midi_.open(out.deviceId);
    storeShared(out.handle, renewed);
    if (renewed != handle) {
        timer_.portChanged();
    }
}

void CPlayEngine::sendShortMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                   std::int64_t stampNs) {
    const MidiOutHandle handle = loadShared(setup_.midiOut.handle);
    if (handle == noMidiOutHandle) {
        return;
    }
    const std::uint32_t packed =
        status | (std::uint32_t{data1} << 8) | (std::uint32_t{data2} << 16);
    midi_.send(handle, packed, stampNs);
}

void CPlayEngine::killAllSound() {
    for (int channel = 1; channel <= channelCount; ++channel) {
        allNotesOff(channel);
    }
}

void CPlayEngine::allNotesOff(int channel) {
    const int c = std::clamp(channel, 1, channelCount);
    sendShortMessage(static_cast<std::uint8_t>(0xB0 + c - 1), 123, 0);
}
