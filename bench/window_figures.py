#!/usr/bin/env python3
"""Figures of the program's window on a private X server (Xvfb), as a user starts it.

  launch   time from starting `thrumbleworx` to its window being on screen (mapped and
           viewable), over --launches starts: the clock calibration's 100 ms of busy waiting
           and the built-in synth's soundfont are part of it;
  rss      resident memory (VmRSS) of one copy a few seconds after start: on the built-in
           synth ("MIDI Mapper"), and with a file that names a JACK recording client (the synth,
           which every start opens first, closed again);
  cpu      % of one core while stopped and while playing (Space pressed), on the task clock of
           all threads (`perf stat -e task-clock`), on the JACK port.

    bench/window_figures.py --build build [--launches 10] [--seconds 10]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Children, Failure, Server, ozk_setup, recorder  # noqa: E402


def start_xvfb(children):
    # -noreset: by default the server starts afresh whenever its last client leaves, and refuses
    # whoever connects at that moment.
    proc = children.start(["Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp",
                           "-screen", "0", "1024x600x24"], stdout=subprocess.PIPE)
    number = proc.stdout.readline().strip()
    if not number:
        raise Failure("Xvfb did not start")
    return ":" + number.decode()


def visible_window(env, pid):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                       capture_output=True, text=True)
    return r.stdout.split()[0] if r.returncode == 0 and r.stdout.split() else None


def launch(children, env, program, args=(), timeout=30):
    """Starts the program; returns (process, window id, seconds until the window showed)."""
    start = time.perf_counter()
    log = open(os.path.join(env["XDG_CONFIG_HOME"] + ".log"), "w")
    proc = children.start([program, *args], env=env, stderr=log)
    end = start + timeout
    while time.perf_counter() < end:
        window = visible_window(env, proc.pid)
        if window:
            return proc, window, time.perf_counter() - start
        if proc.poll() is not None:
            with open(env["XDG_CONFIG_HOME"] + ".log") as f:
                said = f.read().strip().splitlines()[-3:]
            raise Failure(f"{program} ended with {proc.returncode} before its window showed: "
                          + " / ".join(said))
        time.sleep(0.002)
    raise Failure(f"no window within {timeout} s")


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return None


def cpu_percent(pid, seconds):
    r = subprocess.run(["perf", "stat", "-x,", "-e", "task-clock", "-p", str(pid), "--", "sleep",
                        str(seconds)], capture_output=True, text=True)
    m = re.search(r"^([0-9.]+),msec,task-clock", r.stderr, re.M)
    return float(m.group(1)) / (seconds * 10.0) if m else None


def stop(children, proc):
    children.stop([proc])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--launches", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()
    program = os.path.join(args.build, "app/thrumbleworx")
    tools = {"ozk": os.path.join(args.build, "tools/ozk/ozk"),
             "recorder": os.path.join(args.build, "tests/platform/support/jack_midi_recorder")}
    for prog in ("Xvfb", "xdotool", "jackd", "perf"):
        if shutil.which(prog) is None:
            sys.exit(f"window_figures: {prog} is missing")
    children = Children()
    work = tempfile.mkdtemp(prefix="thrumbleworx-window-")
    try:
        display = start_xvfb(children)
        # The program registers itself with the desktop at every start: keep that out of the
        # user's folders.
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        env.pop("WAYLAND_DISPLAY", None)

        # A JACK server first: the built-in synth plays to it, as on a musician's machine.
        server = Server(children, 256, work, env)
        jenv = dict(env, JACK_DEFAULT_SERVER=server.name)

        times = []
        rss_synth = None
        for i in range(args.launches):
            proc, _, seconds = launch(children, jenv, program)
            times.append(seconds * 1000)
            if i == 0:
                time.sleep(3)
                rss_synth = rss_mb(proc.pid)
            stop(children, proc)
        times.sort()
        print(f"launch to window on screen, {len(times)} starts: min {times[0]:.0f} ms, "
              f"median {times[len(times) // 2]:.0f} ms, max {times[-1]:.0f} ms")
        print(f"RSS playing to the built-in synth: {rss_synth:.1f} MB")

        recorder(children, server, tools, "rec", os.path.join(work, "rec.txt"))
        server.wait_ports(["rec:in"])
        setup = ozk_setup(tools, work, "window", "rec:in", bpm=120.0)
        proc, window, _ = launch(children, jenv, program, [setup])
        time.sleep(3)
        print(f"RSS on a JACK port (the synth opened at start, then closed): "
              f"{rss_mb(proc.pid):.1f} MB")
        print(f"CPU stopped: {cpu_percent(proc.pid, args.seconds):.2f} % of one core")
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "space"], env=jenv)
        time.sleep(1)
        print(f"CPU playing (120 bpm sixteenths, JACK period 256): "
              f"{cpu_percent(proc.pid, args.seconds):.2f} % of one core")
        subprocess.run(["xdotool", "key", "space"], env=jenv)
        stop(children, proc)
    except Failure as e:
        print(f"window_figures: {e}", file=sys.stderr)
        return 1
    finally:
        children.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
