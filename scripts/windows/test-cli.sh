# Sourced by the Windows test pass (after common.sh and wine-env.sh, once
# wine_env_start has run). Not a program of its own.
#
# windows_test_cli: orvandel-cli.exe under Wine against the Linux
# orvandel-cli on the image commands (encode, decode, check). Each case runs
# both programs on the same inputs, by the same relative paths, from two
# copies of one folder, so that a message naming a file reads the same; the
# two copies must then hold the same bytes, and the two runs must end with
# the same status and print the same bytes on standard output and standard
# error. One line per case; non-zero status when any case failed.
#
# Two things are not compared byte for byte. The Windows C runtime writes
# "\r\n" for "\n" on its text-mode streams, so a CR before each LF of the
# Windows program's output is removed first; every other byte must match.
# Where a message ends with the system's own text for an error (the Linux C
# library's French wording, Windows' FormatMessage), the French part before
# it is compared and both system texts are shown.
#
# Uses linux_build (default build/) and windows_build (common.sh).

wcli_linux=
wcli_windows=
wcli_root=
wcli_failed=0

wcli_say() {
  echo "windows cli: $*"
}

# The data part given in hexadecimal, sealed as the scanner seals an image:
# the MD5 of the data in lower-case hexadecimal, then a zero byte.
wcli_sealed() {
  local digest
  digest=$(printf '%s' "$1" | xxd -r -p | md5sum | cut -c1-32)
  printf '%s' "$1" | xxd -r -p
  printf '%s\0' "$digest"
}

# The inputs, made once in $wcli_root/in: configurations from the fuzzing
# seeds with accented values in the texts the image carries, images written
# by the Linux program for every scanner version the writer tells apart,
# and images refused for each reason the reader has.
wcli_make_inputs() {
  local in=$wcli_root/in seeds=$windows_root/fuzz/corpus/config_xml
  mkdir -p "$in" || return 1
  # é, ü, œ and € in the texts of both groups: œ and € are no Latin-1
  # characters, so the image gets the low byte of their UTF-16 unit.
  sed -e 's|<Login>jean</Login>|<Login>jéan</Login>|' \
    -e 's|<Agent>Entrée B</Agent>|<Agent>Entrée Süd œuvre 5€</Agent>|' \
    -e 's|<Server_Preprod>recette</Server_Preprod>|<Server_Preprod>récette</Server_Preprod>|' \
    -e 's|<Zone>12</Zone>|<Zone>Zoné</Zone>|' \
    -e 's|<SSID>Salle 3</SSID>|<SSID>Salle Zoé €</SSID>|' \
    -e 's|<Passphrase>phrase secrète</Passphrase>|<Passphrase>phrase secrète œü€</Passphrase>|' \
    -e 's|<EAP_ID>id</EAP_ID>|<EAP_ID>idü</EAP_ID>|' \
    "$seeds/full" >"$in/accented.xml" || return 1
  grep -q 'œuvre 5€' "$in/accented.xml" || { echo "accented values not placed"; return 1; }
  cp "$in/accented.xml" "$in/entrée.xml"
  cp "$seeds/latin1" "$in/latin1.xml"
  cp "$seeds/not-a-number" "$in/not-a-number.xml"
  cp "$seeds/doctype" "$in/doctype.xml"
  sed 's|<Server_Address>192.168.1.20</Server_Address>|<Server_Address>10.1.2</Server_Address>|' \
    "$in/accented.xml" >"$in/bad-ip.xml"
  # A key with a zero byte: format 2 carries it, format 1 cannot.
  sed 's|<Hexa>0102030405</Hexa>|<Hexa>0100030405</Hexa>|' "$in/accented.xml" >"$in/zero-key.xml"
  # Texts too long for the 1024 bytes of an image.
  local long
  long=$(printf 'é%.0s' $(seq 300))
  sed "s|<Agent>Entrée Süd œuvre 5€</Agent>|<Agent>$long</Agent>|; s|<Server_Host>billetterie.vorlenta.fr</Server_Host>|<Server_Host>$long.fr</Server_Host>|; s|<SSID>Salle Zoé €</SSID>|<SSID>$long</SSID>|" \
    "$in/accented.xml" >"$in/too-long.xml"

  local version name
  for version in "${wcli_versions[@]}"; do
    name=$(wcli_version_name "$version")
    # shellcheck disable=SC2086 # the version's words
    "$wcli_linux" encode "$in/accented.xml" "$in/$name.bin" --app-version $version >/dev/null 2>&1 \
      || { echo "the Linux program did not encode for $version"; return 1; }
  done
  local good=$in/v6.3-wifi.bin size
  size=$(stat -c %s "$good")
  { head -c 20 "$good"; printf 'X'; tail -c +22 "$good"; } >"$in/md5-wrong.bin"
  cmp -s "$good" "$in/md5-wrong.bin" && { echo "md5-wrong.bin is the good image"; return 1; }
  head -c $((size / 2)) "$good" >"$in/truncated.bin"
  # Cut inside a record, with the trailer made again: the reader takes what
  # is there.
  wcli_sealed "$(head -c 150 "$good" | xxd -p | tr -d '\n')" >"$in/cut-sealed.bin"
  wcli_sealed 003300 >"$in/version-3.bin"
  head -c 1058 /dev/zero | tr '\0' x >"$in/too-large.bin"
  : >"$in/empty.bin"
  # Tag 8 means another field before 5.3: "v5" does not tell which.
  wcli_sealed 0031000802 >"$in/tag8.bin"
  # An existing output that is read-only: refused by its mode bits on
  # Linux, root included; Wine shows the same file with the Windows
  # read-only attribute.
  cp "$in/accented.xml" "$in/read-only.xml" && chmod 444 "$in/read-only.xml"
  mkdir -p "$wcli_root/out"
}

# Scanner versions the image writer tells apart, as --app-version and its
# options, and the name of the image written for each.
wcli_versions=(
  "5.1.0"
  "5.2.9d_x"
  "5.3.0"
  "6.0.11"
  "6.0.12"
  "6.1.0"
  "6.2.4 --kernel 84"
  "6.2.4 --kernel 80"
  "6.2.5 --kernel 82 --wifi"
  "6.3.0 --kernel 84"
  "6.3.0d_x --kernel 84c --wifi"
)
wcli_version_name() {
  case $1 in
    "6.3.0d_x --kernel 84c --wifi") echo v6.3-wifi ;;
    *) echo "v${1// --kernel /-k}" | sed 's/ --wifi/-wifi/; s/d_x//' ;;
  esac
}

# The French part of each line of a message: what comes before the last
# " » : " of a line that has one, kept with it; other lines whole.
wcli_french_part() {
  sed 's/\(.* » : \).*/\1/' "$1"
}
wcli_system_part() {
  sed -n 's/.* » : //p' "$1" | head -1
}

# The Windows program the pass's way (wine_run), within two minutes: timeout
# ends its whole process group, the Windows process included. No terminal
# input, which a process group of its own may not read.
wcli_run_windows() {
  timeout 120 bash -c "$(declare -f wine_run)"$'\nwine_run "$@"' wine_run "$wcli_windows" "$@"
}

# wcli_case [--system-reason] NAME STATUS WRITES MESSAGE ARGS...
#   STATUS   the exit status expected of both programs
#   WRITES   the output file the command must leave (relative), or -
#   MESSAGE  a text standard error must hold, "" for an empty one
# Both programs run from their own copy of the inputs; afterwards the two
# copies must be the same bytes, outputs included.
wcli_case() {
  local system_reason=0
  if [[ $1 == --system-reason ]]; then
    system_reason=1
    shift
  fi
  local name=$1 status=$2 writes=$3 message=$4
  shift 4
  local linux_dir=$wcli_root/linux windows_dir=$wcli_root/windows log=$wcli_root/log
  rm -rf "$linux_dir" "$windows_dir" && mkdir -p "$log" "$linux_dir/out" "$windows_dir/out" || return 1
  cp -a "$wcli_root/in" "$linux_dir/" && cp -a "$wcli_root/in" "$windows_dir/" || return 1

  local linux_status=0 windows_status=0
  (cd "$linux_dir" && timeout 120 "$wcli_linux" "$@" </dev/null >"$log/linux.out" 2>"$log/linux.err") || linux_status=$?
  (cd "$windows_dir" && wcli_run_windows "$@" </dev/null >"$log/windows.raw.out" 2>"$log/windows.raw.err") \
    || windows_status=$?
  tr -d '\r' <"$log/windows.raw.out" >"$log/windows.out"
  tr -d '\r' <"$log/windows.raw.err" >"$log/windows.err"

  local why=()
  ((linux_status == status)) || why+=("Linux exit $linux_status, expected $status")
  ((windows_status == linux_status)) || why+=("exit $windows_status, Linux $linux_status")
  if [[ -z $message ]]; then
    [[ -s $log/linux.err ]] && why+=("Linux printed: $(head -c 200 "$log/linux.err")")
  elif ! grep -qF -- "$message" "$log/linux.err"; then
    why+=("Linux did not print « $message »: $(head -c 200 "$log/linux.err")")
  fi
  cmp -s "$log/linux.out" "$log/windows.out" || why+=("standard output differs: $(head -c 200 "$log/windows.out")")
  local system_texts=
  if ((system_reason)); then
    cmp -s <(wcli_french_part "$log/linux.err") <(wcli_french_part "$log/windows.err") \
      || why+=("French message differs: $(head -c 300 "$log/windows.err")")
    system_texts=" (system text: Linux « $(wcli_system_part "$log/linux.err") », Windows « $(wcli_system_part "$log/windows.err") »)"
  else
    cmp -s "$log/linux.err" "$log/windows.err" \
      || why+=("standard error differs: « $(head -c 300 "$log/windows.err") », Linux « $(head -c 300 "$log/linux.err") »")
  fi
  if [[ $writes != - ]]; then
    [[ -s $linux_dir/$writes ]] || why+=("Linux wrote no $writes")
    [[ -s $windows_dir/$writes ]] || why+=("no $writes written")
  else
    local left
    left=$(cd "$wcli_root" && find linux/out windows/out -mindepth 1 | tr '\n' ' ')
    [[ -z $left ]] || why+=("a refused command left $left")
  fi
  local differing
  differing=$(diff -rq "$linux_dir" "$windows_dir" 2>&1)
  [[ -z $differing ]] || why+=("files differ: $(echo "$differing" | head -3 | tr '\n' ';')")

  if ((${#why[@]} == 0)); then
    wcli_say "$name: ok$system_texts"
  else
    wcli_failed=1
    local IFS=';'
    wcli_say "$name: FAILED: ${why[*]}"
  fi
}

windows_test_cli() {
  wcli_linux=${linux_build:-$windows_root/build}/cli/orvandel-cli
  wcli_windows=$windows_build/cli/orvandel-cli.exe
  wcli_failed=0
  local missing
  for missing in "$wcli_linux" "$wcli_windows"; do
    if [[ ! -x $missing && ! -f $missing ]]; then
      wcli_say "programs: FAILED: $missing is missing"
      return 1
    fi
  done
  wcli_root=$(mktemp -d "${wine_scratch:-/tmp}/cli.XXXXXX") || return 1
  local made
  if ! made=$(wcli_make_inputs 2>&1); then
    wcli_say "inputs: FAILED: $made"
    rm -rf "$wcli_root"
    return 1
  fi

  # encode: the accented configuration for each version the writer tells
  # apart, then each way it refuses to write.
  local version name
  for version in "${wcli_versions[@]}"; do
    name=$(wcli_version_name "$version")
    # shellcheck disable=SC2086 # the version's words
    wcli_case "encode accented, $version" 0 "out/$name.bin" "" encode in/accented.xml "out/$name.bin" --app-version $version
  done
  wcli_case "encode Latin-1 file, 5.3.0" 0 out/latin1.bin "" encode in/latin1.xml out/latin1.bin --app-version 5.3.0
  wcli_case "encode accented file name" 0 out/sortie-é.bin "" encode in/entrée.xml out/sortie-é.bin --app-version 6.3.0 --kernel 84 --wifi
  wcli_case "encode zero key byte, format 2" 0 out/zero-key.bin "" encode in/zero-key.xml out/zero-key.bin --app-version 6.3.0 --kernel 84 --wifi
  wcli_case "encode zero key byte, format 1" 1 - "contient l'octet 00" encode in/zero-key.xml out/zero-key.bin --app-version 6.2.9 --kernel 84 --wifi
  wcli_case "encode too large for the scanner" 1 - "octets et la douchette en accepte 1024 au plus" encode in/too-long.xml out/x.bin --app-version 6.3.0 --kernel 84 --wifi
  wcli_case "encode major not a number" 1 - "le numéro majeur" encode in/accented.xml out/x.bin --app-version x.3.0
  wcli_case "encode minor missing" 1 - "numéro mineur absent" encode in/accented.xml out/x.bin --app-version 6
  wcli_case "encode kernel not a number" 1 - "le code noyau de la douchette" encode in/accented.xml out/x.bin --app-version 6.2.9
  wcli_case "encode missing input" 2 - "le fichier n'existe pas" encode in/absent-é.xml out/x.bin --app-version 6.3.0
  wcli_case "encode not well-formed XML" 2 - "DOCTYPE" encode in/doctype.xml out/x.bin --app-version 6.3.0
  wcli_case "encode onto a read-only file" 1 - "le fichier est en lecture seule" encode in/accented.xml in/read-only.xml --app-version 6.3.0 --kernel 84
  wcli_case --system-reason "encode into a folder nobody may write (/proc)" 1 - "Impossible d'enregistrer « /proc/orvandel-test.bin » : " \
    encode in/accented.xml /proc/orvandel-test.bin --app-version 6.3.0 --kernel 84
  wcli_case --system-reason "encode into a missing folder" 1 - "Impossible d'enregistrer « out/absent/x.bin » : " \
    encode in/accented.xml out/absent/x.bin --app-version 6.3.0 --kernel 84
  wcli_case "encode without --app-version" 2 - "--app-version manquant" encode in/accented.xml out/x.bin

  # decode: each version's image back to a configuration, then every
  # refusal of the reader.
  for version in "${wcli_versions[@]}"; do
    name=$(wcli_version_name "$version")
    wcli_case "decode accented image of $version" 0 "out/$name.xml" "" decode "in/$name.bin" "out/$name.xml" --app-version "${version%% *}"
  done
  wcli_case "decode to an accented file name" 0 out/entrée.xml "" decode in/v6.3-wifi.bin out/entrée.xml --app-version 6.3.0
  wcli_case "decode record cut, trailer right" 0 out/cut.xml "" decode in/cut-sealed.bin out/cut.xml --app-version 6.3.0
  wcli_case "decode tag 8 from 5.2" 0 out/tag8.xml "" decode in/tag8.bin out/tag8.xml --app-version 5.2.9d_x
  wcli_case "decode tag 8, version undecidable" 1 - "version" decode in/tag8.bin out/tag8.xml --app-version v5
  wcli_case "decode MD5 wrong" 1 - "MD5 incorrect" decode in/md5-wrong.bin out/x.xml --app-version 6.3.0
  wcli_case "decode truncated" 1 - "MD5 incorrect" decode in/truncated.bin out/x.xml --app-version 6.3.0
  wcli_case "decode bad version" 1 - "Version de config non supportée" decode in/version-3.bin out/x.xml --app-version 6.3.0
  wcli_case "decode too large" 2 - "le fichier est trop gros (plus de 1057 octets)" decode in/too-large.bin out/x.xml --app-version 6.3.0
  wcli_case "decode empty image" 2 - "Erreur lors de la récupération de la config" decode in/empty.bin out/x.xml --app-version 6.3.0
  wcli_case "decode missing input" 2 - "le fichier n'existe pas" decode in/absent.bin out/x.xml --app-version 6.3.0
  wcli_case "decode onto a read-only file" 1 - "le fichier est en lecture seule" decode in/v6.3-wifi.bin in/read-only.xml --app-version 6.3.0
  wcli_case --system-reason "decode into a folder nobody may write (/proc)" 1 - "Impossible d'enregistrer « /proc/orvandel-test.xml » : " \
    decode in/v6.3-wifi.bin /proc/orvandel-test.xml --app-version 6.3.0

  # check: the field validation of a file.
  wcli_case "check accented" 0 - "" check in/accented.xml
  wcli_case "check Latin-1 file" 0 - "" check in/latin1.xml
  wcli_case "check server address refused" 1 - "L'IP du serveur est incorrecte" check in/bad-ip.xml
  wcli_case "check text that is no number" 1 - "n'est pas une valeur entière correcte" check in/not-a-number.xml
  wcli_case "check missing file" 2 - "le fichier n'existe pas" check in/absent-é.xml
  wcli_case "check not well-formed XML" 2 - "DOCTYPE" check in/doctype.xml

  wcli_locked_file || wcli_failed=1
  rm -rf "$wcli_root"
  return "$wcli_failed"
}

# Windows only: a file another program holds open without sharing (a
# spreadsheet, an editor) cannot be replaced; the command says so in French
# and the file keeps its bytes.
wcli_locked_file() {
  local dir=$wcli_root/locked locker=$wcli_root/file_locker.exe
  mkdir -p "$dir"
  if ! x86_64-w64-mingw32-gcc-posix -municode -O1 -o "$locker" "$windows_root/scripts/windows/file_locker.c" 2>"$dir/cc.err"; then
    wcli_say "encode onto a locked file: FAILED: the locker did not build: $(cat "$dir/cc.err")"
    return 1
  fi
  printf 'gardé\n' >"$dir/held.bin"
  cp "$wcli_root/in/accented.xml" "$dir/in.xml"
  local fifo=$dir/stdin
  mkfifo "$fifo"
  (cd "$dir" && wine "$locker" held.bin <"$fifo" >"$dir/locker.out" 2>&1) &
  local holder=$!
  exec {keep}>"$fifo"
  local tries=0
  until grep -q locked "$dir/locker.out" 2>/dev/null; do
    if ((++tries > 300)); then
      exec {keep}>&-
      wcli_say "encode onto a locked file: FAILED: the locker did not hold the file: $(cat "$dir/locker.out")"
      return 1
    fi
    sleep 0.1
  done
  local status=0
  (cd "$dir" && wine "$wcli_windows" encode in.xml held.bin --app-version 6.3.0 --kernel 84 >"$dir/out" 2>"$dir/err") || status=$?
  exec {keep}>&-
  wait $holder 2>/dev/null || true
  local err
  err=$(tr -d '\r' <"$dir/err")
  if [[ $status -eq 1 && $err == *"Impossible d'enregistrer « held.bin » : "* && $(cat "$dir/held.bin") == gardé ]]; then
    wcli_say "encode onto a locked file: ok (${err#*» : })"
    return 0
  fi
  wcli_say "encode onto a locked file: FAILED: status $status, error output: $err, file now: $(head -c 40 "$dir/held.bin" | od -c | head -2)"
  return 1
}
