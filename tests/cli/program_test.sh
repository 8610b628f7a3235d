#!/usr/bin/env bash
# Runs the real `quorvyn` binary as a user would and checks exit codes and streams.
set -u
bin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {  # name expected actual
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    echo "  expected: $2"
    echo "  actual:   $3"
    fail=1
  fi
}

out=$("$bin" 2>/dev/null); check "no arguments: status" 0 $?
check "no arguments: help first line" "quorvyn — QuorvynDB CLI" "$(printf '%s\n' "$out" | head -1)"
"$bin" --version >/dev/null 2>&1; check "--version" 0 $?
err=$("$bin" frobnicate x 2>&1 >/dev/null); check "unknown command: status" 1 $?
check "unknown command: text" "error: unknown command" "$(printf '%s\n' "$err" | head -1)"
err=$("$bin" graph list 2>&1 >/dev/null); check "unavailable: status" 1 $?
check "unavailable: text" 'error: `graph` is not available in this build yet' "$err"

# An argument that is not Unicode text: nothing runs, non-zero status.
out=$("$bin" config print-default $'\xff' 2>"$work/err"); check "non-Unicode argument: status" 1 $?
check "non-Unicode argument: no output" "" "$out"
check "non-Unicode argument: text" "error: argument 3 is not valid Unicode" "$(cat "$work/err")"

# config print-default: the redacted built-in configuration.
"$bin" config print-default extra words >"$work/default.toml"; check "print-default: status" 0 $?
check "print-default: first lines" "sync = []|cache_refresh = []|redaction = []||[server]" \
  "$(head -5 "$work/default.toml" | paste -sd'|')"
check "print-default: last line" "[projections]" "$(tail -1 "$work/default.toml")"
grep -q 'plume' "$work/default.toml" && { echo "FAIL: print-default shows the password"; fail=1; }
check "print-default: redaction comment" \
  '# never printed; set it in your own config file, or use `auth init-admin`|default_admin_password = "<redacted>"' \
  "$(grep -A1 '^# never printed' "$work/default.toml" | paste -sd'|')"

# config validate: built-in defaults, a good file, a broken file, formats.
out=$("$bin" config validate); check "validate defaults: status" 0 $?
check "validate defaults: summary" "built-in defaults: valid|listen     : 127.0.0.1:8427|bridge     : disabled|probes     : 127.0.0.1:8429 (/healthz, /readyz, /metrics served)|data_dir   : ./data|auth       : password|(no advisories)" \
  "$(printf '%s\n' "$out" | paste -sd'|')"
printf '[observability]\nhost = "0.0.0.0"\nmetrics = "public"\n' >"$work/good.toml"
out=$("$bin" config validate "$work/good.toml"); check "validate file: status" 0 $?
check "validate file: probes" "probes     : 0.0.0.0:8429 (/healthz, /readyz, /metrics served)" \
  "$(printf '%s\n' "$out" | grep '^probes')"
out=$("$bin" config validate --format json "$work/good.toml"); check "validate json: status" 0 $?
check "validate json: keys" '"status": "ok"' "$(printf '%s\n' "$out" | grep '"status"' | sed 's/^ *//')"
printf '[server]\nport = 70000\n' >"$work/bad.toml"
out=$("$bin" config validate "$work/bad.toml" 2>"$work/err"); check "validate bad: status" 1 $?
check "validate bad: stdout empty" "" "$out"
head -1 "$work/err" | grep -q "^error: $work/bad.toml: " || { echo "FAIL: validate bad: stderr"; cat "$work/err"; fail=1; }
out=$("$bin" config validate "$work/bad.toml" --format json 2>/dev/null); check "validate bad json: status" 1 $?
printf '%s\n' "$out" | grep -q '"stage": "parse"' || { echo "FAIL: validate bad json: stage"; fail=1; }
err=$("$bin" config validate --format xml 2>&1); check "validate xml: status" 1 $?
check "validate xml: text" 'error: unknown output format `xml`' "$err"

# A dump of the built-in configuration loads back.
"$bin" config validate "$work/default.toml" >/dev/null 2>&1; check "dump loads back" 0 $?

exit $fail
