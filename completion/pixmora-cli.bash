# bash completion for pixmora-cli: the commands, the depths after --to, then file names.
_pixmora_cli() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "info resave convert normalize --help --version" -- "$cur"))
        return
    fi
    if [ "$prev" = "--to" ]; then
        COMPREPLY=($(compgen -W "1 4 8 16 24 32" -- "$cur"))
        return
    fi
    if [ "${COMP_WORDS[1]}" = "convert" ] && [ "$COMP_CWORD" -eq 2 ]; then
        COMPREPLY=($(compgen -W "--to" -- "$cur"))
        return
    fi
    case ${COMP_WORDS[1]} in
        info | resave | convert | normalize)
            # The input and the output alike: any file name.
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
    esac
}
complete -F _pixmora_cli pixmora-cli
