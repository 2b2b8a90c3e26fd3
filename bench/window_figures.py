#!/usr/bin/env python3
"""Figures of the program's window on a private X server (Xvfb), as a user starts it.

  launch   time from starting `thrumbleworx` to its window being on screen (mapped and
           viewable), over --launches starts: the clock calibration's 100 ms of busy waiting
           and the built-in synth's soundfont are part of it;
  rss      resident memory (VmRSS) of one copy a few seconds after start: on the built-in
           synth ("MIDI Mapper"), and with a file that names a JACK recording client (the synth,
           which every start opens first, closed again);
  cpu      % of one core while stopped and while playing (Space pressed), on the task clock of
           all threads (`perf stat -e task-clock`), on the JACK port;
  edit     how long before a step sounds a click on its velocity fader must come to be heard
           in it: one step is on, and clicks land at chosen leads before its next sound; the
           change must reach the next step whenever the click comes at least one step ahead.

    bench/window_figures.py --build build [--launches 10] [--seconds 10]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare import Children, Failure, Server, ozk_setup, recorder  # noqa: E402
import jack_timing  # noqa: E402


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


def rss_without_soundfont(children, env, program, setup):
    """RSS of a copy that never loads a soundfont: the synth's folders are hidden from it in a
    mount namespace of its own (needs root), so its built-in synth cannot open."""
    if os.geteuid() != 0 or shutil.which("unshare") is None:
        return None
    script = ("for d in /usr/share/sounds /usr/share/soundfonts; do "
              "[ -d $d ] && mount -t tmpfs none $d; done; exec \"$0\" \"$1\"")
    proc = children.start(["unshare", "-m", "sh", "-c", script, program, setup], env=env)
    end = time.time() + 30
    while time.time() < end and visible_window(env, proc.pid) is None:
        time.sleep(0.01)
    time.sleep(3)
    rss = rss_mb(proc.pid)
    stop(children, proc)
    return rss


def one_step_setup(tools, work, port, step, bpm):
    """A loop of measure 1 alone in which only `step` (0..15) sounds, at velocity 100."""
    setup = jack_timing.setup_json(port, bpm)
    for m in setup["measures"]:
        for s, sample in enumerate(m["samples"]):
            sample["on"] = 1 if s == step else 0
    path = os.path.join(work, "one-step.ozk")
    r = subprocess.run([tools["ozk"], "build", "-", "-o", path], input=json.dumps(setup),
                       text=True, capture_output=True, timeout=30)
    if r.returncode != 0:
        raise Failure(f"ozk build failed: {r.stderr.strip()}")
    return path


def heard_note_ons(path):
    """(JACK time in s, velocity) of every note-on received, in order."""
    out = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if line.startswith("#") or len(parts) != 5 or "--" in parts[2:]:
                continue
            if int(parts[2], 16) & 0xF0 == 0x90 and int(parts[4], 16) > 0:
                out.append((int(parts[1]) / 1e6, int(parts[4], 16)))
    return out


def jack_now():
    # JACK's clock is CLOCK_MONOTONIC_RAW, which may stand far from CLOCK_MONOTONIC on a
    # machine whose time is slewed.
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def edit_leads(env, window, rec_path, step, step_s, leads, rounds):
    """Clicks the step's velocity fader `lead` seconds before each of its coming sounds (the
    loop is 16 steps) and tells, per lead, how many of the changes were heard in that very
    sound."""
    x = 94 + 38 * step + 30 + 3
    ys = (2 + 19 + 30, 2 + 19 + 80)  # two velocities, far apart
    loop_s = 16 * step_s
    results = {lead: [0, 0] for lead in leads}
    trials = [lead for _ in range(rounds) for lead in leads]
    for i, lead in enumerate(trials):
        heard = heard_note_ons(rec_path)
        last_time, last_velocity = heard[-1]
        due = last_time + loop_s
        while due - lead < jack_now() + 0.3:
            due += loop_s
        y = ys[i % 2]
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y)], env=env)
        time.sleep(max(0.0, due - lead - jack_now()))
        subprocess.run(["xdotool", "click", "1"], env=env)
        time.sleep(max(0.0, due + 0.2 - jack_now()))
        sound = [v for t, v in heard_note_ons(rec_path) if abs(t - due) < step_s / 2]
        if not sound:
            continue  # the server lost the cycle; nothing to tell
        results[lead][1] += 1
        if sound[0] != last_velocity:
            results[lead][0] += 1
        else:
            # Not in time for this sound: it must be heard in the next one.
            time.sleep(max(0.0, due + loop_s + 0.2 - jack_now()))
    return results


def stop(children, proc):
    children.stop([proc])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--launches", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--rounds", type=int, default=4, help="clicks per lead (edit figure)")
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

        rss_bare = rss_without_soundfont(children, jenv, program, setup)
        if rss_bare is not None:
            print(f"RSS on a JACK port, no soundfont ever loaded: {rss_bare:.1f} MB")

        step, bpm = 9, 120.0
        step_s = 60.0 / bpm / 4
        edit_rec = os.path.join(work, "edit-rec.txt")
        recorder(children, server, tools, "editrec", edit_rec)
        server.wait_ports(["editrec:in"])
        proc, window, _ = launch(children, jenv, program,
                                 [one_step_setup(tools, work, "editrec:in", step, bpm)])
        time.sleep(1)
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "space"], env=jenv)
        end = time.time() + 10
        while time.time() < end and len(heard_note_ons(edit_rec)) < 2:
            time.sleep(0.05)
        if len(heard_note_ons(edit_rec)) < 2:
            raise Failure("the loop was not heard")
        leads = [0.2, 0.125, 0.08, 0.05, 0.03, 0.02, 0.01, 0.0075, 0.005]
        results = edit_leads(jenv, window, edit_rec, step, step_s, leads, args.rounds)
        print(f"a click on the velocity fader, heard in the step's next sound "
              f"({bpm:g} bpm, a step is {step_s * 1000:.0f} ms, JACK period 256):")
        for lead in leads:
            reached, told = results[lead]
            print(f"  {lead * 1000:5.0f} ms before it sounds: {reached}/{told}")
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
