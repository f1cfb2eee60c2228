#compdef zarn-settings
# zsh completion for zarn-settings: what may follow at the cursor is asked of
# "zarn-settings complete INDEX WORD..." with the line's words, quotes taken away.

_zarn-settings() {
  local -a args answer offered
  local kind w
  args=("${(Q)words[@]}")
  # The word at the cursor inside a quote that is still open: the quote taken away too.
  w=${words[CURRENT]}
  if [[ $w == [\'\"]* && ${#${w//[^${w[1]}]/}} -eq 1 ]]; then
    args[CURRENT]=${(Q)${w[2,-1]}}
  fi
  answer=("${(@f)$("${words[1]}" complete $((CURRENT - 1)) "${args[@]}" 2>/dev/null)}") || return 1
  kind=${answer[1]}
  offered=("${(@)answer[2,-1]}")
  case $kind in
    words)
      local -a spaced plain
      for w in "${offered[@]}"; do
        [[ $w == *= ]] && plain+=("$w") || spaced+=("$w")
      done
      (( ${#plain} )) && compadd -S '' -- "${plain[@]}"
      (( ${#spaced} )) && compadd -- "${spaced[@]}"
      ;;
    folders) _files -/ ;;
    files) _files ;;
    files\ *)
      local -a extensions=(${=kind#files })
      _files -g "*.(#i)(${(j:|:)extensions})(-.)"
      ;;
  esac
}

_zarn-settings "$@"
