# bash completion for mellix-render
_mellix_render() {
    local cur prev
    COMPREPLY=()
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    case "$prev" in
    --plugin)
        # Libraries, CLAP modules and bundle directories.
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    --preset | --save-preset | --plot | --demo)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    -o | --output-dir)
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        return ;;
    --bits | --input-bits)
        COMPREPLY=($(compgen -W "16 24 32 float double" -- "$cur"))
        return ;;
    -t | --type)
        COMPREPLY=($(compgen -W "wav raw" -- "$cur"))
        return ;;
    --input-type)
        COMPREPLY=($(compgen -W "raw" -- "$cur"))
        return ;;
    --input-channels)
        COMPREPLY=($(compgen -W "1 2" -- "$cur"))
        return ;;
    --set)
        COMPREPLY=($(compgen -W "Mellix= Output= Dry/Wet= mellix= output= drywet=" -- "$cur"))
        compopt -o nospace 2>/dev/null
        return ;;
    --block | --tail | --input-rate | -j | --jobs)
        return ;;
    esac
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "-h --help --version --plugin --set --preset --save-preset
            --bits --double --block --tail --plot -t --type --input-type --input-rate
            --input-channels --input-bits -q --quiet -o --output-dir -j --jobs --info
            --list-presets --demo" -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _mellix_render mellix-render
