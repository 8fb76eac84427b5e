# Shared by the JACK test scripts (sourced): starting a JACK server of the
# test's own, under a name no other run uses, and stopping what a test
# started so that JACK can clean up after it.
#
# Two servers are known:
#   jackd     JACK 2 with the dummy driver (no sound card needed);
#   pipewire  PipeWire with its own runtime directory; JACK clients reach it
#             through pw-jack (its libjack), see jack_client.
#
# The functions keep their state in these variables:
#   jack_server_kind  jackd or pipewire
#   jack_server_name  the JACK server's name (JACK_DEFAULT_SERVER), jackd only
#   jack_server_pid   the server's process id
#   jack_work         a directory for logs (and PipeWire's runtime directory)

# Exit status that ctest counts as "skipped" (SKIP_RETURN_CODE).
readonly jack_skip_status=77

# Whether process PID still runs (a zombie does not).
pid_alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The state follows the command name, which is in parentheses.
  [ "$(echo "${stat##*) }" | cut -d' ' -f1)" != Z ]
}

# stop_pid PID [SECONDS]: asks process PID to stop (SIGTERM) and waits for
# it; only if it is still there after SECONDS (default 20) is it killed.
# Killing a JACK client or server leaves its semaphores in /dev/shm and a
# server's entry in JACK's registry, so SIGKILL is the last resort.
stop_pid() {
  local pid=$1 seconds=${2:-20}
  if pid_alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    local deadline=$((SECONDS + seconds))
    while pid_alive "$pid"; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        echo "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)) did not stop within ${seconds}s: killed" >&2
        kill -KILL "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.1
    done
  fi
  # Reaps it when it is this shell's child.
  wait "$pid" 2>/dev/null || true
}

# The command that runs a JACK client program against the server started
# here: "${jack_client[@]}" PROGRAM ARGS... (pw-jack replaces itself with the
# program, so a client started in the background has the program's id in $!).
jack_client=()

# Whether the server answers a client.
jack_answers() {
  if [ "$jack_server_kind" = pipewire ]; then
    timeout 10 pw-jack jack_lsp >/dev/null 2>&1
  else
    # By JACK_DEFAULT_SERVER, not -s: jack_lsp copies the -s name one byte
    # past its buffer, and some name lengths crash it.
    JACK_DEFAULT_SERVER="$jack_server_name" timeout 10 jack_lsp >/dev/null 2>&1
  fi
}

# Whether the programs for server KIND are installed.
jack_server_installed() {
  case $1 in
    jackd) command -v jackd >/dev/null && command -v jack_lsp >/dev/null ;;
    pipewire) command -v pipewire >/dev/null && command -v pw-jack >/dev/null && command -v jack_lsp >/dev/null ;;
    *) return 1 ;;
  esac
}

# Prints a line to standard error and fails.
jack_fail() {
  echo "$*" >&2
  return 1
}

# Whether JACK's shared registry still names a server NAME (a server that
# was killed keeps its entry there).
jack_registry_names() {
  [ -f /dev/shm/jack-shm-registry ] && grep -a -q -F -- "$1" /dev/shm/jack-shm-registry
}

# start_jack_server KIND NAME WORK: starts a server of KIND (jackd or
# pipewire), its log in WORK, and waits (60 s at most, the machine may be
# busy) until it answers a client. Exports what the clients need to find it.
start_jack_server() {
  jack_server_kind=$1
  jack_server_name=$2
  jack_work=$3
  export JACK_NO_START_SERVER=1
  case $jack_server_kind in
    jackd)
      jack_client=()
      export JACK_DEFAULT_SERVER="$jack_server_name"
      jackd --no-realtime -n "$jack_server_name" -d dummy -r 48000 -p 256 >"$jack_work/server.log" 2>&1 &
      jack_server_pid=$!
      ;;
    pipewire)
      jack_client=(pw-jack)
      # Its own runtime directory: the test's server, not the user's. The
      # test clients find it there (pw-jack reads the same variables).
      mkdir -p "$jack_work/runtime"
      chmod 700 "$jack_work/runtime"
      export XDG_RUNTIME_DIR="$jack_work/runtime"
      export PIPEWIRE_RUNTIME_DIR="$jack_work/runtime"
      unset PIPEWIRE_REMOTE
      # The user's session bus is none of the test's business.
      env -u DBUS_SESSION_BUS_ADDRESS pipewire >"$jack_work/server.log" 2>&1 &
      jack_server_pid=$!
      ;;
    *)
      jack_fail "unknown JACK server \"$jack_server_kind\" (jackd or pipewire)"
      return
      ;;
  esac
  local deadline=$((SECONDS + 60))
  until jack_answers; do
    if grep -q -i -E "too many servers already active|shm registry full" "$jack_work/server.log" 2>/dev/null; then
      jack_fail "jackd could not start: JACK's shared registry of servers is full." \
        "Servers that were killed (not stopped) keep their entries in /dev/shm/jack-shm-registry." \
        "Stop every JACK server and client, then remove the stale files: rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.*"
      return
    fi
    if ! pid_alive "$jack_server_pid"; then
      wait "$jack_server_pid" 2>/dev/null || true
      jack_fail "the $jack_server_kind server stopped at start; its log:" "$(cat "$jack_work/server.log")"
      return
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      jack_fail "the $jack_server_kind server did not answer within 60 s; its log:" "$(cat "$jack_work/server.log")"
      return
    fi
    sleep 0.2
  done
}

# Stops the server started by start_jack_server (its clients first, by the
# caller), and checks that JACK cleaned up after it: no semaphores of the
# server left in /dev/shm, no entry left in the registry. Prints what is
# left and fails if anything is.
stop_jack_server() {
  [ -n "${jack_server_pid:-}" ] || return 0
  stop_pid "$jack_server_pid" 30
  jack_server_pid=
  [ "$jack_server_kind" = jackd ] || return 0
  local left
  left=$(cd /dev/shm && ls -d jack_sem.*_"$jack_server_name"_* 2>/dev/null || true)
  if [ -n "$left" ]; then
    echo "JACK left semaphores of server $jack_server_name in /dev/shm:" $left >&2
    return 1
  fi
  if jack_registry_names "$jack_server_name"; then
    echo "JACK's registry (/dev/shm/jack-shm-registry) still names server $jack_server_name" >&2
    return 1
  fi
}
