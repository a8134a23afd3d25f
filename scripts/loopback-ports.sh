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
# ports given. With no room outside that range any port above 1023 is drawn, and a warning says so.
# VELMORA_PORT_RANGE_FILE names another range file (for tests).
velmora_free_port() {
  local ranges=() total=0 line first last port pick
  while read -r line; do
    [[ -n $line ]] || continue
    ranges+=("$line")
    read -r first last <<<"$line"
    total=$((total + last - first + 1))
  done < <(velmora_service_port_ranges "${VELMORA_PORT_RANGE_FILE:-}")
  if ((total == 0)); then
    echo "run.sh: the kernel's range for outgoing connections leaves no port free of it; a port may be taken at times" >&2
    ranges=("1024 65535")
    total=64512
  fi
  while :; do
    pick=$(((RANDOM * 32768 + RANDOM) % total))
    for line in "${ranges[@]}"; do
      read -r first last <<<"$line"
      if ((pick <= last - first)); then
        port=$((first + pick))
        break
      fi
      pick=$((pick - (last - first + 1)))
    done
    velmora_port_in_use "$port" || [[ " $* " == *" $port "* ]] || break
  done
  echo "$port"
}
