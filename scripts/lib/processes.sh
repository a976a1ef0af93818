# Sourced by the scripts that run programs against a private state database.
# Each script gets its own run directory, and every process that it starts in the background is
# ended when it exits.

VANTREL_RUN_DIR=$(mktemp -d)
export VANTREL_RUN_DIR
clean_up() {
  kill $(jobs -p) 2>/dev/null || true
  wait 2>/dev/null
  rm -rf "$VANTREL_RUN_DIR"
}
trap clean_up EXIT

# Waits up to 30 seconds for a command to succeed, while the process PID lives.
await() {
  local pid=$1
  shift
  for _ in {1..600}; do
    "$@" && return
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

has_socket() { [[ -n $(find "$VANTREL_RUN_DIR" -type s) ]]; }

# Starts BIN_DIR/orvel in the background and waits until it listens.
start_orvel() {
  "$1/orvel" >/dev/null &
  await $! has_socket
}

# Fails, showing FILE, unless FILE has a line matching the extended regular expression PATTERN
# while PID lives, or within 30 seconds.
await_line() {
  local pid=$1 file=$2 pattern=$3
  await "$pid" grep -qE "$pattern" "$file" && return
  echo "no line matching '$pattern' in the output:" >&2
  cat "$file" >&2
  return 1
}
