# SPDX-License-Identifier: MIT
# bash completion for ombrix: its commands, their options, and file names
# where a command takes files.
_ombrix() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="decode info script show reg regsvr help"
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version -h" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]} options="" files=""
  case $command in
    decode) options="--no-alpha --no-transparency --background --verbose --"; files="png bmp" ;;
    info) options="--json --verbose --"; files="png" ;;
    script) options="--show --"; files="any" ;;
    show) options="--"; files="frm" ;;
    regsvr) options="-u" ;;
    help) ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    reg)
      if ((COMP_CWORD == 2)); then
        COMPREPLY=($(compgen -W "get set delete" -- "$cur"))
      elif [[ $prev == --type ]]; then
        COMPREPLY=($(compgen -W "sz expand_sz dword" -- "$cur"))
      elif [[ ${COMP_WORDS[2]} == set && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--type" -- "$cur"))
      fi
      return ;;
    *) return ;;
  esac
  [[ $prev == --background ]] && return  # RRGGBB
  local word
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    [[ $word == -- ]] && options=""
  done
  if [[ $cur == -* && -n $options ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ -n $files ]]; then
    # file names of the kinds the command reads or writes, and folders
    local ext IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$cur"))
    for ext in ${files// /$'\n'}; do
      if [[ $ext == any ]]; then
        COMPREPLY+=($(compgen -f -- "$cur"))
      else
        COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur"))
      fi
    done
    compopt -o filenames 2>/dev/null
  fi
}
complete -F _ombrix ombrix
