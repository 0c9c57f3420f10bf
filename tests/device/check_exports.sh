#!/bin/sh
# libdvusb.so exports the two public classes and the tick, nothing else.
set -e
extra=$(nm -D --defined-only -C "$1" | awk '{ $1 = ""; $2 = ""; print substr($0, 3) }' \
  | grep -v -E '^(dvusb::|MotionCaptureSuit::|TickCount::|(typeinfo|typeinfo name|vtable) for (dvusb|MotionCaptureSuit)$)' || true)
if [ -n "$extra" ]; then
  echo "unexpected exports:"; echo "$extra"; exit 1
fi
nm -D --defined-only -C "$1" | grep -q 'dvusb::initUSB()'
