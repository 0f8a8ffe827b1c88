# Sourced by scripts/windows/test.sh: orvandel-cli.exe web-test, through
# libcurl with Schannel, against the local HTTPS test service on the Linux
# side, with an authority made for this run (ORVANDEL_CA_BUNDLE) and, in one
# row, with an authority the client does not trust. The endpoint names the
# host, as the service's does: libcurl 7.88's Schannel host check compares
# DNS names, and a certificate for the address alone is refused (12175).

windows_test_web() {
  local dir=$wine_scratch/web failed=0
  mkdir -p "$dir"
  (
    cd "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=orvandel-test-ca -keyout ca.key -out ca.pem
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=orvandel-rogue-ca -keyout rogue.key -out rogue.pem
    openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout server.key -out server.csr
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 1 -extfile ext -out server.pem
  ) >"$dir/openssl.log" 2>&1 || { cat "$dir/openssl.log" >&2; return 1; }
  echo '{"accounts": {"jean": "secret"}}' >"$dir/control.json"
  /usr/bin/python3 "$windows_root/tools/orvandel-web-sim.py" --cert "$dir/server.pem" --key "$dir/server.key" \
    --control "$dir/control.json" --record "$dir/record.jsonl" >"$dir/port" 2>"$dir/sim.err" &
  local sim=$!
  local tries=0
  until [[ -s $dir/port ]]; do
    ((++tries > 100)) && { echo "windows web: the test service did not start" >&2; kill $sim; return 1; }
    sleep 0.1
  done
  local port
  port=$(head -1 "$dir/port")

  # row: name, CA file, password, expected status, expected standard error
  local rows=(
    "accepted|ca.pem|secret|0|"
    "refused login|ca.pem|wrong|1|Mot de passe ou login incorrect (20101)"
    "unknown authority|rogue.pem|secret|1|(12045)"
  )
  local row name ca password want_status want_err
  for row in "${rows[@]}"; do
    IFS='|' read -r name ca password want_status want_err <<<"$row"
    web_test_row "$name" "$dir" "$port" "$ca" "$password" "$want_status" "$want_err" || failed=1
  done
  # The service saw the query the Linux client sends: pw is the digest.
  if ! grep -q '"target": "/apps3/?pa=13&si=&lg=jean&pw=' "$dir/record.jsonl"; then
    echo "windows web: request line: FAILED: $(head -c 400 "$dir/record.jsonl")" >&2
    failed=1
  fi

  # The user's Internet Options name a proxy: the request goes through it
  # (a CONNECT tunnel), and a proxy that refuses the tunnel ends it with a
  # French error. The service on the loopback interface goes through the
  # proxy only with "<-loopback>" in the exceptions, as on Windows.
  local proxy_port refuse_port
  /usr/bin/python3 "$windows_root/tools/orvandel-connect-proxy.py" --record "$dir/proxy.jsonl" \
    --header "Proxy-Agent: orvandel-test" >"$dir/proxy.port" 2>/dev/null &
  local proxy=$!
  /usr/bin/python3 "$windows_root/tools/orvandel-connect-proxy.py" --refuse 403 >"$dir/refuse.port" 2>/dev/null &
  local refusing=$!
  tries=0
  until [[ -s $dir/proxy.port && -s $dir/refuse.port ]]; do
    ((++tries > 100)) && { echo "windows web: the test proxy did not start" >&2; failed=1; break; }
    sleep 0.1
  done
  proxy_port=$(head -1 "$dir/proxy.port")
  refuse_port=$(head -1 "$dir/refuse.port")
  local proxy_rows=(
    "through the system's proxy|$proxy_port|0|"
    "proxy refuses the tunnel|$refuse_port|1|Erreur de communication avec le serveur (12029 : Connexion au serveur impossible)"
  )
  local through
  for row in "${proxy_rows[@]}"; do
    IFS='|' read -r name through want_status want_err <<<"$row"
    windows_set_system_proxy 3 "127.0.0.1:$through" "<-loopback>"
    web_test_row "$name" "$dir" "$port" ca.pem secret "$want_status" "$want_err" || failed=1
  done
  windows_set_system_proxy 1 "" ""
  if ! grep -q "\"CONNECT localhost:$port HTTP/1.1\"" "$dir/proxy.jsonl" 2>/dev/null; then
    echo "windows web: the proxy saw no tunnel to the service: FAILED" >&2
    failed=1
  fi
  kill $proxy $refusing 2>/dev/null || true
  kill $sim 2>/dev/null || true
  wait $sim $proxy $refusing 2>/dev/null || true
  return $failed
}

# The Internet Options' connection settings as Wine reads them (only this
# binary value; ProxyEnable and ProxyServer are ignored there): FLAGS 1
# direct, 2 proxy, 4 script, 8 detection; PROXY and EXCEPTIONS as Windows
# writes them.
windows_set_system_proxy() {
  local flags=$1 proxy=$2 exceptions=$3
  le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
  hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
  local blob
  blob="$(le32 0x46)$(le32 0)$(le32 "$flags")$(le32 ${#proxy})$(hex "$proxy")$(le32 ${#exceptions})$(hex "$exceptions")$(le32 0)"
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$blob" /f </dev/null >/dev/null 2>&1
}

# One web-test of the Windows CLI: NAME DIR PORT CA-FILE PASSWORD STATUS
# ERROR-TEXT (a part of the standard error expected, or empty for none).
web_test_row() {
  local name=$1 dir=$2 port=$3 ca=$4 password=$5 want_status=$6 want_err=$7 status=0 err
  (cd "$dir" && ORVANDEL_ENDPOINT="https://localhost:$port/apps3/" ORVANDEL_CA_BUNDLE="$(wine_path_of "$dir/$ca")" \
    ORVANDEL_LOGIN=jean ORVANDEL_PASSWORD=$password timeout 120 \
    wine "$windows_build/cli/orvandel-cli.exe" web-test >"$dir/out" 2>"$dir/err") || status=$?
  err=$(tr -d '\r' <"$dir/err")
  if [[ $status -eq $want_status && ( -z $want_err && -z $err || -n $want_err && $err == *"$want_err"* ) ]]; then
    echo "windows web: $name: ok"
    return 0
  fi
  echo "windows web: $name: FAILED: status $status (expected $want_status), error output: $err" >&2
  return 1
}
