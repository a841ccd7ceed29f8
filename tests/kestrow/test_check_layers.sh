#!/usr/bin/env bash
# Runs scripts/check-layers.sh on small kestrow/ trees made here, each checked
# against the real layer table (kestrow/README.md), and on the real tree.
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
checker="$repo/scripts/check-layers.sh"
table="$repo/kestrow/README.md"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# put TREE FILE LINE...: writes FILE (under TREE/kestrow/) with the given lines.
put() {
    local tree="$1" file="$2"
    shift 2
    mkdir -p "$(dirname "$work/$tree/kestrow/$file")"
    printf '%s\n' "$@" >"$work/$tree/kestrow/$file"
}

# A tree that keeps the table: every other case starts from a copy of it.
put clean app/ProgramState.h '#pragma once'
put clean mainwindow/frmKestrow.h '#include "kestrow/app/ProgramState.h"'
put clean mainwindow/SourceAndTarget.h '#pragma once'
put clean mainwindow/SourceAndTarget.cpp '#include "SourceAndTarget.h"' '#include "frmKestrow.h"'
put clean optionsets/LoadOptionSet.cpp '#include "kestrow/mainwindow/SourceAndTarget.h"' '#include <QString>'
put clean operations/Driver.cpp '#include "kestrow/app/ProgramState.h"' '#include "platform/MessageService.h"'
put clean selection/frmZipList.cpp '#include "kestrow/operations/Driver.h"'
put clean contents/ZipDirectory.h '#include "kestrow/contents/EntryItems.h"'
put clean contents/ZipDirectory.cpp '#include "kestrow/contents/ZipDirectory.h"' '#include "ZipBytes.h"' \
    '#include "kestrow/app/ProgramState.h"' '#include "platform/FileLookup.h"' '#include "zipengine/ResultCodes.h"'
put clean contents/frmExpand.cpp '#include "kestrow/contents/ZipDirectory.h"' '#include "kestrow/selection/frmZipList.h"'
put clean spanning/frmSpanSelect.h '#include "kestrow/operations/Driver.h"'
put clean startup/Closing.h '#pragma once'
put clean startup/Closing.cpp '#include "Closing.h"' '#include "../spanning/frmSpanSelect.h"'
put clean main.cpp '#include "kestrow/startup/Closing.h"'

# expect CASE STATUS PATTERN: the checker on tree CASE exits with STATUS (0 or
# 1) and, when PATTERN is given, says it on stderr (an extended regex).
expect() {
    local tree="$1" want="$2" pattern="${3:-}"
    local out="$work/$tree.out" err="$work/$tree.err" got=0
    bash "$checker" "$work/$tree" --table "$table" >"$out" 2>"$err" || got=$?
    if [ "$got" != "$want" ]; then
        echo "FAIL $tree: exit $got, wanted $want"; sed 's/^/    /' "$err"; failures=$((failures + 1)); return
    fi
    if [ -n "$pattern" ] && ! grep -Eq -- "$pattern" "$err"; then
        echo "FAIL $tree: stderr lacks /$pattern/"; sed 's/^/    /' "$err"; failures=$((failures + 1)); return
    fi
    echo "ok   $tree"; passed=$((passed + 1))
}

# variant NAME FILE LINE...: the clean tree with FILE written (or replaced).
variant() {
    local name="$1"
    cp -r "$work/clean" "$work/$name"
    put "$@"
}

expect clean 0

variant optionsets-spanning optionsets/SaveOptionSet.cpp '#include "kestrow/spanning/frmSpanSelect.h"'
expect optionsets-spanning 1 'kestrow/optionsets/SaveOptionSet.cpp:1: .*optionsets/ may not include spanning/'

cp -r "$work/clean" "$work/three-folder-loop"
put three-folder-loop sets/SetNames.h '#include "kestrow/spanning/frmSpanSelect.h"'
put three-folder-loop spanning/Next.cpp '#include "kestrow/optionwindows/frmOptions.h"'
put three-folder-loop optionwindows/frmOptions.h '#include "kestrow/sets/SetNames.h"'
expect three-folder-loop 1 '^loop: (optionwindows|sets|spanning)/ -> (optionwindows|sets|spanning)/ -> (optionwindows|sets|spanning)/ -> '

variant relative-up app/Hooks.cpp '#include "../startup/Closing.h"'
expect relative-up 1 'kestrow/app/Hooks.cpp:1: #include "../startup/Closing.h": app/ may not include startup/'

variant from-the-folder mainwindow/Lights.cpp '#include "startup/Closing.h"'
expect from-the-folder 1 'mainwindow/ may not include startup/'

variant angle-brackets operations/Branch.cpp '#include <kestrow/startup/Closing.h>'
expect angle-brackets 1 'operations/ may not include startup/'

variant reader-includes-window contents/ZipBytes.cpp '#include "kestrow/contents/frmExpand.h"'
expect reader-includes-window 1 'contents/ reader includes the rest of contents/'

variant reader-includes-window-beside contents/EntryItems.cpp '#include "frmExpand.h"'
put reader-includes-window-beside contents/frmExpand.h '#pragma once'
expect reader-includes-window-beside 1 'contents/ reader includes the rest of contents/'

variant reader-includes-selection contents/ZipDirectory.cpp '#include "kestrow/selection/frmZipList.h"'
expect reader-includes-selection 1 'contents/ reader may not include selection/'

variant two-ways operations/Driver.cpp '#include "kestrow/selection/frmZipList.h"'
expect two-ways 1 '^loop: (operations|selection)/ -> (operations|selection)/ -> '

variant window-header optionsets/LoadOptionSet.cpp '#include "kestrow/mainwindow/frmKestrow.h"'
expect window-header 1 'kestrow/optionsets/LoadOptionSet.cpp:1: .*only mainwindow/ includes mainwindow/frmKestrow.h'

variant window-header-relative startup/Closing.cpp '#include "../mainwindow/frmAdvanced.h"'
expect window-header-relative 1 'kestrow/startup/Closing.cpp:1: .*only mainwindow/ includes mainwindow/frmAdvanced.h'

variant no-row newgroup/frmNew.cpp '#include "kestrow/app/ProgramState.h"'
expect no-row 1 'kestrow/newgroup/: a folder of code with no row in the layer table'

# The real tree keeps its own table.
if bash "$checker" >"$work/real.out" 2>"$work/real.err"; then
    echo "ok   real tree"; passed=$((passed + 1))
else
    echo "FAIL real tree"; sed 's/^/    /' "$work/real.err"; failures=$((failures + 1))
fi

echo "$passed passed, $failures failed"
[ "$failures" = 0 ]
