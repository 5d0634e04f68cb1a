#!/usr/bin/env bash
# Checks that the C++ lines a change touches are laid out as .clang-format
# says (git clang-format: only those lines, never the rest of a file). The
# change is what HEAD and the work tree hold beyond their merge base with
# main ($QN_FORMAT_BASE names another branch). On main itself, as in CI's
# fresh clone, there is nothing to compare: it says so and passes, main's
# lines having been checked on the branches they came from. Prints what
# formatting would change and the command that does it; exits 1 then.
# Hand-laid tables stay as they are between `// clang-format off` and
# `// clang-format on`.
set -euo pipefail
cd "$(dirname "$0")/.."

base_ref=${QN_FORMAT_BASE:-main}
git rev-parse -q --verify "$base_ref^{commit}" >/dev/null || base_ref=origin/main
if ! git rev-parse -q --verify "$base_ref^{commit}" >/dev/null; then
  echo "check-format: no main branch to compare with: nothing checked"
  exit 0
fi
base=$(git merge-base HEAD "$base_ref")
if [ "$base" = "$(git rev-parse HEAD)" ] && git diff --quiet HEAD; then
  echo "check-format: no change beyond $base_ref: nothing checked"
  exit 0
fi
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/install-deps.sh)" >&2; exit 1; }

changes=$(git clang-format --diff --extensions c,cc,cpp,h,hpp "$base" -- 2>&1) || true
if [[ $changes != diff* ]]; then
  echo "check-format: the lines changed since $base_ref are formatted"
  exit 0
fi
echo "$changes"
echo "check-format: the lines above, changed since $base_ref, are not formatted as .clang-format says;" >&2
echo "  run: git clang-format $(git rev-parse --short "$base")   (then commit)" >&2
exit 1
