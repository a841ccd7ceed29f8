#!/usr/bin/env bash
# Checks the includes between the folders of kestrow/ against the layer table
# in kestrow/README.md (see check_layers.py): prints which folders include
# which, and fails on an include a folder's row does not allow (in any form:
# kestrow/x/, relative, from the folder), on a folder missing from the table
# and on a loop of any length. Arguments, for the tests: [ROOT] [--table FILE].
set -euo pipefail
exec python3 "$(dirname "${BASH_SOURCE[0]}")/check_layers.py" "$@"
