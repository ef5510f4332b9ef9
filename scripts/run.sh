#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated drive and then the program on
# its staged data with the given arguments (drive 1 on a pseudo-terminal linked at the
# program's "drive1.pty", the port the settings list; drive 2 on UDP port 20000 of
# 127.0.0.1 and ::1, or the next free port when another run has it; the user USER has no
# password there, as the automatic login of the settings gives none; command set 3, so
# that the program reads parameters in lists; protocol 90h, whose drives carry the
# safety module; family 36 with the interface software of the sample release, whose
# interface a SERVICE user may switch; a few entries in its message and error logs).
# The drive is stopped when the program ends; the program's exit code is returned.
# Without a display give -NoForm.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_missing

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ] &&
  ! printf '%s\n' "$@" | grep -qix -- '-noform\(:.*\)\?'; then
  echo "run.sh: no display: give -NoForm to run without windows" >&2
  exit 2
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vorlixtalk drivesim
app=build/app/vorlixtalk

ready=$(mktemp)
drive=
trap '[ -z "$drive" ] || kill -TERM "$drive" 2>/dev/null; wait 2>/dev/null || true; rm -f "$ready" "$ready.err"' EXIT

# Starts the drive with drive 2 on UDP port $1; 0 once it is ready, 1 when the port is
# taken (another run, for one), 2 when it failed otherwise.
start_drive() {
  build/tools/drivesim/drivesim --pty="$PWD/$app/drive1.pty" --udp4=127.0.0.1:"$1" --udp6="$1" \
    --user-password= --command-set=3 --protocol=0x90 --firmware=procmon --log="$app/drivesim.log" \
    --parameter=1377,2,4,36 --text-parameter=1180,16,4,IFSW_ETH_V2S0_0 --parameter=6253,2,15,1 \
    --motor-memory="$PWD/data/MotorMemory/SampleMotor.txt" \
    --msg=0x1001,1,0:1200 --msg=0x0201,0x10,0:5400 --msg=0x1001,2,2:184005,1765000000,1,7:300 \
    --err=0x1001,0xA8,2:190000,1765000400,1 --err=0x0013,0x0100,3:0 </dev/null >"$ready" 2>"$ready.err" &
  drive=$!
  for _ in $(seq 100); do
    grep -q '^ready$' "$ready" && return 0
    if ! kill -0 "$drive" 2>/dev/null; then
      drive=
      grep -q 'bind' "$ready.err" && return 1
      cat "$ready.err" >&2
      return 2
    fi
    sleep 0.1
  done
  return 2
}

# Drive 2 takes the drives' default port, or the next free one beside another run.
port=
for candidate in $(seq 20000 20009); do
  result=0
  start_drive "$candidate" || result=$?
  if [ "$result" -eq 0 ]; then port=$candidate; break; fi
  if [ "$result" -eq 2 ]; then echo "run.sh: the simulated drive did not start" >&2; exit 1; fi
done
if [ -z "$port" ]; then
  echo "run.sh: UDP ports 20000 to 20009 are all taken (other runs of this script?): end one and start again" >&2
  exit 1
fi
[ "$port" -eq 20000 ] ||
  echo "run.sh: UDP port 20000 is taken: drive 2 answers on port $port (untick \"Default Port Settings\"" \
    "in the login dialog and give it)" >&2

status=0
"$app/vorlixtalk" "$@" || status=$?
exit "$status"
