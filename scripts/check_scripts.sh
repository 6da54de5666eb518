#!/usr/bin/env bash
# Under `set -o pipefail` a pipeline whose reader stops early (grep -q, grep -m, grep -l, head)
# fails at random: the writer gets SIGPIPE whenever the reader quits before the writer's last
# line. Lists every such pipe in the shell scripts that use pipefail, as FILE:LINE, and fails if
# there is one. With no arguments it checks the repository's tracked scripts.
#   scripts/check_scripts.sh [FILE...]
set -euo pipefail

if [ $# -gt 0 ]; then
  files=("$@")
else
  cd "$(dirname "$0")/.."
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files)
  else
    mapfile -t files < <(find . -path './build*' -prune -o -type f -print)
  fi
fi

shell_script() {
  case $1 in
    *.sh | *.bash) return 0 ;;
  esac
  local first=""
  IFS= read -r first <"$1" || true
  [[ $first =~ ^#!.*(/|[[:space:]])(ba)?sh([[:space:]]|$) ]]
}

found=0
for file in "${files[@]}"; do
  { [ -f "$file" ] && shell_script "$file"; } || continue
  grep -q pipefail "$file" || continue
  # Comments are dropped, here-documents skipped, continued lines joined; every command that
  # reads a pipe is then looked at.
  awk -v file="$file" '
    function early(cmd,    n, w, i) {
      n = split(cmd, w, /[ \t]+/)
      i = 1
      while (i <= n && (w[i] == "" || w[i] ~ /^[A-Za-z_][A-Za-z_0-9]*=/ || w[i] == "!")) i++
      if (w[i] ~ /^(grep|egrep|fgrep|zgrep)$/) {
        for (i++; i <= n; i++) {
          if (w[i] == "--") break
          if (w[i] ~ /^--(quiet|silent|max-count|files-with-matches|files-without-match)/) return 1
          if (w[i] ~ /^-[A-Za-z]*[qmlL]/) return 1
        }
        return 0
      }
      if (w[i] == "head") return !(w[i + 1] ~ /^-[nc]$/ && w[i + 2] ~ /^-/)
      return 0
    }
    function strip(line,    out, c, i, n) {
      out = ""
      n = length(line)
      for (i = 1; i <= n; i++) {
        c = substr(line, i, 1)
        # Single-quoted text is dropped; double-quoted text is kept for the $(...) it may hold.
        if (quote == "\047") {
          if (c == quote) { quote = ""; out = out c }
          continue
        }
        if (quote == "\"") {
          if (c == "\\") { i++; out = out "_"; continue }
          if (c == quote) quote = ""
          out = out c
          continue
        }
        if (c == "\\" && i < n) { i++; out = out "_"; continue }
        if (c == "#" && (i == 1 || substr(line, i - 1, 1) ~ /[ \t;]/)) break
        if (c == "\047" || c == "\"") quote = c
        out = out c
      }
      return out
    }
    heredoc != "" {
      t = $0
      if (strip_tabs) sub(/^\t+/, "", t)
      if (t == heredoc) heredoc = ""
      next
    }
    {
      raw = $0
      if (quote == "" && match(raw, /<<-?[ \t]*[\047"]?[A-Za-z_][A-Za-z_0-9]*/) &&
          substr(raw, RSTART, 3) != "<<<") {
        tag = substr(raw, RSTART, RLENGTH)
        strip_tabs = tag ~ /^<<-/
        gsub(/^<<-?[ \t]*[\047"]?/, "", tag)
        pending_heredoc = tag
      }
      s = strip(raw)
      if (text == "") { start = NR; first = raw; sub(/^[ \t]+/, "", first) }
      text = text " " s
      if (quote != "" || s ~ /(\\|\||&&)[ \t]*$/) {
        sub(/\\[ \t]*$/, "", text)
        if (pending_heredoc == "") next
      }
      gsub(/\|&/, "|", text)
      gsub(/\|\||&&/, ";", text)
      n = split(text, part, "|")
      for (k = 2; k <= n; k++) {
        cmd = part[k]
        sub(/[;&)}].*/, "", cmd)
        if (early(cmd)) {
          printf "%s:%d: a reader that stops early ends this pipe: %s\n", file, start, first
          bad = 1
          break
        }
      }
      text = ""
      heredoc = pending_heredoc
      pending_heredoc = ""
    }
    END { exit bad }
  ' "$file" || found=1
done
if [ $found = 1 ]; then
  echo "Under pipefail the writer then fails at random: capture its output, then test that." >&2
fi
exit $found
