#!/usr/bin/env bash
# How long each fault of the scanner line takes to end a command, through
# orvandel-cli against the simulator, with the tool's real waits (100 ms per
# handshake read, 5 s for a first block or an acknowledgement, 1 s for a
# later block, 10 s of connect retries). Run on demand, not in CI:
#
#   cmake --build build --target orvandel-cli orvandel-scanner-sim
#   scripts/fault-times.sh [BUILD_DIR]
#
# Prints one line per case: the case, the sentence the command ended with,
# the time from the command's start to its end (for the killed simulator
# also the time from the kill), and the wait that bounds it.

set -u
build=${1:-build}
cli=$build/cli/orvandel-cli
sim=$build/tools/orvandel-scanner-sim
for program in "$cli" "$sim"; do
  [ -x "$program" ] || { echo "manque : $program" >&2; exit 2; }
done
unset ORVANDEL_LINK_TIMEOUTS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/in.xml" <<'EOF'
<?xml version="1.0"?>
<Config><Config_Vorlenta><Server_Address>10.1.2.3</Server_Address><Server_Port>8443</Server_Port>
<Login>orga</Login></Config_Vorlenta><Config_Wifi><Network_Setting><DHCP>1</DHCP>
<Local_IP>0.0.0.0</Local_IP><SubNet_Mask>0.0.0.0</SubNet_Mask><DNS_Server>0.0.0.0</DNS_Server>
<Gateway>0.0.0.0</Gateway></Network_Setting></Config_Wifi></Config>
EOF
# As the simulator's default information block (kernel 84, Wi-Fi device,
# application 6.3.0) reads it.
"$cli" encode "$work/in.xml" "$work/image.bin" --app-version 6.3.0 --kernel 84 --wifi >/dev/null ||
  { echo "encode impossible" >&2; exit 2; }

long_info="se=123"
for i in $(seq 0 39); do long_info="$long_info&k$i=value$i"; done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# run_case NAME BOUND COMMAND KILL_COMMAND SIM_ARGS...
# KILL_COMMAND: 0, or the command code whose request, once on the line,
# gets the simulator killed 150 ms later.
run_case() {
  local name=$1 bound=$2 command=$3 kill_on=$4
  shift 4
  : > "$work/trace"
  rm -f "$work/sim.out"
  "$sim" --trace "$work/trace" "$@" > "$work/sim.out" 2>/dev/null &
  local sim_pid=$!
  local tries=0
  until [ -s "$work/sim.out" ] || [ $tries -ge 300 ]; do sleep 0.01; tries=$((tries + 1)); done
  local port
  port=$(head -1 "$work/sim.out")
  local args=("$command" --port "$port")
  case $command in
    get-config) args+=("$work/out.xml") ;;
    load-config) args+=("$work/in.xml") ;;
  esac
  rm -f "$work/out.xml"
  local start end killed=""
  start=$(now_ms)
  "$cli" "${args[@]}" > /dev/null 2> "$work/err" &
  local cli_pid=$!
  if [ "$kill_on" != 0 ]; then
    local request
    case $kill_on in
      21) request='0d000d0d011500000000010000496e666f' ;;  # "Info"
      *) request=$(printf '1000101001%02x000000000100005465' "$kill_on") ;;  # "TempCfg"
    esac
    until od -An -v -tx1 "$work/trace" | tr -d ' \n' | grep -q "$request"; do
      kill -0 $cli_pid 2>/dev/null || break
      sleep 0.005
    done
    sleep 0.15
    kill -9 $sim_pid 2>/dev/null
    killed=$(now_ms)
    { wait $sim_pid; } 2>/dev/null
  fi
  wait $cli_pid
  local status=$?
  end=$(now_ms)
  kill $sim_pid 2>/dev/null
  { wait $sim_pid; } 2>/dev/null
  local text
  text=$(grep -v '^ Connecter la douchette' "$work/err" | tr '\n' ' ' | sed 's/ *$//')
  [ $status -eq 0 ] && text="(succès !) $text"
  local after=""
  [ -n "$killed" ] && after=" ($((end - killed)) ms après le SIGKILL)"
  printf '%-42s | %-62s | %6d ms%s | %s\n' "$name" "$text" $((end - start)) "$after" "$bound"
}

small=(--info "se=42")
small_load=(--info "kn=84&dv=1&sv=6.3.0")
many=(--info "$long_info" --block-size 64)
slow=(--baud 9600 --block-size 10)

printf '%-42s | %-62s | %9s | %s\n' "cas" "erreur" "fin" "attente qui la borne"
run_case "infos : bruit avant la réponse" "aucune (en-tête refusé)" infos 0 --fault noise=1
run_case "infos : bruit entre deux blocs" "aucune (en-tête refusé)" infos 0 "${many[@]}" --fault noise=3
run_case "infos : octet altéré" "aucune (contrôle faux)" infos 0 --fault corrupt-byte
run_case "infos : numéro de séquence faux" "aucune (bloc refusé)" infos 0 "${many[@]}" --fault wrong-sequence
run_case "infos : poignée de main seule" "premier bloc 5 s" infos 0 --fault handshake-only
run_case "infos : silence dans un bloc suivant" "bloc suivant 1 s" infos 0 "${many[@]}" --fault silence-after=100
run_case "infos : pseudo-terminal fermé" "aucune (raccroché)" infos 0 "${small[@]}" --fault vanish-after=18
run_case "infos : simulateur tué (SIGKILL)" "aucune (raccroché)" infos 21 "${slow[@]}"
run_case "get-config : bruit avant l'image" "aucune (en-tête refusé)" get-config 0 --config "$work/image.bin" --fault noise=2
run_case "get-config : séquence fausse" "aucune (bloc refusé)" get-config 0 --config "$work/image.bin" --block-size 64 --fault wrong-sequence
run_case "get-config : silence dans l'image" "premier bloc 5 s" get-config 0 "${small[@]}" --config "$work/image.bin" --fault silence-after=58
run_case "get-config : pseudo-terminal fermé" "aucune (raccroché)" get-config 0 "${small[@]}" --config "$work/image.bin" --fault vanish-after=58
run_case "get-config : simulateur tué (SIGKILL)" "aucune (raccroché)" get-config 16 "${slow[@]}" --config "$work/image.bin"
run_case "load-config : acquittement perdu" "acquittement 5 s" load-config 0 --fault drop-ack
run_case "load-config : bruit sur un acquittement" "aucune (en-tête refusé)" load-config 0 --fault noise=3
run_case "load-config : silence après la taille" "acquittement 5 s" load-config 0 "${small_load[@]}" --fault silence-after=61
run_case "load-config : pseudo-terminal fermé" "aucune (raccroché)" load-config 0 "${small_load[@]}" --fault vanish-after=61
run_case "load-config : simulateur tué (SIGKILL)" "aucune (raccroché)" load-config 15 "${slow[@]}"
run_case "connexion : réponse coupée" "10 s de reprises (100 ms par lecture)" infos 0 --fault silence-after=3
run_case "connexion : disparu pendant la poignée" "aucune (raccroché)" infos 0 --fault vanish-after=3
