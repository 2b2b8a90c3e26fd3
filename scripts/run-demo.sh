#!/usr/bin/env bash
# What `make run` does: starts the program's window with a new random setup, playing to the
# built-in synth ("MIDI Mapper"). Space plays and stops. Arguments go to the program (a
# settings file to open, --help, --version).
set -euo pipefail
build=${1:-build}
shift || true
exec "$build/app/thrumbleworx" "$@"
