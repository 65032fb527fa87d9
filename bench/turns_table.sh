# Sourced by the benchmarks that time games taking turns. turns_table <decimals> runs
# `one_run <executable> <row>` (which echoes seconds) for each of `rows`, RUNS times over the
# executables of `games` in turn, and prints a table: a row's median for each game (named by
# `names`, to <decimals> places) and the ratio of each later game's median to the first's.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

turns_table() {
  local decimals="$1" head line row game
  local -A times
  local medians
  head=$(printf '%-20s' case)
  for game in "${!games[@]}"; do head+=$(printf '  %14s' "${names[$game]}"); done
  for game in "${!games[@]}"; do
    [ "$game" -eq 0 ] || head+=$(printf '  %14s' "${names[$game]}/${names[0]}")
  done
  echo "$head"
  for row in "${rows[@]}"; do
    for _ in $(seq 1 "${RUNS:-7}"); do
      for game in "${!games[@]}"; do
        times["$row|$game"]+="$(one_run "${games[$game]}" "$row") "
      done
    done
    line=$(printf '%-20s' "$row")
    medians=()
    for game in "${!games[@]}"; do
      medians+=("$(tr ' ' '\n' <<<"${times["$row|$game"]}" | grep . | median)")
      line+=$(printf "  %12.${decimals}f s" "${medians[$game]}")
    done
    for game in "${!games[@]}"; do
      [ "$game" -eq 0 ] ||
        line+=$(printf '  %14.2f' "$(awk -v a="${medians[$game]}" -v b="${medians[0]}" 'BEGIN { print a / b }')")
    done
    echo "$line"
  done
}
