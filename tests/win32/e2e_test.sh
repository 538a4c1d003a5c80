#!/usr/bin/env bash
# The real Windows program under Wine, driven as a user would: keys typed
# into its window (xdotool), paths pasted from the clipboard, message boxes
# read and closed by their OK button, the window closed by its close request.
# A stand-in interpreter (e2e_standin.exe as python.exe, or one named by a
# stand-in where.exe beside the program) records every call and answers from
# control files.
#   e2e_test.sh QUILLMARCH_EXE STANDIN_EXE DRIVER_EXE PREFIX_FOLDER
# QUILLMARCH_EXE has tcl/ and tk/ beside it. The Wine prefix is
# PREFIX_FOLDER/wine-e2e-<display>, this test's own, on a private Xvfb; its server is stopped
# after every scene, which also ends the file manager a build opened.
set -uo pipefail
program=${1:?usage: e2e_test.sh QUILLMARCH_EXE STANDIN_EXE DRIVER_EXE PREFIX_FOLDER}
standin=${2:?} driver=${3:?} prefix_folder=${4:?}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# A display of its own: a window of another test must not take the keyboard
# focus while this one types.
if [[ -z "${QUILLMARCH_E2E_OWN_DISPLAY:-}" ]]; then
  exec env -u DISPLAY QUILLMARCH_E2E_OWN_DISPLAY=1 bash "$here/../../scripts/with_display.sh" bash "$0" "$@"
fi
for tool in xdotool; do
  command -v "$tool" >/dev/null || { echo "e2e_test: $tool not found"; exit 1; }
done
# Arguments and file names cross into Wine as UTF-8.
export LC_ALL=C.UTF-8
display=${DISPLAY#:}
export WINEPREFIX="$prefix_folder/wine-e2e-${display//[^0-9A-Za-z.]/_}"
# shellcheck source=../../scripts/wine_env.sh
source "$here/../../scripts/wine_env.sh" "" || exit 1

title='Quillmarch (v4.3)'
# Typed paths are ASCII (see paste_text), so the folder above them is too.
root=$(mktemp -d "/tmp/qm e2e.XXXXXX")
failures=0
program_pid=

teardown() {
  "$WINESERVER" -k 2>/dev/null
  [[ -n "$program_pid" ]] && wait "$program_pid" 2>/dev/null
  rm -rf "$root"
}
trap teardown EXIT

fail() {
  echo "e2e_test: FAIL [$scene] $*"
  failures=$((failures + 1))
}

# The Windows form of a host path: drive Z: is the host's root.
win() {
  local path=$1
  echo "Z:${path//\//\\}"
}

run_driver() { "$WINELOADER" "$driver" "$@" </dev/null 2>/dev/null; }

wait_for_file() {
  local file=$1 tenths=${2:-200}
  for ((i = 0; i < tenths; i++)); do
    [[ -e "$file" ]] && return 0
    sleep 0.1
  done
  return 1
}

# A copy of the program folder as it ships: the program, tcl/ and tk/.
make_distribution() {
  local dist=$1
  mkdir -p "$dist"
  cp "$program" "$dist/quillmarch.exe"
  cp -a "$(dirname "$program")/tcl" "$(dirname "$program")/tk" "$dist/"
}

# A stand-in at PATH whose records and answers are in the folder CONTROL.
place_standin() {
  local path=$1 control=$2
  mkdir -p "$(dirname "$path")" "$control"
  cp "$standin" "$path"
  win "$control" > "$(dirname "$path")/control_folder.txt"
}

# Starts the program in FOLDER (its working folder), extra variables after it,
# and waits for its window; the program's streams go to files, so nothing
# that it starts holds a stream of this test.
start_program() {
  local dist=$1 folder=$2
  shift 2
  # Wine's own services first, with nothing of this test attached.
  "$WINELOADER" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1
  (cd "$folder" && exec env "$@" "$WINELOADER" "$dist/quillmarch.exe" </dev/null >>"$root/program.out" 2>&1) &
  program_pid=$!
  run_driver wait "$title" 60 || { fail "no window"; return 1; }
  window=$(xdotool search --onlyvisible --name '^Quillmarch \(v4\.3\)$' | head -1)
  [[ -n "$window" ]] || { fail "window not found on the X display"; return 1; }
  xdotool windowraise "$window" windowfocus --sync "$window"
  sleep 0.3
}

# Tab traversal from the window: the script entry comes first, the start
# button six stops after it.
to_script_entry() { xdotool key Tab; }
press_start_from_entry() {
  xdotool key --delay 30 Tab Tab Tab Tab Tab Tab
  xdotool key space
}
type_text() { xdotool type --delay 15 -- "$1"; }
# Non-ASCII letters do not survive xdotool's typing under Wine; they come
# from the clipboard, as a user's paste would bring them.
paste_text() {
  run_driver clipboard "$1" || fail "clipboard not set"
  xdotool key ctrl+v
}

# Waits for the program to end; leaves its exit code, or "running", in exit_code.
wait_for_program() {
  local seconds=$1
  exit_code=running
  for ((i = 0; i < seconds * 10; i++)); do
    if ! kill -0 "$program_pid" 2>/dev/null; then
      wait "$program_pid"
      exit_code=$?
      program_pid=
      return
    fi
    sleep 0.1
  done
}

end_scene() {
  if [[ -n "$program_pid" ]]; then
    run_driver close "$title"
    wait_for_program 30
    [[ "$exit_code" == 0 ]] || fail "exit code at the end: $exit_code"
  fi
  "$WINESERVER" -k 2>/dev/null
  "$WINESERVER" -w 2>/dev/null
  program_pid=
}

# The C runtime's quoting of one item; the items here hold no double quote
# and end with no backslash.
quote() {
  if [[ -z "$1" || "$1" == *[[:blank:]]* ]]; then echo "\"$1\""; else echo "$1"; fi
}
join_command_line() {
  local line="" item
  for item in "$@"; do line+="${line:+ }$(quote "$item")"; done
  echo "$line"
}

# The texts of a call record, one a line.
record_lines() { tr '\0' '\n' < "$1"; }

# CALL holds the raw command line, the module path and argv; checks them
# against the items given.
expect_call() {
  local call=$1 module=$2
  shift 2
  local -a got expected=("$@")
  mapfile -t got < <(record_lines "$call")
  [[ "${got[0]-}" == "$(join_command_line "${expected[@]}")" ]] ||
    fail "command line of ${call##*/}:"$'\n'"  got      ${got[0]-}"$'\n'"  expected $(join_command_line "${expected[@]}")"
  [[ "$(run_driver long "${got[1]-}" | tr -d '\r')" == "$module" ]] || fail "${call##*/} ran as ${got[1]-}, not $module"
  local -a argv=("${got[@]:2}")
  if [[ "${argv[*]}" != "${expected[*]}" || ${#argv[@]} != ${#expected[@]} ]]; then
    fail "argv of ${call##*/}:"$'\n'"$(printf '  got      [%s]\n' "${argv[@]}")"$'\n'"$(printf '  expected [%s]\n' "${expected[@]}")"
  fi
}

compile_items() {
  local python=$1 folder=$2 script=$3
  echo "$python"; echo -m; echo nuitka; echo --standalone; echo --plugin-enable=tk-inter
  echo --assume-yes-for-downloads; echo --remove-output; echo --lto=no
  echo "--output-dir=$folder\\build_out"; echo --windows-console-mode=disable; echo "$script"
}

# ---------------------------------------------------------------------------
scene="empty path"
# Blanks and Korean letters in the program's own folder.
dist="$root/프로그램 폴더"
control="$root/control"
make_distribution "$dist"
place_standin "$dist/python.exe" "$control"
mkdir -p "$root/work"
start_program "$dist" "$root/work" && {
  to_script_entry
  press_start_from_entry
  box=$(run_driver box "주의" 20 | tr -d '\r')
  [[ "$box" == "파이썬 파일을 선택해 주세요."$'\n'"OK" ]] || fail "warning box: [$box]"
  sleep 1
  [[ ! -e "$control/compile.0.call" ]] || fail "a compile ran"
  # No interpreter on the search path: the one beside the program, asked once for its version.
  wait_for_file "$control/version.0.done" || fail "no version query"
  python=$(mapfile -t r < <(record_lines "$control/version.0.call"); echo "${r[2]-}")
  [[ "$python" == *'\python.exe' ]] || fail "interpreter $python"
  expect_call "$control/version.0.call" "$(win "$dist")\\python.exe" "$python" -m nuitka --version
  [[ -s "$root/work/error_log.txt" ]] && fail "error log: $(cat "$root/work/error_log.txt")"
  [[ -f "$root/work/output_log.txt" ]] || fail "no output_log.txt in the working folder"
}
end_scene

# ---------------------------------------------------------------------------
scene="failing job"
rm -rf "$control"; mkdir -p "$control"
folder="$root/work/a b [x] \$y {z} ; q'1"
mkdir -p "$folder"; echo 'print(1)' > "$folder/app.py"
script="$(win "$folder")\\app.py"
printf 'No module named nuitka\r\n' > "$control/compile.out"
echo 3 > "$control/compile.exit"
touch "$control/compile.make_output_dir"
start_program "$dist" "$root/work" && {
  to_script_entry
  type_text "$script"
  press_start_from_entry
  wait_for_file "$control/compile.0.done" || fail "no compile call"
  run_driver absent "성공" 3 || fail "a success box for exit code 3"
  run_driver windows | grep -q '^build_out'$'\t' && fail "build_out opened for exit code 3"
  mapfile -t items < <(compile_items "$python" "$(win "$folder")" "$script")
  expect_call "$control/compile.0.call" "$(win "$dist")\\python.exe" "${items[@]}"
  # The button is back: the same key press starts the next job.
  xdotool key space
  wait_for_file "$control/compile.1.done" || fail "the start button did not come back"
}
end_scene

# ---------------------------------------------------------------------------
scene="successful job"
rm -rf "$control"; mkdir -p "$control"
folder="$root/work/a b [x] \$y {z} ; q'2"
mkdir -p "$folder"; echo 'print(1)' > "$folder/app.py"
script="$(win "$folder")\\app.py"
printf 'Nuitka: starting\r\n  \r\nNuitka: done\n' > "$control/compile.out"
touch "$control/compile.make_output_dir"
start_program "$dist" "$root/work" Qm_Mixed_Case="kept as it is" && {
  to_script_entry
  type_text "$script"
  press_start_from_entry
  box=$(run_driver box "성공" 30 | tr -d '\r')
  # The file manager was asked before the box showed.
  windows=$(run_driver windows | tr -d '\r')
  [[ "$box" == "EXE 변환 성공!"$'\n'"OK" ]] || fail "success box: [$box]"
  grep -qi '^build_out'$'\t''.*\\explorer\.exe$' <<<"$windows" || fail "build_out not opened: $windows"
  mapfile -t items < <(compile_items "$python" "$(win "$folder")" "$script")
  expect_call "$control/compile.0.call" "$(win "$dist")\\python.exe" "${items[@]}"
  [[ "$(cat "$control/compile.0.cwd")" == "$(win "$folder")" ]] || fail "cwd $(cat "$control/compile.0.cwd")"
  [[ -d "$folder/nuitka_temp" ]] || fail "no nuitka_temp"
  # NUL-separated: a value may hold line breaks (an exported shell function, say).
  mapfile -d '' -t env < "$control/compile.0.env"
  temp="$(win "$folder")\\nuitka_temp"
  for name in TEMP TMP; do
    matches=$(printf '%s\n' "${env[@]}" | grep -ic "^$name=")
    [[ "$matches" == 1 ]] || fail "$matches variables named $name"
    printf '%s\n' "${env[@]}" | grep -qxF "$name=$temp" || fail "$name is not $temp"
  done
  printf '%s\n' "${env[@]}" | grep -qxF "QM_MIXED_CASE=kept as it is" || fail "Qm_Mixed_Case not passed upper-cased"
  tcl=$(printf '%s\n' "${env[@]}" | sed -n 's/^TCL_LIBRARY=//p')
  [[ "$(run_driver long "$tcl" | tr -d '\r')" == "$(win "$dist")\\tcl" ]] || fail "TCL_LIBRARY is [$tcl]"
  # Wine itself sets these four again, in its own spelling, in every process it starts.
  lower=$(for entry in "${env[@]}"; do printf '%s\n' "${entry%%=*}"; done | grep -v '^$' | grep '[a-z]' |
    grep -vxE 'ProgramFiles|CommonProgramFiles|SystemDrive|SystemRoot' || true)
  [[ -z "$lower" ]] || fail "names not upper-cased: $lower"
}
end_scene

# ---------------------------------------------------------------------------
# Under a Korean locale (ANSI code page 949), so that where's answer can name
# a folder with Korean letters.
scene="closing while the compiler runs"
rm -rf "$control"; mkdir -p "$control"
# The interpreter that a stand-in where.exe beside the program names first.
python_folder="$root/파이썬 폴더 1"
place_standin "$python_folder/python.exe" "$control"
where_control="$root/where"
place_standin "$dist/where.exe" "$where_control"
printf '%s\r\n%s\r\n' "$(win "$python_folder")\\python.exe" 'C:\elsewhere\python.exe' > "$where_control/where.out"
folder="$root/work/한글 폴더 [\$x]"
mkdir -p "$folder"; echo 'print(1)' > "$folder/앱 이름.py"
script="$(win "$folder")\\앱 이름.py"
touch "$control/compile.hold"
start_program "$dist" "$root/work" LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8 && {
  to_script_entry
  paste_text "$script"
  press_start_from_entry
  wait_for_file "$control/compile.0.call" || fail "no compile call"
  python="$(win "$python_folder")\\python.exe"
  mapfile -t items < <(compile_items "$python" "$(win "$folder")" "$script")
  expect_call "$control/compile.0.call" "$python" "${items[@]}"
  mapfile -t where_call < <(record_lines "$where_control/where.call")
  [[ "${where_call[0]-}" == "where python" && "${where_call[2]-}" == python && ${#where_call[@]} == 3 ]] ||
    fail "where ran as: ${where_call[*]}"
  expect_call "$control/version.0.call" "$python" "$python" -m nuitka --version
  run_driver close "$title" || fail "window not closed"
  wait_for_program 30
  [[ "$exit_code" == 0 ]] || fail "exit code after closing: $exit_code"
  # The compiler was left running: it ends only now, when it is let go.
  [[ ! -e "$control/compile.0.done" ]] || fail "the compiler ended with the program"
  touch "$control/compile.release"
  wait_for_file "$control/compile.0.done" 100 || fail "the compiler did not outlive the program"
}
end_scene
rm -f "$dist/where.exe"

if ((failures)); then
  echo "e2e_test: $failures failure(s); program output:"
  cat "$root/program.out" 2>/dev/null
  exit 1
fi
echo "e2e_test: all scenes passed"
