#!/usr/bin/env bash
# Where sync.log goes: a live windowed run with one space tap, then Escape, its content
# folder (--data) elsewhere. Started from a writable folder, the log lands in that folder;
# started from a read-only one, in $XDG_STATE_HOME/qorvel-demo/, made on the way; when no
# state folder can be made either, the log's own lines go to stderr after one line saying
# why, and the exit status is 1. Either way one stderr line says where, and no other folder
# gets a log.
. "$(dirname "$0")/lib.sh"

# run_from FOLDER READ_ONLY STATUS: one live run started from FOLDER, ending with STATUS.
# READ_ONLY=1 shows FOLDER read-only through a read-only bind mount in a private mount
# namespace (the tests run as root, who may write into any folder whatever its mode).
run_from() {
  if [ "$2" = 1 ]; then
    (exec unshare --mount --propagation private sh -c \
      'mount --bind -o ro "$1" "$1" && cd "$1" && shift && exec timeout -s KILL "$@"' \
      sh "$1" "$LIMIT" "$DEMO" --windowed --data "$work/content") >"$work/demo.log" 2>&1 &
  else
    (cd "$1" && exec timeout -s KILL "$LIMIT" "$DEMO" --windowed --data "$work/content") \
      >"$work/demo.log" 2>&1 &
  fi
  demo_pid=$!
  local id
  id=$(wait_window "Qorvel demo") || exit 1
  sleep 0.5
  tap "$id" space
  tap "$id" Escape
  wait_demo_exit
  [ "$demo_status" = "$3" ] || fail "exit status $demo_status after Escape, not $3"
}

# is_log_of_one_tick TEXT: the log's heading, its rule and one tick line, nothing else.
is_log_of_one_tick() {
  [ "$(sed -n 1,2p <<<"$1" | paste -sd '|')" = "Syncronisation Log:|-------------------" ] &&
    grep -qE '^Tick: 0: [0-9]+\.[0-9]{6} seconds\.$' <<<"$1" && [ "$(grep -c . <<<"$1")" = 3 ]
}

start_xvfb 1024x768
mkdir -p "$work/content" "$work/writable" "$work/readonly"
touch "$work/a-file"
# Columns: the folder started from, read-only or not, $XDG_STATE_HOME, where the log goes
# ("-": stderr), the exit status after Escape.
while read -r folder read_only state log status; do
  export XDG_STATE_HOME=$state
  run_from "$work/$folder" "$read_only" "$status"
  [ "$(grep -c '^sync: ' "$work/demo.log")" = 1 ] || fail "started from $folder: not one sync: line"
  if [ "$log" = - ]; then
    # The line saying why, then the log exactly as the file would hold it.
    why="sync: cannot create $work/$folder/sync.log (Read-only file system), and no state folder could be made; the log follows"
    text=$(grep -A3 -xF "$why" "$work/demo.log") || fail "started from $folder: no line '$why'"
    is_log_of_one_tick "$(tail -n +2 <<<"$text")" || fail "started from $folder: the log on stderr is not a log of one tick: $text"
  else
    [ -f "$log" ] || fail "started from $folder: no $log"
    is_log_of_one_tick "$(cat "$log")" || fail "started from $folder: $log is not a log of one tick: $(cat "$log")"
    grep -qxF "sync: log written to $log" "$work/demo.log" ||
      fail "started from $folder: the program did not say that the log went to $log"
  fi
  others=$(find "$work" -name sync.log ! -path "$log")
  [ -z "$others" ] || fail "started from $folder: other logs: $others"
  echo "ok: started from the $folder folder, state folder $state: the log went to ${log/#-/stderr}, status $status"
  [ "$log" = - ] || rm -f "$log"
done <<EOF
writable 0 $work/state $work/writable/sync.log 0
readonly 1 $work/state $work/state/qorvel-demo/sync.log 0
readonly 1 $work/a-file/state - 1
EOF
