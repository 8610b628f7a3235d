#!/usr/bin/env bash
# Runs the real `quorvyn` binary and checks exit codes and streams.
set -u
bin="$1"
fail=0
check() {  # name expected_status actual_status
  if [ "$2" != "$3" ]; then echo "FAIL: $1 (status $3, expected $2)"; fail=1; fi
}
out=$("$bin" 2>/dev/null); check "no arguments" 0 $?
case "$out" in "quorvyn — QuorvynDB CLI"*) ;; *) echo "FAIL: help on stdout"; fail=1 ;; esac
"$bin" --version >/dev/null 2>&1; check "--version" 0 $?
err=$("$bin" frobnicate x 2>&1 >/dev/null); check "unknown command" 1 $?
case "$err" in "error: unknown command"*) ;; *) echo "FAIL: unknown command text"; fail=1 ;; esac
exit $fail
