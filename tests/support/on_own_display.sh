#!/bin/sh
# Runs a command on an X server of its own, in a network of its own that holds only the
# loopback interface: nothing the command starts reaches a site outside this machine (the
# real window's rate and update sites among them), while the tests' own servers on
# loopback answer as ever. The X server picks a free display number itself (-displayfd)
# by taking the number's socket, so no other server, started before or beside it on any
# number, can hold the same one; it is started outside the command's network, where the
# other servers' sockets are seen (the command reaches it by the socket's file). Its
# messages are kept, and printed with the display's number when the command fails or the
# server does not start.
#   on_own_display.sh COMMAND [ARG...]
# KORVELIN_TEST_SCREEN names the screen's size and depth (1600x1000x24 unless set).
set -u

if ! why=$(unshare --map-current-user --net true 2>&1); then
  echo "тест не запущен: нет отдельной сети для него (unshare --net): $why" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvelin-display.XXXXXX")
server=
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
  fi
}
trap 'stop_server; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$work/number"
Xvfb -displayfd 3 -screen 0 "${KORVELIN_TEST_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$work/number" 2>"$work/log" &
server=$!
number=
read -r number <"$work/number"
if [ -z "$number" ]; then
  echo "X-сервер не запустился; его сообщения:" >&2
  cat "$work/log" >&2
  exit 1
fi

# In the command's own network: its loopback up, then the command.
DISPLAY=":$number" unshare --map-current-user --net -- sh -c '
  if ! why=$(ip link set lo up 2>&1); then
    echo "тест не запущен: петля в его сети не поднялась: $why" >&2
    exit 1
  fi
  echo "сеть теста: $(ip -o link | cut -d" " -f2 | tr "\n" " ")" >"$0"
  exec "$@"' "$work/network" "$@"
status=$?
stop_server
if [ "$status" -ne 0 ]; then
  echo "дисплей :$number; сообщения X-сервера:" >&2
  cat "$work/log" >&2
  cat "$work/network" >&2 2>/dev/null
fi
exit "$status"
