#!/usr/bin/env bash
# The language server under a client we did not write: Neovim's built-in LSP client,
# headless (tests/lsp/neovim_client.lua says what it checks). 77 when nvim is missing
# (scripts/setup installs it).
#   lsp_neovim.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
tests=$2
command -v nvim >/dev/null || { echo "nvim is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$tests/lsp/sample.vorn" "$tests/lsp/wide.vorn" "$work/"
# A home of its own: no user configuration, plugins or swap files take part.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME"
VORNELIA="$exe" PROGRAM="$work/sample.vorn" WIDE="$work/wide.vorn" timeout 60 \
    nvim --headless --clean -n -u NONE -c "luafile $tests/lsp/neovim_client.lua" </dev/null
status=$?
[ "$status" == 0 ] || echo "neovim client failed (status $status)"
exit $status
