#!/usr/bin/env bash
# Where sync.log goes: a live windowed run with one space tap, then Escape, its content
# folder (--data) elsewhere. Started from a writable folder, the log lands in that folder;
# started from a read-only one, in $XDG_STATE_HOME/qorvel-demo/, made on the way. Either
# way one stderr line names the file, and no other folder gets a log.
. "$(dirname "$0")/lib.sh"
export XDG_STATE_HOME=$work/state

# run_from FOLDER READ_ONLY: one live run started from FOLDER. READ_ONLY=1 shows FOLDER
# read-only through a read-only bind mount in a private mount namespace (the tests run as
# root, who may write into any folder whatever its mode).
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
  [ "$demo_status" = 0 ] || fail "exit status $demo_status after Escape"
}

start_xvfb 1024x768
mkdir -p "$work/content" "$work/writable" "$work/readonly"
while read -r folder read_only log; do
  run_from "$work/$folder" "$read_only"
  [ -f "$log" ] || fail "started from $folder: no $log"
  [ "$(sed -n 1,2p "$log" | paste -sd '|')" = "Syncronisation Log:|-------------------" ] &&
    grep -qE '^Tick: 0: [0-9]+\.[0-9]{6} seconds\.$' "$log" && [ "$(grep -c . "$log")" = 3 ] ||
    fail "started from $folder: $log is not a log of one tick: $(cat "$log")"
  [ "$(grep -c '^music: sync log' "$work/demo.log")" = 1 ] &&
    grep -qxF "music: sync log written to $log" "$work/demo.log" ||
    fail "started from $folder: the program did not say once that the log went to $log"
  others=$(find "$work" -name sync.log ! -path "$log")
  [ -z "$others" ] || fail "started from $folder: other logs: $others"
  echo "ok: started from the $folder folder, the log went to $log"
  rm -f "$log"
done <<EOF
writable 0 $work/writable/sync.log
readonly 1 $work/state/qorvel-demo/sync.log
EOF
