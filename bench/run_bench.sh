#!/usr/bin/env bash
# Runs the benchmarks of one build and prints the table: each figure of the
# program beside its bare-Tk bound, measured in the same run, as a ratio.
# Nothing here fails on a time: the exit status is not 0 only when a bench
# program fails or prints nothing usable. Needs an X display (see
# scripts/with_display.sh); scripts/bench.sh builds and runs this.
#   run_bench.sh [--smoke] [--build-dir DIR] [--bare-host PROGRAM] [--runner WORDS] [--label TEXT]
#                [--small LINES] [--large LINES] [--jobs N] [--job-lines LINES]
# --smoke      tiny sizes, a few seconds: proves the benches run, measures nothing
# --build-dir  the build that holds quillmarch and bench/ (default: build-bench)
# --bare-host  the Tk shell that runs bench/bare/*.tcl (default: wish8.6; a
#              build for a system without wish uses its own bench/bare_tk)
# --runner     words put before each program of the build and the bare host
#              started from here (for a build that runs under an emulator)
# --label      the build's name in the table's title
# --small, --large  the line counts of the 20 000- and 200 000-line jobs
# --jobs, --job-lines  the jobs in a row of 4c (50) and their line count (2 000)
# A Windows build (quillmarch.exe) runs under Wine: the paths it is handed are
# Wine's (Z: is the root of this system) and its programs start each other
# directly, without the runner.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="$repo/build-bench"
bare_host="wish8.6"
runner=()
label="Linux build"
smoke=0
small_lines="" large_lines="" jobs_in_row="" lines_per_job=""
while (($#)); do
  case "$1" in
    --smoke) smoke=1; shift ;;
    --build-dir) build="$(realpath "$2")"; shift 2 ;;
    --bare-host) bare_host="$2"; shift 2 ;;
    --runner) read -r -a runner <<<"$2"; shift 2 ;;
    --label) label="$2"; shift 2 ;;
    --small) small_lines="$2"; shift 2 ;;
    --large) large_lines="$2"; shift 2 ;;
    --jobs) jobs_in_row="$2"; shift 2 ;;
    --job-lines) lines_per_job="$2"; shift 2 ;;
    *) echo "run_bench: unknown argument $1" >&2; exit 2 ;;
  esac
done

if ((smoke)); then
  startup_runs=1 small=500 large=2000 small_rounds=1 job_lines=200 jobs=3 child_runs=1 handoffs=1000
else
  startup_runs=11 small=20000 large=200000 small_rounds=3 job_lines=2000 jobs=50 child_runs=11 handoffs=50000
fi
small=${small_lines:-$small} large=${large_lines:-$large}
jobs=${jobs_in_row:-$jobs} job_lines=${lines_per_job:-$job_lines}
key_interval_ms=25
title="Quillmarch (v4.3)"

exe=""
[[ -f "$build/quillmarch.exe" && ! -f "$build/quillmarch" ]] && exe=.exe
program="$build/quillmarch$exe"
bench="$build/bench"
for f in "$program" "$bench/quillmarch_bench$exe" "$bench/process_bench$exe" "$bench/key_sender$exe"; do
  [[ -x "$f" ]] || { echo "run_bench: $f is missing; build the bench first" >&2; exit 1; }
done
command -v "$bare_host" >/dev/null || { echo "run_bench: no Tk shell $bare_host" >&2; exit 1; }
# shellcheck source=/dev/null
source "$bench/bench_paths.sh"  # standin: the tests' stand-in program
standin_program="$standin"
# path FILE: the file as the build's programs name it.
if [[ -n "$exe" ]]; then
  path() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
  bare_runner=("${runner[@]}")
  python_name=python.exe
else
  path() { echo "$1"; }
  bare_runner=()
  python_name=python3
fi
# The bare host's name in the notes below the table.
bare_name=$(basename "$bare_host" "$exe")
bare_named=$bare_name
[[ "$bare_name" == wish* ]] && bare_name=wish bare_named="bare wish"

work="$(mktemp -d "${TMPDIR:-/tmp}/quillmarch-bench-XXXXXX")"
# Every bench run's own lines are kept for a look after the table.
kept="$bench/last_run"
keep() {
  rm -rf "$kept"
  mkdir -p "$kept"
  cp "$work"/*.out "$work"/*.err "$kept"/ 2>/dev/null || true
  rm -rf "$work"
}
trap keep EXIT

# run NAME COMMAND...: keeps the "name value" lines of one bench run.
run() {
  local name=$1
  shift
  echo "  $name" >&2
  if ! "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "run_bench: $name failed: $*" >&2
    tail -n 20 "$work/$name.err" >&2
    exit 1
  fi
  # Windows programs end their lines with CR LF.
  [[ -z "$exe" ]] || sed -i 's/\r$//' "$work/$name.out"
}
# get NAME KEY: one value of a run.
get() {
  local value
  value=$(awk -v k="$2" '$1 == k { print $2; found = 1 } END { exit !found }' "$work/$1.out") || {
    echo "run_bench: $1 printed no $2" >&2
    exit 1
  }
  echo "$value"
}
# Of several rounds the best is the one least disturbed by the rest of the machine.
highest() { printf '%s\n' "$@" | sort -g | tail -n 1; }
lowest() { printf '%s\n' "$@" | sort -g | head -n 1; }
calc() { awk "BEGIN { print ($1) }"; }

qm() { "${runner[@]}" "$bench/quillmarch_bench$exe" "$@"; }
bare() { "${bare_runner[@]}" "$bare_host" "$(path "$here/bare/$1")" "${@:2}"; }

# How busy the whole machine is during the run: other work slows both sides unevenly.
cpu_ticks() { awk '/^cpu / { busy = $2 + $3 + $4 + $7 + $8 + $9; print busy, busy + $5 + $6 }' /proc/stat 2>/dev/null || echo "0 0"; }
read -r busy_start total_start < <(cpu_ticks)

echo "Measuring ($label$( ((smoke)) && echo ", smoke sizes")):" >&2
run out_small qm output --lines "$small" --path "$(path "$work/lines_small.txt")"
run out_large qm output --lines "$large" --path "$(path "$work/lines_large.txt")"
run out_jobs qm output --lines "$job_lines" --path "$(path "$work/lines_jobs.txt")"

# 1 and 4a: exec until the window is mapped, and resident memory, as processes.
# A Windows build's process_bench starts Windows programs itself.
inner_runner=("${runner[@]}")
[[ -z "$exe" ]] || inner_runner=()
bare_host_path=$bare_host
[[ -z "$exe" ]] || bare_host_path=$(path "$bare_host")
run startup "${runner[@]}" "$bench/process_bench$exe" --runs "$startup_runs" --title "$title" \
  --program quillmarch "${inner_runner[@]}" "$(path "$program")" \
  --program bare "$bare_host_path" "$(path "$here/bare/startup.tcl")" \
  --program widgets "$bare_host_path" "$(path "$here/bare/window.tcl")"

# 2: rounds of the program and the bare loop in turn, so both see the same machine.
log_top=""
# The bare loop twice: redrawn once when it ends, and at most once per 16 ms
# (as often as a screen is seen).
rate_qm_small=() rate_bare_small=() rate_frame_small=() cpu_qm_small=() cpu_bare_small=()
for ((round = 1; round <= small_rounds; round++)); do
  run "log_small_$round" qm log --lines "$small"
  log_top=$(get "log_small_$round" log_top)
  run "loop_small_$round" bare log_pane.tcl loop "$(path "$work/lines_small.txt")" -top "$log_top"
  run "frame_small_$round" bare log_pane.tcl loop "$(path "$work/lines_small.txt")" -top "$log_top" -redisplay frame
  rate_qm_small+=("$(get "log_small_$round" lines_per_s)")
  rate_bare_small+=("$(get "loop_small_$round" lines_per_s)")
  rate_frame_small+=("$(get "frame_small_$round" lines_per_s)")
  cpu_qm_small+=("$(get "log_small_$round" ui_cpu_us_per_line)")
  cpu_bare_small+=("$(get "loop_small_$round" cpu_us_per_line)")
done
run line_small bare log_pane.tcl loop "$(path "$work/lines_small.txt")" -top "$log_top" -redisplay line
run log_large qm log --lines "$large"
run loop_large bare log_pane.tcl loop "$(path "$work/lines_large.txt")" -top "$log_top"
run frame_large bare log_pane.tcl loop "$(path "$work/lines_large.txt")" -top "$log_top" -redisplay frame

# 3: the large job again, with the timer and key probes; the bare bound reads
# the same stand-in compiler's output as it runs.
run resp qm responsiveness --lines "$large" --key-sender "$(path "$bench/key_sender$exe")" --key-interval-ms "$key_interval_ms"
standin="$work/standin"
mkdir -p "$standin/bin"
cp "$standin_program" "$standin/bin/$python_name"
ln -s "$work/lines_large.txt" "$standin/compile.out"
echo 1 >"$standin/compile.exit"
echo 'print(1)' >"$standin/app.py"
run stream env QUILLMARCH_STANDIN_DIR="$(path "$standin")" "${bare_runner[@]}" "$bare_host" "$(path "$here/bare/log_pane.tcl")" stream \
  "$(path "$bench/key_sender$exe")" "$log_top" "$key_interval_ms" "$(path "$standin/bin/$python_name")" -m nuitka --standalone "$(path "$standin/app.py")"

# 4b and 4c: the pane holding the large job's text; jobs in a row.
run bare_large_text bare log_pane.tcl jobs "$(path "$work/lines_large.txt")" -jobs 1 -top "$log_top"
run jobs qm jobs --lines "$job_lines" --jobs "$jobs"
run bare_jobs bare log_pane.tcl jobs "$(path "$work/lines_jobs.txt")" -jobs "$jobs" -top "$log_top"

# 5: start press to the compiler's first line, beside a shell starting the same stand-in.
run child qm child_start --runs "$child_runs"
run handoff qm handoff --count "$handoffs"

# ---- the table ----
mib() { calc "$1 / 1024"; }
rows=()
misses=()
# row FIGURE QM BARE RATIO GOAL MET [MISS_NOTE]
row() {
  rows+=("$1|$2|$3|$4|$5|$6")
  [[ "$6" == no ]] && misses+=("$7")
  return 0
}
fmt() { printf "%.${2:-1}f" "$1"; }
ratio_row() {  # FIGURE UNIT QM BARE DIGITS OP GOAL
  local r met note
  r=$(calc "$3 / $4")
  if [[ "$6" == le ]]; then met=$(awk -v r="$r" -v g="$7" 'BEGIN { print (r <= g) ? "yes" : "no" }')
  else met=$(awk -v r="$r" -v g="$7" 'BEGIN { print (r >= g) ? "yes" : "no" }'); fi
  note="$1: $(fmt "$r" 2)x against $( [[ $6 == le ]] && echo "<=" || echo ">=") $7x (missed by $(fmt "$(calc "($r - $7) < 0 ? $7 - $r : $r - $7")" 2)x)"
  row "$1 ($2)" "$(fmt "$3" "$5")" "$(fmt "$4" "$5")" "$(fmt "$r" 2)x" "$( [[ $6 == le ]] && echo "<=" || echo ">=") $7x" "$met" "$note"
}

startup_qm=$(get startup quillmarch_map_ms) startup_bare=$(get startup bare_map_ms) startup_widgets=$(get startup widgets_map_ms)
ratio_row "1 start-up, exec to window mapped, median of $startup_runs" ms "$startup_qm" "$startup_bare" 1 le 1.15

best=$( ((small_rounds > 1)) && echo ", best of $small_rounds" || true)
q=$(highest "${rate_qm_small[@]}")
ratio_row "2a log, $small lines$best, bare redrawn at its end" "lines/s" "$q" "$(highest "${rate_bare_small[@]}")" 0 ge 0.8
ratio_row "2a' log, $small lines$best, bare redrawn per 16 ms" "lines/s" "$q" "$(highest "${rate_frame_small[@]}")" 0 ge 0.8
q=$(get log_large lines_per_s)
ratio_row "2b log, $large lines, bare redrawn at its end" "lines/s" "$q" "$(get loop_large lines_per_s)" 0 ge 0.8
ratio_row "2b' log, $large lines, bare redrawn per 16 ms" "lines/s" "$q" "$(get frame_large lines_per_s)" 0 ge 0.8

for probe in timer key; do
  q=$(get resp "${probe}_late_ms_p99") b=$(get stream "${probe}_late_ms_p99")
  what=$([[ $probe == timer ]] && echo "3a 10 ms timer lateness" || echo "3b key press lateness")
  met=$(awk -v q="$q" 'BEGIN { print (q <= 50) ? "yes" : "no" }')
  row "$what, p99 during the $large-line job (ms)" "$(fmt "$q")" "$(fmt "$b")" "$(fmt "$(calc "$q / ($b > 0 ? $b : 1)")" 2)x" "<= 50 ms" "$met" \
    "$what: p99 $(fmt "$q") ms against <= 50 ms (missed by $(fmt "$(calc "$q - 50")") ms)"
done

rss_qm=$(get startup quillmarch_resident_kib) rss_bare=$(get startup bare_resident_kib) rss_widgets=$(get startup widgets_resident_kib)
met=$(awk -v q="$rss_qm" -v b="$rss_bare" 'BEGIN { print (q <= b + 5 * 1024) ? "yes" : "no" }')
row "4a resident memory after start-up (MB)" "$(fmt "$(mib "$rss_qm")")" "$(fmt "$(mib "$rss_bare")")" "$(fmt "$(calc "$rss_qm / $rss_bare")" 2)x" "<= bare + 5 MB" "$met" \
  "4a resident memory after start-up: bare + $(fmt "$(mib "$(calc "$rss_qm - $rss_bare")")") MB against bare + 5 MB (missed by $(fmt "$(mib "$(calc "$rss_qm - $rss_bare - 5 * 1024")")") MB)"

q=$(get log_large resident_kib) b=$(get bare_large_text resident_kib_last)
text_part_qm=$(calc "$q - $(get log_large resident_kib_start)") text_part_bare=$(calc "$b - $(get bare_large_text resident_kib_start)")
row "4b resident memory after the $large-line job (MB)" "$(fmt "$(mib "$q")")" "$(fmt "$(mib "$b")")" "$(fmt "$(calc "$q / $b")" 2)x" "(none)" "-"

q=$(get jobs growth_kib) b=$(get bare_jobs growth_kib) text_kib=$(get jobs log_text_kib)
met=$(awk -v q="$q" -v t="$text_kib" 'BEGIN { print (q <= t) ? "yes" : "no" }')
row "4c growth over $jobs jobs of $job_lines lines, first to last (MB)" "$(fmt "$(mib "$q")" 2)" "$(fmt "$(mib "$b")" 2)" "-" "<= log text ($(fmt "$(mib "$text_kib")" 2) MB)" "$met" \
  "4c growth over $jobs jobs: $(fmt "$(mib "$q")" 2) MB against <= $(fmt "$(mib "$text_kib")" 2) MB"

q=$(get child window_first_line_ms) b=$(get child shell_first_line_ms)
ratio_row "5 child start, press to first line, median of $child_runs" ms "$q" "$b" 2 le 1.2

cores=$(nproc)
read -r busy_end total_end < <(cpu_ticks)
machine_busy=$(calc "($total_end > $total_start) ? 100 * ($busy_end - $busy_start) / ($total_end - $total_start) : 0")
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
qm_tcl=$(get log_small_1 tcl_patchlevel) qm_tk=$(get log_small_1 tk_patchlevel)
bare_tcl=$(get loop_small_1 tcl_patchlevel) bare_tk=$(get loop_small_1 tk_patchlevel)

echo
echo "Quillmarch beside bare Tk: $label$( ((smoke)) && echo " (smoke sizes: the figures mean nothing)")"
echo "Machine: $cores cores${cpu:+ ($cpu)}; display ${DISPLAY:-none}; during the run $(fmt "$machine_busy" 0)% of all"
echo "cores were busy (the bench itself keeps one or two of them busy; more means other work disturbed it)"
echo "Tcl/Tk: $qm_tcl/$qm_tk in the program; $bare_tcl/$bare_tk in the bare host ($bare_host)"
[[ -z "$exe" ]] || echo "Run under $("${WINELOADER:-wine}" --version 2>/dev/null || echo Wine) through: ${runner[*]}"
echo
{
  echo "figure|Quillmarch|bare Tk|ratio|goal|met?"
  printf '%s\n' "${rows[@]}"
} | awk -F'|' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; w = length($i); if (w > width[i]) width[i] = w } rows = NR; cols = NF }
  END {
    for (r = 1; r <= rows; r++) {
      line = "| "
      for (i = 1; i <= cols; i++) line = line sprintf("%-" width[i] "s", cell[r, i]) " | "
      print line
      if (r == 1) {
        line = "|"
        for (i = 1; i <= cols; i++) { dash = ""; for (k = 0; k < width[i] + 2; k++) dash = dash "-"; line = line dash "|" }
        print line
      }
    }
  }'
echo
echo "Bare bounds: 1 and 4a a $bare_name script opening the window with the title alone; 2 a loop"
echo "inserting the same lines with 'see end', redrawn when it ends (2a, 2b) or at most once per"
echo "16 ms (2a', 2b'); 3 $bare_name reading the same stand-in compiler's output line by line from a"
echo "pipe; 4b that $bare_name holding the same text; 5 a shell starting the same stand-in. MB are MiB."
echo "Each run's own figures: $kept"
echo
echo "Measured beside them, to tell why:"
echo "- $bare_named with the program's widgets: start-up $(fmt "$startup_widgets") ms, $(fmt "$(mib "$rss_widgets")") MB"
echo "- bare loop redrawn after every line: $(fmt "$(get line_small lines_per_s)" 0) lines/s"
echo "- the $large-line text's own part of 4b: program +$(fmt "$(mib "$text_part_qm")") MB, bare +$(fmt "$(mib "$text_part_bare")") MB"
echo "- processor time per line of the $small-line job: program's UI thread $(fmt "$(lowest "${cpu_qm_small[@]}")" 0) µs" \
  "(whole process $(fmt "$(get log_small_1 process_cpu_us_per_line)" 0) µs), bare loop $(fmt "$(lowest "${cpu_bare_small[@]}")" 0) µs"
echo "- a window operation's round trip from a worker thread: $(fmt "$(get handoff handoff_us)") µs"
echo "- $bare_named reading the stream: $(fmt "$(get stream lines_per_s)" 0) lines/s; the program with the probes: $(fmt "$(get resp lines_per_s)" 0) lines/s"

echo
if ((${#misses[@]} == 0)); then
  echo "Every goal is met."
else
  echo "Missed:"
  for m in "${misses[@]}"; do
    echo "- $m"
    case "$m" in
      1\ *)
        echo "  Why: a $bare_named with the program's widgets maps in $(fmt "$startup_widgets") ms: of the program's"
        echo "  $(fmt "$(calc "$startup_qm - $startup_bare")") ms over the title-only window, the widgets (their fonts, found through fallbacks for"
        echo "  'Malgun Gothic' and 'Consolas') take $(fmt "$(calc "$startup_widgets - $startup_bare")") ms and the program $(fmt "$(calc "$startup_qm - $startup_widgets")") ms (the interpreter"
        echo "  search's child process before the first widget, its own start)." ;;
      2a\'*|2b\'*)
        echo "  Why: as 2a and 2b; the bare loop redrawn per 16 ms is the bound for a pane that stays in view." ;;
      2*)
        echo "  Why: the UI thread spends $(fmt "$(lowest "${cpu_qm_small[@]}")" 0) µs of processor time per line against the bare"
        if [[ -n "$exe" ]]; then
        echo "  loop's $(fmt "$(lowest "${cpu_bare_small[@]}")" 0) µs: between two lines it goes once through the event loop's"
        echo "  sources and Tcl's Windows notifier (a window-message wait), which the bare loop never does, and it waits"
        else
        echo "  loop's $(fmt "$(lowest "${cpu_bare_small[@]}")" 0) µs: between two lines it goes once through the event loop's"
        echo "  sources and Tcl's notifier thread (pipe writes, a wake-up), which the bare loop never does, and it waits"
        fi
        echo "  for the compile thread to wake ($(fmt "$(get handoff handoff_us)") µs a round trip). Redrawing costs too: the bare"
        echo "  loop redrawn per 16 ms runs at $(fmt "$(calc "$(highest "${rate_frame_small[@]}") / $(highest "${rate_bare_small[@]}")")" 2)x of its rate redrawn at its end. See bench/README.md." ;;
      4a*)
        echo "  Why: a $bare_named with the program's widgets holds $(fmt "$(mib "$rss_widgets")") MB: the widgets' fonts (the font"
        echo "  files' pages in memory count as resident) and font caches take $(fmt "$(mib "$(calc "$rss_widgets - $rss_bare")")") MB; the program's"
        echo "  own part is $(fmt "$(mib "$(calc "$rss_qm - $rss_widgets")")") MB (C++ runtime, its threads)." ;;
      5*)
        echo "  Why: before the child starts the program prepares the job (folders, environment) and hands"
        echo "  three operations to the UI thread (icon path, console option, the start line), at"
        echo "  $(fmt "$(get handoff handoff_us)") µs a round trip; the shell only starts the child." ;;
      3b*)
        echo "  Why: see bench/README.md." ;;
      4c*)
        echo "  Why: $(fmt "$(calc "$(get jobs resident_kib_job_2) - $(get jobs resident_kib_first)")" 0) KB of it come between the first job and the second (made once, kept"
        echo "  for the next jobs); from the second job to the last it grows $(fmt "$(calc "($(get jobs resident_kib_last) - $(get jobs resident_kib_job_2)) / ($jobs - 2)")") KB a job. See bench/README.md." ;;
      *) echo "  Why: see bench/README.md." ;;
    esac
  done
fi
