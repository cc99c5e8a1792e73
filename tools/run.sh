#!/usr/bin/env bash
# Installs what is missing, builds, starts korvel-server with demo data in the background and runs the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/deps.sh" --product
KORVEL_BUILD_TESTS=OFF bash "$root/tools/build.sh" -DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCH=OFF
build=${KORVEL_BUILD_DIR:-$root/build}
data=${KORVEL_DATA_DIR:-$HOME/.local/share/korvel-server}
mkdir -p "$data"
server_pid=""
if [ -x "$build/server/korvel-server" ]; then
  # TLS with a certificate of its own, made at the first run; the client trusts it by its pin.
  tls="$data/tls"
  if [ ! -s "$tls/pin" ] || [ ! -f "$tls/korvel-server.crt" ] || [ ! -f "$tls/korvel-server.key" ]; then
    "$build/server/korvel-server" --new-tls-cert "$tls" --host-name 127.0.0.1 >"$data/tls-pin.new"
    mv "$data/tls-pin.new" "$tls/pin"
  fi
  web=https://127.0.0.1:8080/
  cat >"$data/korvel.conf" <<CONF
# Written by tools/run.sh: the client talks to the demo server on this machine.
public_server_host = 127.0.0.1
public_server_port = 9090
lan_server_host = 127.0.0.1
lan_server_port = 9090
public_web_root = $web
lan_web_root = $web
external_ip_url = ${web}ip
payment_page = ${web}odemekart.html
update_url = ${web}exe/KorvelSetup.exe
company_web = $web
tls = on
tls_pin = $(cat "$tls/pin")
CONF
  export KORVEL_CONFIG="$data/korvel.conf"
  "$build/server/korvel-server" --db "$data/korvel.db" --demo \
    --tls-cert "$tls/korvel-server.crt" --tls-key "$tls/korvel-server.key" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  sleep 1
fi
server_bin="$build/server/korvel-server"
cat <<EOF

Korvel B2B demo. The demo database is in $data/korvel.db.
  Log in as the demo customer: user DEMO, password DEMO123.
  Try first: type a part word such as "fren" in the search box and press Enter; add a part to the
  cart; open the cart page and "Önceki Siparişler".
  As a sales representative: while this runs, register this computer to PERSONEL in another terminal
      $server_bin --db $data/korvel.db --register PERSONEL
    then log in as user PERSONEL, password PERSONEL123 (--register DEMO turns it back).
  Fresh demo data: close the program, then  rm -rf $data  and run this command again.

EOF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the client under Xvfb." >&2
  exec_cmd=(xvfb-run -a -s "-screen 0 1366x768x24" "$build/app/korvel")
else
  exec_cmd=("$build/app/korvel")
fi
"${exec_cmd[@]}"
