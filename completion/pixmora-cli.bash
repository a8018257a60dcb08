# bash completion for pixmora-cli: the commands, their options, the depths after --to, folders
# after --into, then file names. Names are taken one to a line and never split at spaces; bash
# quotes what it inserts (-o filenames).
_pixmora_cli() {
    local cur prev command="" word i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        mapfile -t COMPREPLY < <(compgen -W "info resave convert normalize -h --help --version" -- "$cur")
        return
    fi
    command=${COMP_WORDS[1]}
    # After "--" every word is a file.
    for ((i = 2; i < COMP_CWORD; i++)); do
        if [ "${COMP_WORDS[i]}" = "--" ]; then
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
        fi
    done
    case $prev in
        --to)
            mapfile -t COMPREPLY < <(compgen -W "1 4 8 16 24 32" -- "$cur")
            return ;;
        --into)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        -j)
            return ;;
    esac
    local options="-h --help --"
    case $command in
        convert) options="--to --into -j --quiet $options" ;;
        normalize) options="--into -j --quiet $options" ;;
        info | resave) ;;
        *) return ;;
    esac
    # convert is nothing without its depth: it comes first.
    if [ "$command" = convert ] && [ -z "$cur" ]; then
        for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
            case $word in --to | --to=*) command="" ;; esac
        done
        if [ -n "$command" ]; then
            COMPREPLY=(--to)
            return
        fi
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _pixmora_cli pixmora-cli
