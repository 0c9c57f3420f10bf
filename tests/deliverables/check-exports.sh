#!/usr/bin/env bash
# Every dynamic symbol a deliverable library defines (beyond the linker's own markers)
# belongs to one of its exported classes.
#   check-exports.sh LIBRARY CLASS...
set -euo pipefail
library=$1; shift
pattern=$(printf '%s|' "$@"); pattern=${pattern%|}
strays=$(nm -D --defined-only "$library" | awk '$2 != "A" {print $3}' | c++filt \
  | grep -Ev "^(__bss_start|_edata|_end|_init|_fini)$" \
  | grep -Ev "^(typeinfo for |typeinfo name for |vtable for |non-virtual thunk to )?($pattern)(::|$)" || true)
if [[ -n "$strays" ]]; then
  echo "$library exports names outside its classes:"
  echo "$strays"
  exit 1
fi
echo "$library: only its exported classes are visible"
