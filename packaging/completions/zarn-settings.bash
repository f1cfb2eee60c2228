# bash completion for zarn-settings: commands, options, files by their extensions, and the
# setting names and choices of the image already on the line, all asked of
# "zarn-settings complete INDEX WORD...".

# The word as the program will get it: quotes and backslashes taken away, as the shell will
# when the line runs (an unclosed quote is taken as closed at the cursor).
_zarn_settings_dequote() {
  local in=$1 out= quote= ch i
  for ((i = 0; i < ${#in}; i++)); do
    ch=${in:i:1}
    if [[ $quote == "'" ]]; then
      [[ $ch == "'" ]] && quote= || out+=$ch
    elif [[ $ch == '\' && $quote != '"' ]]; then
      ((i++)); out+=${in:i:1}
    elif [[ $quote == '"' ]]; then
      if [[ $ch == '"' ]]; then quote=
      elif [[ $ch == '\' && ${in:i+1:1} == [\"\\\$\`] ]]; then ((i++)); out+=${in:i:1}
      else out+=$ch; fi
    elif [[ $ch == "'" || $ch == '"' ]]; then
      quote=$ch
    else
      out+=$ch
    fi
  done
  REPLY=$out
}

_zarn_settings() {
  # The line's words with the word-break characters bash splits at (= and :) joined back to
  # their neighbours: "Boot / Boot mode=UEFI" is one argument.
  local -a words=()
  local i cword=-1 join=0 w
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    w=${COMP_WORDS[i]}
    if ((i > 0)) && [[ $w == [=:]* && ${#words[@]} -gt 0 ]] || ((join)); then
      words[-1]+=$w
    else
      words+=("$w")
    fi
    [[ $w == *[=:] && $w != [\'\"]* ]] && join=1 || join=0
    ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
  done
  ((cword < 0)) && cword=${#words[@]} && words+=("")
  local cur=${words[cword]}

  local -a args=()
  for w in "${words[@]}"; do
    _zarn_settings_dequote "$w"
    args+=("$REPLY")
  done
  local answer kind
  answer=$("${words[0]:-zarn-settings}" complete "$cword" "${args[@]}" 2>/dev/null) || return
  {
    IFS= read -r kind
    COMPREPLY=()
    case $kind in
      words)
        while IFS= read -r w; do COMPREPLY+=("$w"); done
        ;;
      folders)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "${args[cword]}")
        return
        ;;
      files*)
        compopt -o filenames 2>/dev/null
        local -a extensions=(${kind#files})
        local f
        while IFS= read -r f; do
          if [[ -d $f || ${#extensions[@]} -eq 0 ]]; then COMPREPLY+=("$f"); continue; fi
          for w in "${extensions[@]}"; do
            [[ ${f,,} == *."$w" ]] && COMPREPLY+=("$f") && break
          done
        done < <(compgen -f -- "${args[cword]}")
        return
        ;;
    esac
  } <<<"$answer"

  # Words the line goes on after ("Boot / Boot mode=") take no space after them.
  for w in "${COMPREPLY[@]}"; do
    [[ $w == *= ]] && compopt -o nospace 2>/dev/null && break
  done
  # Inside an open quote readline puts the word in as it is; outside one it must be quoted, and
  # the part before the last = or : is not replaced, since bash broke the word there.
  if [[ $cur != *[\'\"]* ]]; then
    local pre=
    [[ $cur == *[=:]* ]] && pre=${cur%"${cur##*[=:]}"}
    for i in "${!COMPREPLY[@]}"; do
      w=${COMPREPLY[i]}
      printf -v w %q "$w"
      COMPREPLY[i]=${w#"$pre"}
    done
  fi
}
complete -F _zarn_settings zarn-settings
