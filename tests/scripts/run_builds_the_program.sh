#!/usr/bin/env bash
# `scripts/qorin run` builds the program and what it loads at run time, not
# every test and benchmark: the script's build command, run against a cmake
# that only notes what it is asked (and leaves a program that notes how it
# was started), and the build tree's own graph of the target it builds.
# Arguments: the source folder, the build folder, then the files the program
# loads at run time (the controls' shared library and plugins).
set -euo pipefail
source_dir="$1"
binary_dir="$2"
shift 2
loaded=("$@")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Every package counts as installed: the test touches no package manager.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
printf 'install ok installed'
STUB
# Notes each call; a build leaves a program in the build folder that notes
# its arguments.
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
echo "cmake $*" >>"$STUB_LOG"
if [ "${1:-}" = --build ]; then
  mkdir -p "$2/app"
  printf '#!/usr/bin/env bash\necho "qorin01 $*" >>"$STUB_LOG"\n' >"$2/app/qorin01"
  chmod +x "$2/app/qorin01"
fi
STUB
chmod +x "$work/bin/dpkg-query" "$work/bin/cmake"

# The script with `args`, in a build folder of its own; what it built.
run_script() {
  local name="$1"
  shift
  export STUB_LOG="$work/$name.log"
  : >"$STUB_LOG"
  env PATH="$work/bin:$PATH" BUILD_DIR="$work/$name" "$@" >/dev/null 2>&1 || fail "$name: the script failed"
  grep '^cmake --build' "$STUB_LOG" || true
}

built="$(run_script run "$source_dir/scripts/qorin" run --druhy)"
[[ "$built" == *" --target qorin01" ]] || fail "run builds: $built"
grep -qx 'qorin01 --druhy' "$work/run.log" || fail "run did not start the program with its arguments"

built="$(BUILD_TARGETS="qorin01 screens" run_script chosen "$source_dir/scripts/qorin" run)"
[[ "$built" == *" --target qorin01 screens" ]] || fail "run with BUILD_TARGETS builds: $built"

built="$(run_script all "$source_dir/scripts/qorin" build)"
[[ -n "$built" && "$built" != *"--target"* ]] || fail "build builds: $built"

# The target builds what the program loads, and no test or benchmark.
if [ -f "$binary_dir/build.ninja" ] && command -v ninja >/dev/null 2>&1; then
  inputs="$(ninja -C "$binary_dir" -t inputs qorin01)"
  for file in "${loaded[@]}"; do
    grep -qx "${file#"$binary_dir"/}" <<<"$inputs" || fail "qorin01 does not bring ${file#"$binary_dir"/}"
  done
  if grep -E '^(tests|bench)/' <<<"$inputs" >/dev/null; then
    fail "qorin01 builds tests or benchmarks: $(grep -E '^(tests|bench)/' <<<"$inputs" | head -3 | tr '\n' ' ')"
  fi
else
  echo "no Ninja build: the target's graph is not looked at"
fi

[ "$failures" -eq 0 ]
