#!/usr/bin/env bash
# Checks that every `#include "..."` of the sources points at its own layer or
# a layer below:
#   platform <- engine <- exportfiles, database <- stages <- app
# exportfiles and database sit side by side and include neither the other.
# Inside engine/paradox the same holds for its three layers:
#   files, localsql <- driver
# the table files and the local SQL include neither the other nor the driver.
# tools/base and tools/sample (what a new destination base holds and the
# sample practice, behind app's init-base and sample commands) sit on
# platform, engine and database, and app may include them. The rest of
# tools/ may include any layer; only tests/ includes tests/. Prints each
# offending line as file:line and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' \
    platform engine exportfiles database stages app tools |
  awk '
    # The folders a source folder may include from.
    function allowed(file) {
      if (file ~ /^platform\//) return "platform"
      if (file ~ /^engine\//) return "platform engine"
      if (file ~ /^exportfiles\//) return "platform engine exportfiles"
      if (file ~ /^database\//) return "platform engine database"
      if (file ~ /^stages\//) return "platform engine exportfiles database stages"
      if (file ~ /^tools\/(base|sample)\//) return "platform engine database tools/base tools/sample"
      if (file ~ /^app\//) return "platform engine exportfiles database stages tools/base tools/sample app"
      return "platform engine exportfiles database stages app tools"
    }
    # The folders of an allowed layer that a source folder still may not
    # include from: the layers beside and above its own inside engine/paradox.
    function denied(file) {
      if (file ~ /^engine\/paradox\/files\//) return "engine/paradox/localsql engine/paradox/driver"
      if (file ~ /^engine\/paradox\/localsql\//) return "engine/paradox/files engine/paradox/driver"
      return ""
    }
    {
      split($0, part, ":")
      file = part[1]; line = part[2]
      text = substr($0, length(file) + length(line) + 3)
      target = text
      sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
      if (target !~ /\//) next  # a header next to the file: its own layer
      ok = 0
      n = split(allowed(file), folders, " ")
      for (i = 1; i <= n; i++) if (index(target, folders[i] "/") == 1) ok = 1
      n = split(denied(file), folders, " ")
      for (i = 1; i <= n; i++) if (index(target, folders[i] "/") == 1) ok = 0
      if (ok) next
      sub(/^[ \t]+/, "", text)
      print file ":" line ": " text
      bad = 1
    }
    END {
      if (bad) {
        print "check-layers: the lines above include from a layer above their own (see CONTRIBUTING.md)" > "/dev/stderr"
        exit 1
      }
    }'
