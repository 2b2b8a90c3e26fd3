#!/usr/bin/env python3
"""Our `ozk play` and x42-stepseq measured side by side, in one run.

For each period it starts a private JACK server on the dummy driver (48 kHz) and measures:

  timing   `ozk play` and x42-stepseq playing at the same time, each into a recording client
           of its own, idle and with both cores busy: each step's first note-on against the
           straight line fitted through them on JACK's clock (p50, p99, p99.9, max), steps
           missing, onsets more than one frame off the line, how far the dummy driver's frames
           drift from JACK's clock, the xruns the server logged, CPU % of one core over the
           measured interval (the task clock of all threads from `perf stat`; without perf,
           utime + stime from /proc/PID/stat), peak RSS (VmHWM)
           and wake-ups per second of each program while it plays;
  cpu      one copy of each program playing alone, the two taking turns for --rounds rounds,
           idle and busy: CPU % of one core (median and range) and peak RSS. Side by side, the
           client the server wakes first pays for waking from idle, about twice what the next
           one pays, whichever program it is; the timing section's CPU column has that bias;
  copies   1, 4, 16 ... copies of each program on one server (period --copies-period), each
           on a channel of its own, the programs taking turns as in cpu: CPU summed and per
           copy, RSS per copy;
  synth    the built-in synth's audio onsets (claves on every step, recorded with
           build/tests/platform/support/jack_audio_capture) against the fitted grid on JACK's clock;
  wakeups  context switches per second of all threads of a copy that has the engine open but
           is not playing (build/bench/idle_wakeups), of `ozk play` while it plays, and of
           x42-stepseq with an empty grid (a JACK client that sends nothing).

    bench/compare.py --build build --seconds 30 [--periods 64,256,1024] [--loads idle,busy]
                     [--copies 1,4,16] [--rounds 3]
                     [--sections timing,cpu,copies,synth,wakeups]
                     [--ozk PATH] [--idle-wakeups PATH] [--keep]

x42-stepseq (Debian package x42-plugins) runs as its own headless JACK program
(`x42-stepseq -G`). It plays 32nds at 150 BPM, free running: a step every 50 ms, the step of
our setups at 300 BPM sixteenths. Its steps alternate between two rows (two notes), because
a row that is on in consecutive steps is held as one note.
"""
import argparse
import array
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from jack_bench import RATE, fit, percentile  # noqa: E402
import jack_timing  # noqa: E402
import synth_timing  # noqa: E402

US_PER_FRAME = 1e6 / RATE
CLK_TCK = os.sysconf("SC_CLK_TCK")
WARM_UP = 1.5  # seconds every program gets to start before the measured interval
X42 = "x42-stepseq"
X42_BPM, X42_DIV = 150.0, 0  # 32nds at 150 BPM: 50 ms per step
X42_STEP_US = 60e6 / X42_BPM / 8


class Failure(Exception):
    """Something the run needs did not work: reported, then everything started is stopped."""


class Children:
    """Every process this run started, stopped in reverse order on the way out."""

    def __init__(self):
        self.procs = []

    def start(self, argv, **kw):
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        try:
            p = subprocess.Popen(argv, **kw)
        except OSError as e:
            raise Failure(f"could not start {argv[0]}: {e}")
        self.procs.append(p)
        return p

    def stop(self, procs=None, grace=5.0):
        targets = list(self.procs if procs is None else procs)
        for p in reversed(targets):
            if p.poll() is None:
                try:
                    p.send_signal(signal.SIGTERM)
                except ProcessLookupError:
                    pass
        end = time.time() + grace
        for p in reversed(targets):
            try:
                p.wait(max(0.1, end - time.time()))
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(5)
        self.procs = [p for p in self.procs if p not in targets]


# ---------------------------------------------------------------------------------------------
# /proc


def cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), seconds; None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK
    except (OSError, IndexError):
        return None


def peak_rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def context_switches(pid):
    """Voluntary and involuntary context switches summed over the threads it has now."""
    total = 0
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if "ctxt_switches:" in line:
                        total += int(line.split()[1])
        except OSError:
            pass  # the thread ended meanwhile
    return total


PERF = shutil.which("perf")


class Sample:
    """CPU, context switches and peak RSS of some processes between two moments.

    CPU is the task clock `perf stat` counts, summed over the threads: the kernel's own run
    time to the nanosecond. /proc/PID/stat counts 10 ms ticks to whichever thread was on the
    CPU when a tick came; a program that runs a few microseconds in each of the server's
    cycles, which come on a timer too, is charged by how its wake-ups happen to line up with
    the tick, which differs between programs by a factor of two and more."""

    def __init__(self, procs):
        self.procs = procs
        self.t0 = time.time()
        self.mono0 = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000  # JACK's clock
        self.cpu0 = [cpu_seconds(p.pid) for p in procs]
        self.ctx0 = [context_switches(p.pid) for p in procs]
        self.perf = [subprocess.Popen([PERF, "stat", "-x", ",", "-e", "task-clock", "-p",
                                       str(p.pid)], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, text=True)
                     for p in procs] if PERF else []

    def _task_clock_seconds(self):
        out = []
        for perf in self.perf:
            perf.send_signal(signal.SIGINT)
            try:
                _, err = perf.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                perf.kill()
                err = ""
            msec = None
            for line in err.splitlines():
                fields = line.split(",")
                if len(fields) > 2 and fields[2].startswith("task-clock"):
                    try:
                        msec = float(fields[0])
                    except ValueError:
                        pass  # "<not counted>": the process ended
            out.append(None if msec is None else msec / 1000.0)
        return out

    def finish(self):
        wall = time.time() - self.t0
        self.mono1 = time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW) // 1000
        precise = self._task_clock_seconds() or [None] * len(self.procs)
        out = []
        for p, c0, x0, run in zip(self.procs, self.cpu0, self.ctx0, precise):
            c1, x1, rss = cpu_seconds(p.pid), context_switches(p.pid), peak_rss_mb(p.pid)
            ticks = None if c0 is None or c1 is None else c1 - c0
            out.append({
                "cpu": 100.0 * (run if run is not None else ticks) / wall
                if run is not None or ticks is not None else None,
                "wakeups": None if x0 is None or x1 is None else (x1 - x0) / wall,
                "rss": rss,
            })
        return out


# ---------------------------------------------------------------------------------------------
# JACK


class Server:
    """A private `jackd -R -d dummy` at RATE and `period`, with a name of its own."""

    def __init__(self, children, period, work, env):
        self.period = period
        # One name per period, the same in every run: the JACK library keeps a registry of server
        # names in /dev/shm with room for a few only, and a server that was stopped does not
        # always give its place back, so new names in every run soon fill it.
        self.name = f"thrumbleworx-compare-{period}"
        self.env = dict(env, JACK_DEFAULT_SERVER=self.name)
        self.log_path = os.path.join(work, f"jackd-{period}.log")
        self.proc = children.start(
            ["jackd", "-n", self.name, "-R", "-d", "dummy", "-r", str(RATE), "-p", str(period)],
            env=self.env, stdout=open(self.log_path, "w"), stderr=subprocess.STDOUT)
        self.wait_for(lambda: self.run(["jack_lsp"]).returncode == 0, 10, "jackd")

    def run(self, argv, timeout=10):
        try:
            return subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            return subprocess.CompletedProcess(argv, 1, "", "timed out")

    def wait_for(self, predicate, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            if self.proc.poll() is not None:
                raise Failure(f"jackd ended (see {self.log_path})")
            if predicate():
                return
            time.sleep(0.05)
        raise Failure(f"{what} did not come up within {seconds:g} s")

    def wait_ports(self, names, seconds=15):
        def present():
            ports = self.run(["jack_lsp"]).stdout.split()
            return all(n in ports for n in names)
        self.wait_for(present, seconds, ", ".join(names[:3]) + ("..." if len(names) > 3 else ""))

    def connect(self, source, dest):
        for _ in range(5):  # a port just registered sometimes refuses its first connection
            if self.run(["jack_connect", source, dest]).returncode == 0:
                return
            time.sleep(0.2)
        raise Failure(f"could not connect {source} to {dest}")

    def wait_connections(self, port, count, seconds=20):
        """Until `count` ports are connected to `port`."""
        def connected():
            lines = self.run(["jack_lsp", "-c", port]).stdout.splitlines()
            return sum(line.startswith((" ", "\t")) for line in lines) >= count
        self.wait_for(connected, seconds, f"{count} connections to {port}")

    def log_size(self):
        return os.path.getsize(self.log_path)

    def xruns_since(self, offset):
        """Lines of the server's log since `offset` that report an xrun: the driver's own
        late cycle ("Process XRun") or a client not finished in its cycle."""
        with open(self.log_path, errors="replace") as f:
            f.seek(offset)
            lines = f.read().splitlines()
        driver = sum("Process XRun" in line for line in lines)
        clients = sum("not finished" in line for line in lines)
        return driver, clients


def recorder(children, server, tools, name, path):
    return children.start([tools["recorder"], "--name", name, "--output", path], env=server.env)


def read_note_ons(path):
    """(frame, usecs, channel) of every note-on with a velocity above 0, the frame counter
    unwrapped."""
    out = []
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.split()
            if len(parts) != 5 or parts[2] == "--" or parts[4] == "--":
                continue
            status = int(parts[2], 16)
            if status & 0xF0 == 0x90 and int(parts[4], 16) > 0:
                out.append([int(parts[0]), int(parts[1]), status & 0x0F])
    for i in range(1, len(out)):  # the 32-bit frame counter wraps
        while out[i][0] < out[i - 1][0] - (1 << 31):
            out[i][0] += 1 << 32
    return out


def step_onsets(events):
    """The first note-on of each step: later note-ons within a quarter step are the same step's."""
    if not events:
        return []
    diffs = sorted(b[1] - a[1] for a, b in zip(events, events[1:]) if b[1] > a[1])
    gap = percentile(diffs, 50) / 4 if diffs else 0
    first = [events[0]]
    for e in events[1:]:
        if e[1] - first[-1][1] > gap:
            first.append(e)
    return first


def analyse(events, nominal_step_us):
    """Deviations on JACK's clock from the line fitted through each step's first note-on.
    Each onset gets the index of its step counted from the first, so a missing step does not
    shift the others."""
    onsets = step_onsets(events)
    if len(onsets) < 10:
        return None
    us = [o[1] for o in onsets]
    frames = [o[0] for o in onsets]
    index = [round((u - us[0]) / nominal_step_us) for u in us]
    a, b = fit(index, us)
    dev = [u - (a + b * i) for i, u in zip(index, us)]
    absdev = sorted(abs(d) for d in dev)
    # The same steps on the frame axis, the grid of a program that counts frames.
    fa, fb = fit(index, frames)
    frame_dev = sorted(abs(f - (fa + fb * i)) * US_PER_FRAME for i, f in zip(index, frames))
    # The dummy driver's frames against JACK's clock: microseconds per frame, as fitted.
    _, us_per_frame = fit(frames, us)
    return {
        "steps": len(onsets),
        "missing": index[-1] + 1 - len(set(index)),
        "p": [percentile(absdev, q) for q in (50, 99, 99.9, 100)],
        "frames_p99": percentile(frame_dev, 99),
        "off": sum(d > US_PER_FRAME for d in absdev),
        "late": sum(d > US_PER_FRAME for d in dev),
        "drift_ppm": (US_PER_FRAME / us_per_frame - 1) * 1e6,
        "step_us": b,
    }


# ---------------------------------------------------------------------------------------------
# The two programs


def ozk_setup(tools, work, name, port, channel=1, bpm=300.0):
    path = os.path.join(work, name + ".ozk")
    setup = jack_timing.setup_json(port, bpm)
    setup["channel"] = channel
    r = subprocess.run([tools["ozk"], "build", "-", "-o", path], input=json.dumps(setup),
                       text=True, capture_output=True, timeout=30)
    if r.returncode != 0:
        raise Failure(f"ozk build failed: {r.stderr.strip()}")
    return path


def start_ozk(children, server, tools, setup, seconds, stdout=subprocess.DEVNULL):
    return children.start([tools["ozk"], "play", setup, "--seconds", f"{seconds:g}", "--stats"],
                          env=server.env, stdout=stdout)


# The indices `x42-stepseq -p INDEX:VALUE` takes, by symbol, from its own port list (printed
# with -P; it needs a server). Filled in by probe_x42.
X42_PORTS = {}


def probe_x42(children, server):
    """Read x42-stepseq's control port list once: its -p indices are not the plug-in's."""
    if X42_PORTS:
        return
    log = os.path.join(os.path.dirname(server.log_path), "x42-ports.txt")
    p = children.start([X42, "-G", "-P", "-j", "x42probe"], env=server.env,
                       stdout=open(log, "w"), stderr=subprocess.STDOUT)
    try:
        server.wait_ports(["x42probe:midiout"], 10)
    finally:
        children.stop([p])
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[0][:-1].isdigit():
                X42_PORTS[parts[1]] = int(parts[0][:-1])
    needed = ["bpm", "div", "sync", "swing", "chn", "grid_1_1", "grid_8_2"]
    missing = [n for n in needed if n not in X42_PORTS]
    if missing:
        raise Failure(f"x42-stepseq -P did not list the controls {', '.join(missing)} "
                      f"(see {log})")


def x42_argv(name, channel):
    """One note-on per step, 50 ms apart: odd steps on row 1, even steps on row 2."""
    c = X42_PORTS
    values = {"sync": 0, "bpm": X42_BPM, "div": X42_DIV, "swing": 0, "chn": channel - 1}
    for step in range(1, 9):
        values[f"grid_{step}_{1 if step % 2 else 2}"] = 100
    argv = [X42, "-G", "-j", name]
    for symbol, value in values.items():
        argv += ["-p", f"{c[symbol]}:{value:g}"]
    return argv


def start_x42(children, server, name, channel, dest):
    p = children.start(x42_argv(name, channel), env=server.env)
    server.wait_ports([f"{name}:midiout"])
    server.connect(f"{name}:midiout", dest)
    return p


def spinners(children, load):
    return [children.start(["sh", "-c", "while :; do :; done"]) for _ in range(2)] \
        if load == "busy" else []


# ---------------------------------------------------------------------------------------------
# Sections


def timing(children, server, tools, work, load, seconds, have_x42):
    tag = f"{server.period}-{load}"
    offset = server.log_size()
    spin = spinners(children, load)
    rec_ozk_path = os.path.join(work, f"rec-ozk-{tag}.txt")
    rec_x42_path = os.path.join(work, f"rec-x42-{tag}.txt")
    recs = [recorder(children, server, tools, "rec_ozk", rec_ozk_path)]
    if have_x42:
        recs.append(recorder(children, server, tools, "rec_x42", rec_x42_path))
    server.wait_ports(["rec_ozk:in"] + (["rec_x42:in"] if have_x42 else []))
    setup = ozk_setup(tools, work, f"timing-{tag}", "rec_ozk:in")
    programs = []
    if have_x42:
        programs.append(start_x42(children, server, "x42seq", 1, "rec_x42:in"))
    stats_path = os.path.join(work, f"ozk-stats-{tag}.txt")
    ozk = start_ozk(children, server, tools, setup, seconds + WARM_UP + 1,
                    stdout=open(stats_path, "w"))
    programs.insert(0, ozk)
    time.sleep(WARM_UP)
    sample = Sample(programs)
    time.sleep(seconds)
    measured = sample.finish()
    try:
        ozk.wait(30)
    except subprocess.TimeoutExpired:
        raise Failure("ozk play did not stop after its --seconds")
    time.sleep(0.3)
    children.stop(programs[1:] + recs + spin)
    driver, clients = server.xruns_since(offset)
    rows = []
    for name, path, step_us, m in zip(
            ("ozk", "x42"), (rec_ozk_path, rec_x42_path),
            (jack_timing.step_period_ms(300.0) * 1000, X42_STEP_US), measured):
        events = read_note_ons(path)
        rows.append((name, analyse(events, step_us), m))
    return rows, (driver, clients), open(stats_path).read().strip()


def copies(children, server, tools, work, counts, seconds, have_x42, rounds, load="idle"):
    """Each program's copies alone on the server, the programs taking turns for `rounds`
    rounds (the other one first in every second round). Side by side, the client the server
    happens to wake first pays for waking from idle, about twice what the next one pays; a
    program measured alone against the other measured alone, several times, is fair."""
    programs = ("ozk", "x42") if have_x42 else ("ozk",)
    runs = {}
    spin = spinners(children, load)
    for r in range(rounds):
        for program in programs if r % 2 == 0 else programs[::-1]:
            for n in counts:
                runs.setdefault((program, n), []).append(
                    copies_once(children, server, tools, work, program, n, seconds))
    children.stop(spin)
    rows = []
    for program in programs:
        for n in counts:
            got = runs[(program, n)]
            sums = sorted(g["sum"] for g in got if g["sum"] is not None)
            med = sums[len(sums) // 2] if sums else None
            best = next((g for g in got if g["sum"] == med), got[0])
            rows.append({"program": program, "copies": n, "sum": med,
                         "lo": sums[0] if sums else None, "hi": sums[-1] if sums else None,
                         "mean": None if med is None else med / n, "max": best["max"],
                         "rss": best["rss"], "heard_lo": min(g["heard_lo"] for g in got),
                         "heard_hi": max(g["heard_hi"] for g in got)})
    return rows


def copies_once(children, server, tools, work, program, n, seconds):
    rec_path = os.path.join(work, f"rec-copies-{program}-{n}.txt")
    rec = recorder(children, server, tools, "rec_copies", rec_path)
    server.wait_ports(["rec_copies:in"])
    procs = []
    for i in range(n):
        channel = i % 16 + 1
        if program == "ozk":
            setup = ozk_setup(tools, work, f"copy-{i}", "rec_copies:in", channel)
            procs.append(start_ozk(children, server, tools, setup,
                                   seconds + WARM_UP + 5 + n * 0.2))
        else:
            procs.append(start_x42(children, server, f"x42seq{i}", channel, "rec_copies:in"))
    server.wait_connections("rec_copies:in", n)
    time.sleep(WARM_UP)
    sample = Sample(procs)
    time.sleep(seconds)
    measured = sample.finish()
    children.stop(procs + [rec])
    per_channel = {}
    for e in step_onsets_by_channel(read_note_ons(rec_path), sample.mono0, sample.mono1):
        per_channel[e] = per_channel.get(e, 0) + 1
    heard = [per_channel.get(i % 16, 0) for i in range(n)]
    cpus = [m["cpu"] for m in measured if m["cpu"] is not None]
    rss = [m["rss"] for m in measured if m["rss"] is not None]
    return {"sum": sum(cpus) if cpus else None, "max": max(cpus) if cpus else None,
            "rss": sum(rss) / len(rss) if rss else None, "heard_lo": min(heard),
            "heard_hi": max(heard)}


def step_onsets_by_channel(events, t0, t1):
    """The channel of each note-on that starts a step between t0 and t1 on JACK's clock."""
    out = []
    for ch in sorted({e[2] for e in events}):
        out += [ch] * sum(t0 <= e[1] < t1 for e in step_onsets([e for e in events if e[2] == ch]))
    return out


def synth(children, server, tools, work, load, seconds):
    tag = f"{server.period}-{load}"
    spin = spinners(children, load)
    setup = os.path.join(work, f"claves-{tag}.ozk")
    r = subprocess.run([tools["ozk"], "build", "-", "-o", setup],
                       input=json.dumps(synth_timing.setup_json(120.0)), text=True,
                       capture_output=True, timeout=30)
    if r.returncode != 0:
        raise Failure(f"ozk build failed: {r.stderr.strip()}")
    play = children.start([tools["ozk"], "play", setup, "--seconds", f"{seconds + 4:g}"],
                          env=server.env)
    raw = os.path.join(work, f"synth-{tag}.f32")
    table_path = os.path.join(work, f"synth-{tag}.cycles")
    try:
        server.wait_ports(["thrumbleworx-synth:left"], 15)
        for _ in range(3):  # a port just registered sometimes refuses its first connection
            r = server.run([tools["audio_capture"], "--name", "synthrec", "--port",
                            "thrumbleworx-synth:left", "--seconds", f"{seconds:g}", "--samples",
                            raw, "--cycles", table_path], timeout=seconds + 20)
            if r.returncode == 0:
                break
            time.sleep(0.2)
        else:
            raise Failure(f"jack_audio_capture could not record the synth: {r.stderr.strip()}")
    finally:
        children.stop([play] + spin)
    data = array.array("f")
    with open(raw, "rb") as f:
        data.frombytes(f.read())
    cycles = []
    with open(table_path) as f:
        for line in f:
            frame, usecs, first = line.split()
            cycles.append((int(first), int(usecs)))
    peak = max((abs(x) for x in data), default=0)
    found = synth_timing.onsets(data, peak / 8, int(0.04 * RATE))
    if len(found) < 10:
        return None
    # Each onset on JACK's clock: its cycle's start plus the frames into the cycle.
    usecs, c = [], 0
    for k in found:
        while c + 1 < len(cycles) and cycles[c + 1][0] <= k:
            c += 1
        usecs.append(cycles[c][1] + (k - cycles[c][0]) * US_PER_FRAME)
    step_us = 60e6 / 120.0 / 4
    index = [round((u - usecs[0]) / step_us) for u in usecs]
    a, b = fit(index, usecs)
    dev = sorted(abs(u - (a + b * i)) for i, u in zip(index, usecs))
    return {"onsets": len(found), "missing": index[-1] + 1 - len(set(index)),
            "p": [percentile(dev, q) for q in (50, 99, 99.9, 100)],
            "off": sum(d > US_PER_FRAME for d in dev)}


def stopped_wakeups(children, server, tools, seconds):
    """Wake-ups of a copy that has the engine and the output open but does not play."""
    p = children.start([tools["idle_wakeups"], f"{seconds + WARM_UP + 5:g}"], env=server.env)
    time.sleep(WARM_UP + 1)  # idle_wakeups itself waits 1 s after wiring up
    return sample_then_stop(children, p, seconds)


def silent_x42_wakeups(children, server, seconds):
    """x42-stepseq with an empty grid: what a JACK client that sends nothing wakes for."""
    p = children.start([X42, "-G", "-j", "x42silent"], env=server.env)
    server.wait_ports(["x42silent:midiout"])
    time.sleep(WARM_UP)
    return sample_then_stop(children, p, seconds)


def sample_then_stop(children, p, seconds):
    """The figures of one started program over the next `seconds`; then it is stopped."""
    sample = Sample([p])
    time.sleep(seconds)
    m = sample.finish()[0]
    children.stop([p])
    return m


# ---------------------------------------------------------------------------------------------
# Output


def us_fr(us):
    return "-" if us is None else f"{us:.1f} ({us / US_PER_FRAME:.2f})"


def num(x, fmt):
    return "-" if x is None else format(x, fmt)


def table(title, header, rows):
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)]
    print(f"\n{title}")
    for r in [header] + rows:
        print("  ".join(str(c).rjust(w) for c, w in zip(r, widths)))
    sys.stdout.flush()


# ---------------------------------------------------------------------------------------------


def find_tools(args):
    tools = {
        "ozk": args.ozk or os.path.join(args.build, "tools/ozk/ozk"),
        "recorder": os.path.join(args.build, "tests/platform/support/jack_midi_recorder"),
        "idle_wakeups": args.idle_wakeups or os.path.join(args.build, "bench/idle_wakeups"),
        "audio_capture": os.path.join(args.build, "tests/platform/support/jack_audio_capture"),
    }
    problems = []
    for key, path in tools.items():
        if not os.access(path, os.X_OK):
            problems.append(f"{path} is missing: build it (`make check`, or "
                            f"`cmake --build {args.build}`)" + (" or pass --ozk" if key == "ozk"
                                                               else ""))
    for prog, package in (("jackd", "jackd2"), ("jack_lsp", "jackd2 (jack-example-tools)"),
                          ("jack_connect", "jackd2 (jack-example-tools)")):
        if shutil.which(prog) is None:
            problems.append(f"{prog} is missing: apt-get install {package}")
    have_x42 = shutil.which(X42) is not None
    if not have_x42:
        msg = (f"{X42} is missing: `apt-get install x42-plugins` ships it as a JACK program; "
               "without it only ozk is measured")
        if args.require_x42:
            problems.append(msg)
        else:
            print(f"compare: {msg}", file=sys.stderr)
    if problems:
        sys.exit("compare: cannot run:\n  " + "\n  ".join(problems))
    return tools, have_x42


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--ozk", help="the ozk to measure (default: BUILD/tools/ozk/ozk)")
    ap.add_argument("--idle-wakeups", help="default: BUILD/bench/idle_wakeups")
    ap.add_argument("--seconds", type=float, default=30, help="measured seconds per condition")
    ap.add_argument("--periods", default="64,256,1024")
    ap.add_argument("--loads", default="idle,busy")
    ap.add_argument("--copies", default="1,4,16")
    ap.add_argument("--copies-period", type=int, default=256)
    ap.add_argument("--sections", default="timing,cpu,copies,synth,wakeups")
    ap.add_argument("--rounds", type=int, default=3,
                    help="turns each program takes in the cpu and copies sections")
    ap.add_argument("--require-x42", action="store_true",
                    help="fail instead of measuring ozk alone when x42-stepseq is missing")
    ap.add_argument("--keep", action="store_true", help="keep the recordings and logs")
    args = ap.parse_args()
    periods = [int(p) for p in args.periods.split(",") if p]
    loads = [x for x in args.loads.split(",") if x]
    counts = [int(n) for n in args.copies.split(",") if n]
    sections = set(args.sections.split(","))
    unknown = sections - {"timing", "cpu", "copies", "synth", "wakeups"} | \
        set(loads) - {"idle", "busy"}
    if unknown or args.seconds <= 0 or args.rounds < 1 or any(n < 1 for n in counts):
        ap.error(f"bad value: {', '.join(sorted(unknown)) or '--seconds or --copies'}")
    tools, have_x42 = find_tools(args)

    # One overall deadline: a run that hangs somewhere ends, and cleans up, instead.
    per_condition = args.seconds + 30
    budget = per_condition * (len(periods) * len(loads) * (("timing" in sections)
                                                           + ("synth" in sections))
                              + len(periods) * 2 * ("wakeups" in sections)
                              + len(periods) * len(loads) * 2 * args.rounds * ("cpu" in sections)
                              + 2 * len(counts) * args.rounds * ("copies" in sections)) + 120

    def on_signal(signum, _frame):
        if signum == signal.SIGALRM:
            raise Failure(f"the run took longer than {budget:.0f} s")
        raise KeyboardInterrupt
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGALRM, on_signal)
    signal.alarm(int(budget))

    work = tempfile.mkdtemp(prefix="compare-")
    # A lock folder of its own: the built-in synth is one per user.
    env = dict(os.environ, XDG_RUNTIME_DIR=work, OMP_NUM_THREADS="1")
    children = Children()
    print(f"ozk: {tools['ozk']}; x42-stepseq: {'yes' if have_x42 else 'missing'}; "
          f"{args.seconds:g} s per condition; work folder {work}")
    timing_rows, cpu_rows, synth_rows, wake_rows, copy_rows, stats = [], [], [], [], [], []
    status = 0
    try:
        for period in periods:
            server = Server(children, period, work, env)
            if have_x42:
                probe_x42(children, server)
            for load in loads:
                if "timing" in sections:
                    rows, (driver, clients), ozk_stats = timing(
                        children, server, tools, work, load, args.seconds, have_x42)
                    stats.append(f"{period:>5} {load:4}  {ozk_stats.splitlines()[-1]}")
                    for name, r, m in rows:
                        timing_rows.append([
                            period, load, name,
                            *(["-"] * 7 if r is None else
                              [r["steps"], r["missing"]] + [us_fr(x) for x in r["p"]]),
                            "-" if r is None else f"{r['off']} ({r['late']})",
                            "-" if r is None else us_fr(r["frames_p99"]),
                            "-" if r is None else f"{r['drift_ppm']:+.0f}",
                            f"{driver}/{clients}",
                            num(m["cpu"], ".2f"), num(m["rss"], ".1f"), num(m["wakeups"], ".0f")])
                        if name == "ozk" and load == "idle":
                            wake_rows.append([period, "ozk play, playing",
                                              num(m["wakeups"], ".0f")])
                        if name == "x42" and load == "idle":
                            wake_rows.append([period, "x42-stepseq, playing",
                                              num(m["wakeups"], ".0f")])
                if "cpu" in sections:
                    for r in copies(children, server, tools, work, [1], args.seconds, have_x42,
                                    args.rounds, load):
                        cpu_rows.append([period, load, r["program"], num(r["sum"], ".2f"),
                                         f"{num(r['lo'], '.2f')}-{num(r['hi'], '.2f')}",
                                         num(r["rss"], ".1f")])
                if "synth" in sections:
                    r = synth(children, server, tools, work, load, args.seconds)
                    synth_rows.append([period, load] + (
                        ["-"] * 7 if r is None else
                        [r["onsets"], r["missing"]] + [us_fr(x) for x in r["p"]] + [r["off"]]))
            if "wakeups" in sections:
                m = stopped_wakeups(children, server, tools, args.seconds)
                wake_rows.append([period, "engine open, stopped (idle_wakeups)",
                                  num(m["wakeups"], ".0f")])
                if have_x42:
                    m = silent_x42_wakeups(children, server, args.seconds)
                    wake_rows.append([period, "x42-stepseq, empty grid",
                                      num(m["wakeups"], ".0f")])
            children.stop()
        if "copies" in sections:
            server = Server(children, args.copies_period, work, env)
            if have_x42:
                probe_x42(children, server)
            copy_rows = copies(children, server, tools, work, counts, args.seconds, have_x42,
                               args.rounds)
            children.stop()
    except KeyboardInterrupt:
        print("\ncompare: interrupted; stopping everything it started", file=sys.stderr)
        status = 130
    except Failure as e:
        print(f"\ncompare: {e}", file=sys.stderr)
        status = 1
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        children.stop()
        signal.signal(signal.SIGINT, signal.SIG_DFL)

    if timing_rows:
        table("Step timing: each step's first note-on against the grid fitted on JACK's clock, "
              "us (frames)\n>1fr: onsets more than one frame off (of them late); p99 fr-axis: "
              "the same on the frame axis; drift: the dummy\ndriver's frames against JACK's "
              "clock, ppm; xruns: the server's own / clients not finished; CPU % of one core; "
              "peak RSS MB (CPU here is side by side, where the client woken first pays more: "
              "see the next table)",
              ["period", "load", "prog", "steps", "miss", "p50", "p99", "p99.9", "max", ">1fr",
               "p99 fr-axis", "drift", "xruns", "CPU%", "RSS", "wake/s"], timing_rows)
        print("\nozk play --stats (the last line of each timing run):")
        print("\n".join(stats))
    if cpu_rows:
        table(f"One copy playing alone, the programs taking turns: CPU % of one core, median "
              f"and range of {args.rounds} rounds; peak RSS MB",
              ["period", "load", "prog", "CPU%", "range", "RSS"], cpu_rows)
    if copy_rows:
        table(f"Copies playing on one server at {args.copies_period} frames, idle, the programs "
              f"taking turns: CPU % of one core summed\n(median and range of {args.rounds} "
              "rounds), per copy (mean, max), peak RSS per copy MB, steps heard per copy (min-max)",
              ["prog", "copies", "CPU% sum", "range", "per copy", "max", "RSS", "steps heard"],
              [[r["program"], r["copies"], num(r["sum"], ".2f"),
                f"{num(r['lo'], '.2f')}-{num(r['hi'], '.2f')}", num(r["mean"], ".2f"),
                num(r["max"], ".2f"), num(r["rss"], ".1f"), f"{r['heard_lo']}-{r['heard_hi']}"]
               for r in copy_rows])
    if synth_rows:
        table("The built-in synth's audio onsets (claves, 120 BPM) against the fitted grid on "
              "JACK's clock, us (frames)",
              ["period", "load", "onsets", "miss", "p50", "p99", "p99.9", "max", ">1fr"],
              synth_rows)
    if wake_rows:
        table("Wake-ups per second (context switches of all threads), idle machine",
              ["period", "process", "wake/s"], sorted(wake_rows, key=lambda r: r[0]))
    if args.keep or status:
        print(f"\nrecordings and logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
