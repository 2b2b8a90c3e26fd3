#!/usr/bin/env python3
"""Figures of several copies of the program playing together on a private X server and a
private JACK server (dummy driver), each on its own channel to one recording client.

  skew   how far apart the copies' first steps, and their fourth steps, land at the recorder
         (JACK's clock) when one Space starts them all: with the start instant the starting
         copy sends (the program as it is), and without it (a start sent to every copy with no
         instant, so each starts when it handles the message); idle and with both cores busy;
  soak   --soak-minutes M: (at least) four copies started and stopped together every few seconds by a
         Space in one of them, then a count of the notes that never ended at the recorder (a
         note-on without a note-off or All notes off on its channel after it).

    bench/copies_figures.py --build build [--rounds 10] [--soak-minutes 10]
"""
import argparse
import json
import os
import random
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Children, Failure, Server, recorder  # noqa: E402
import jack_timing  # noqa: E402
from window_figures import jack_now, launch, start_xvfb  # noqa: E402

MSG_START, MSG_STOP = 1124, 1224
BPM = 120.0
STEP_S = 60.0 / BPM / 4


def datagram(message, instant_ns=0):
    # The layout every copy reads: magic, version, number, two parameters, the instant, then
    # the device and token texts (empty here), zero-padded.
    head = struct.pack("<IIiqqq", 0x42585754, 1, message, 0, 0, instant_ns)
    return head + bytes(161 + 97)


def send_to_all(folder, message, instant_ns=0):
    data = datagram(message, instant_ns)
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as s:
        for name in os.listdir(folder):
            if name.startswith("bus-") and name.endswith(".sock"):
                try:
                    s.sendto(data, os.path.join(folder, name))
                except OSError:
                    pass


def events(path):
    """(JACK seconds, status, data1, data2) of every message received, in order."""
    out = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if line.startswith("#") or len(parts) != 5:
                continue
            b = [int(p, 16) if p != "--" else -1 for p in parts[2:]]
            out.append((int(parts[1]) / 1e6, *b))
    return out


def note_ons_by_channel(evs, since):
    by = {}
    for t, status, d1, d2 in evs:
        if t >= since and status & 0xF0 == 0x90 and d2 > 0:
            by.setdefault((status & 0x0F) + 1, []).append(t)
    return by


def stuck_notes(evs):
    """Note-ons never ended by a note-off of the same key or an All notes off on the channel."""
    sounding = {}
    for _, status, d1, d2 in evs:
        ch, kind = status & 0x0F, status & 0xF0
        if kind == 0x90 and d2 > 0:
            sounding[(ch, d1)] = sounding.get((ch, d1), 0) + 1
        elif kind == 0x80 or (kind == 0x90 and d2 == 0):
            sounding.pop((ch, d1), None)
        elif kind == 0xB0 and d1 == 123:
            for key in [k for k in sounding if k[0] == ch]:
                del sounding[key]
    return sum(sounding.values())


def skew_round(env, rec_path, copies, start, stop):
    """Starts them all with `start`, waits for four steps of every copy, stops them with `stop`;
    returns the spread of the first and of the fourth steps in ms, or None if one was missing."""
    t0 = jack_now()
    start()
    end = time.time() + 10
    while time.time() < end:
        by = note_ons_by_channel(events(rec_path), t0)
        if len(by) == len(copies) and all(len(v) >= 4 for v in by.values()):
            break
        time.sleep(0.05)
    stop()
    time.sleep(0.5)
    by = note_ons_by_channel(events(rec_path), t0)
    if len(by) != len(copies) or any(len(v) < 4 for v in by.values()):
        return None
    firsts = [v[0] for v in by.values()]
    fourths = [v[3] for v in by.values()]
    return (max(firsts) - min(firsts)) * 1000, (max(fourths) - min(fourths)) * 1000


def summary(values):
    values = sorted(values)
    return (f"median {values[len(values) // 2]:.2f} ms, max {values[-1]:.2f} ms "
            f"({len(values)} rounds)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--copies", type=int, default=3)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--period", type=int, default=256)
    parser.add_argument("--soak-minutes", type=float, default=0)
    args = parser.parse_args()
    program = os.path.join(args.build, "app/thrumbleworx")
    tools = {"ozk": os.path.join(args.build, "tools/ozk/ozk"),
             "recorder": os.path.join(args.build, "tests/platform/support/jack_midi_recorder")}
    for prog in ("Xvfb", "xdotool", "jackd"):
        if shutil.which(prog) is None:
            sys.exit(f"copies_figures: {prog} is missing")
    children = Children()
    work = tempfile.mkdtemp(prefix="thrumbleworx-copies-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    busy = []
    try:
        display = start_xvfb(children)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", OMP_NUM_THREADS="1",
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"), XDG_RUNTIME_DIR=runtime)
        env.pop("WAYLAND_DISPLAY", None)
        server = Server(children, args.period, work, env)
        jenv = dict(env, JACK_DEFAULT_SERVER=server.name)
        rec_path = os.path.join(work, "rec.txt")
        recorder(children, server, tools, "rec", rec_path)
        server.wait_ports(["rec:in"])
        folder = os.path.join(runtime, "thrumbleworx")

        count = max(args.copies, 4 if args.soak_minutes else 0)
        windows = []
        for i in range(count):
            setup = jack_timing.setup_json("rec:in", BPM)
            setup["channel"] = i + 1
            setup["windowTop"] = 10 + 30 * i
            path = os.path.join(work, f"copy{i + 1}.ozk")
            r = subprocess.run([tools["ozk"], "build", "-", "-o", path],
                               input=json.dumps(setup), text=True, capture_output=True)
            if r.returncode != 0:
                raise Failure(f"ozk build failed: {r.stderr.strip()}")
            env_i = dict(jenv, XDG_CONFIG_HOME=os.path.join(work, f"config{i}"))
            _, window, _ = launch(children, env_i, program, [path])
            windows.append(window)
        time.sleep(1)

        def space(window):
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "space"],
                           env=jenv)

        ways = {
            "one Space (the start instant travels)": (lambda: space(windows[0]),
                                                     lambda: space(windows[0])),
            "a start without an instant": (lambda: send_to_all(folder, MSG_START),
                                           lambda: send_to_all(folder, MSG_STOP)),
        }
        print(f"{len(windows)} copies, {BPM:g} bpm sixteenths, JACK period {args.period} "
              f"({args.period / 48:.2f} ms), spread of the steps at the recorder:")
        for load in ("idle", "both cores busy"):
            if load != "idle":
                busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
            for name, (start, stop) in ways.items():
                firsts, fourths, missing = [], [], 0
                for _ in range(args.rounds):
                    got = skew_round(jenv, rec_path, windows, start, stop)
                    if got is None:
                        missing += 1
                        continue
                    firsts.append(got[0])
                    fourths.append(got[1])
                if firsts:
                    print(f"  {load}, {name}: first steps {summary(firsts)}; fourth steps "
                          f"{summary(fourths)}" + (f"; {missing} rounds missing" if missing else ""))
                else:
                    print(f"  {load}, {name}: no round heard every copy's fourth step")
            for p in busy:
                p.kill()
            busy = []

        if args.soak_minutes:
            before = len(events(rec_path))
            end = time.time() + args.soak_minutes * 60
            rounds = 0
            while time.time() < end:
                space(random.choice(windows))
                time.sleep(random.uniform(1.0, 4.0))
                space(random.choice(windows))
                time.sleep(random.uniform(0.3, 1.5))
                rounds += 1
            time.sleep(2)
            evs = events(rec_path)
            ons = sum(1 for _, s, _, d2 in evs[before:] if s & 0xF0 == 0x90 and d2 > 0)
            print(f"soak: {len(windows)} copies started and stopped together {rounds} times in "
                  f"{args.soak_minutes:g} min, {ons} note-ons heard, "
                  f"{stuck_notes(evs)} notes left sounding")
    except Failure as e:
        print(f"copies_figures: {e}", file=sys.stderr)
        return 1
    finally:
        for p in busy:
            p.kill()
        children.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
