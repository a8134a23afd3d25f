#!/usr/bin/env bash
# Draws ports as run.sh does, for this machine's range of outgoing ports and for ranges given, and
# checks each lies outside the range, above 1023, free, and apart from the ports it must avoid.
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

grep -q '^source scripts/loopback-ports.sh' "$source_dir/run.sh" || fail "run.sh does not draw its ports with scripts/loopback-ports.sh"
source "$source_dir/scripts/loopback-ports.sh"

# Draws n ports with the range file given; checks each against that file's range.
check_draws() {
  local range_file=$1 n=$2 low high port i
  read -r low high <"$range_file"
  for ((i = 0; i < n; i++)); do
    port=$(VELMORA_PORT_RANGE_FILE=$range_file velmora_free_port 2>/dev/null)
    if [[ ! $port =~ ^[0-9]+$ ]] || ((port < 1024 || port > 65535)); then
      fail "range $low-$high: drew '$port'"
    elif ((port >= low && port <= high)); then
      fail "range $low-$high: drew $port, inside the range for outgoing connections"
    fi
  done
}

# This machine's own range, as run.sh meets it.
check_draws /proc/sys/net/ipv4/ip_local_port_range 60

# Ranges the kernel may be set to: the usual one, a low one, one that reaches the top, one that leaves
# only a few ports below it.
for range in "32768 60999" "1024 4999" "20000 65535" "1030 65535"; do
  echo "$range" >"$work/range"
  check_draws "$work/range" 30
done

# With a range that leaves just two ports outside it, a port given to avoid is never drawn, and the
# drawing still ends.
echo "1026 65535" >"$work/range"
for ((i = 0; i < 20; i++)); do
  port=$(VELMORA_PORT_RANGE_FILE="$work/range" velmora_free_port 1024)
  [[ $port == 1025 ]] || fail "range 1026-65535 avoiding 1024: drew $port"
done

# A port something listens on is not drawn.
if command -v python3 >/dev/null; then
  echo "1027 65535" >"$work/range"
  python3 -c 'import socket, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); s.bind(("127.0.0.1", 1025)); s.listen(4)
open("'"$work"'/listening", "w").close()
s.settimeout(60)
while True: s.accept()[0].close()' 2>/dev/null &
  holder=$!
  for ((i = 0; i < 50; i++)); do
    [[ -e $work/listening ]] && break
    sleep 0.1
  done
  if [[ -e $work/listening ]]; then
    for ((i = 0; i < 20; i++)); do
      port=$(VELMORA_PORT_RANGE_FILE="$work/range" velmora_free_port 1024)
      [[ $port == 1026 ]] || fail "range 1027-65535, 1025 listened on, avoiding 1024: drew $port"
    done
  else
    echo "note: port 1025 could not be listened on here; the case of a taken port is left out"
  fi
fi

# A range that leaves no port outside it: a port is still drawn, with a warning.
echo "1024 65535" >"$work/range"
warning=$(VELMORA_PORT_RANGE_FILE="$work/range" velmora_free_port 2>&1 >/dev/null)
[[ $warning == *"leaves no port free of it"* ]] || fail "no warning when the range leaves no port: '$warning'"

# Every port outside the range tried, avoided or taken: run.sh's second draw with one port left outside
# (a common tuning), with none left, and with the only two listened on or avoided. The draw ends within
# seconds with a port that is neither avoided nor listened on, and a warning that it may be taken.
draw_ends() {
  local range=$1 avoid=$2 output warning port
  echo "$range" >"$work/range"
  output=$(VELMORA_PORT_RANGE_FILE="$work/range" timeout 10 bash -c \
    'source "$1/scripts/loopback-ports.sh"; velmora_free_port $2 2>"$3"' _ "$source_dir" "$avoid" "$work/warning")
  local status=$?
  warning=$(<"$work/warning")
  port=$output
  if ((status != 0)); then
    fail "range $range avoiding $avoid: no port within 10 s (status $status)"
  elif [[ ! $port =~ ^[0-9]+$ ]] || ((port < 1024 || port > 65535)); then
    fail "range $range avoiding $avoid: drew '$port'"
  elif [[ " $avoid " == *" $port "* ]] || velmora_port_in_use "$port"; then
    fail "range $range avoiding $avoid: drew $port, avoided or listened on"
  elif [[ $warning != *"may be taken at times"* ]]; then
    fail "range $range avoiding $avoid: drew $port without a warning: '$warning'"
  fi
}
draw_ends "1025 65535" 1024
draw_ends "1024 65535" "1024 40000"
if [[ -n $holder ]]; then
  draw_ends "1026 65535" 1024
fi

((failures == 0)) && echo "all cases pass"
exit $((failures > 0))
