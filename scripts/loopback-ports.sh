# Loopback ports for the data manager's services, sourced by run.sh. A port inside the kernel's range
# for outgoing connections (/proc/sys/net/ipv4/ip_local_port_range) may be held by any outgoing
# connection when the data manager starts, leaving its service out: the ports are drawn outside it.

velmora_port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The ports a service may take, as "first last" lines: those from 10000 (1024 when the kernel leaves
# nothing there) up to 65535 that lie outside the outgoing range read from the file given.
velmora_service_port_ranges() {
  local range_file=${1:-/proc/sys/net/ipv4/ip_local_port_range} low=0 high=0 floor=10000
  read -r low high 2>/dev/null <"$range_file" || { low=32768; high=60999; }
  ((low - 1 >= floor)) || floor=1024
  ((low - 1 >= floor)) && echo "$floor $((low - 1))"
  ((high + 1 <= 65535)) && echo "$((high + 1)) 65535"
  return 0
}

# A loopback port outside the kernel's outgoing range that nothing listens on now, other than the
# ports given. Each port there is tried once, from a random one on; when none is left (no room outside
# that range, or all of it taken or given), any port above 1023 is tried so, and a warning says so.
# VELMORA_PORT_RANGE_FILE names another range file (for tests).
velmora_free_port() {
  local ranges=() line
  while read -r line; do
    [[ -n $line ]] && ranges+=("$line")
  done < <(velmora_service_port_ranges "${VELMORA_PORT_RANGE_FILE:-}")
  if ((${#ranges[@]} == 0)); then
    echo "run.sh: the kernel's range for outgoing connections leaves no port free of it; a port may be taken at times" >&2
  elif velmora_free_port_in "${ranges[*]}" "$@"; then
    return 0
  else
    echo "run.sh: every port outside the kernel's range for outgoing connections is in use or already chosen; a port may be taken at times" >&2
  fi
  velmora_free_port_in "1024 65535" "$@" && return 0
  echo "run.sh: no loopback port above 1023 is free" >&2
  return 1
}

# Prints the first port, from a random one on and wrapping round, of the "first last" pairs given as
# one list that nothing listens on and that is not one of the ports given after it; fails once every
# port has been tried.
velmora_free_port_in() {
  local bounds total=0 pick tried i first last port
  read -r -a bounds <<<"$1"
  shift
  for ((i = 0; i < ${#bounds[@]}; i += 2)); do
    total=$((total + bounds[i + 1] - bounds[i] + 1))
  done
  pick=$(((RANDOM * 32768 + RANDOM) % total))
  for ((tried = 0; tried < total; tried++, pick = (pick + 1) % total)); do
    port=$pick
    for ((i = 0; i < ${#bounds[@]}; i += 2)); do
      first=${bounds[i]} last=${bounds[i + 1]}
      if ((port <= last - first)); then
        port=$((first + port))
        break
      fi
      port=$((port - (last - first + 1)))
    done
    [[ " $* " == *" $port "* ]] && continue
    velmora_port_in_use "$port" && continue
    echo "$port"
    return 0
  done
  return 1
}
