#!/usr/bin/env bash
# Every dynamic symbol a deliverable library defines (beyond the linker's own markers)
# belongs to one of its exported classes, and each of those classes is exported.
#   check-exports.sh LIBRARY CLASS...
set -euo pipefail
library=$1; shift
pattern=$(printf '%s|' "$@"); pattern=${pattern%|}
names=$(nm -D --defined-only "$library" | awk '$2 != "A" {print $3}' | c++filt)
strays=$(grep -Ev "^(__bss_start|_edata|_end|_init|_fini)$" <<<"$names" \
  | grep -Ev "^(typeinfo for |typeinfo name for |vtable for |non-virtual thunk to )?($pattern)(::|$)" || true)
if [[ -n "$strays" ]]; then
  echo "$library exports names outside its classes:"
  echo "$strays"
  exit 1
fi
for class in "$@"; do
  if ! grep -Eq "^$class::" <<<"$names"; then
    echo "$library does not export $class"
    exit 1
  fi
done
echo "$library: only its exported classes are visible"
