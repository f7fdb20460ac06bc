# bash completion for tarvo-hwdb.
# The commands, their options and the values an option takes come from the tool itself
# ("tarvo-hwdb --completion-words": one line per command, global options first), so every
# command the installed tool has completes without a change here. Processor, module and
# parameter names come from the description already named on the command line.

# The names in the first column of a table the tool prints, its header left out.
_tarvo_hwdb_first_column() {
    local line first
    "$@" 2>/dev/null | {
        read -r line || return 0
        while read -r first line; do
            [[ -n $first && $first != no ]] && printf '%s\n' "$first"
        done
    }
}

# Directories and the files that match pattern (compgen -X drops what does not).
_tarvo_hwdb_files() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    if [[ $2 == '*' ]]; then
        COMPREPLY=($(compgen -f -- "$1"))
    else
        COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X "!$2" -- "$1"))
    fi
}

_tarvo_hwdb() {
    local tool=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local spec line scope rest
    spec=$("$tool" --completion-words 2>/dev/null) || return 0
    COMPREPLY=()
    local -A lines=()
    while read -r scope rest; do lines[$scope]=$rest; done <<<"$spec"

    # bash splits "--opt=value" at the "=": complete the value of --opt.
    local valueOf=
    if [[ $cur == = ]]; then
        valueOf=${COMP_WORDS[COMP_CWORD - 1]} cur=
    elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
        valueOf=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # The command (the first word that is no option) and the arguments before the cursor.
    local -a words args=()
    local i word takes
    scope=tarvo-hwdb
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == = ]] && { ((i++)); continue; }
        line=${lines[$scope]}
        if [[ $word == -?* ]]; then
            # An option that takes a value swallows the next word, unless "=" joins them.
            [[ " $line " == *" $word="* && ${COMP_WORDS[i + 1]} != = ]] && ((i++))
        elif [[ $scope == tarvo-hwdb ]]; then
            if [[ $word != tarvo-hwdb && -n ${lines[$word]+set} ]]; then
                scope=$word
            else
                scope=report args+=("$word")
            fi
        else
            args+=("$word")
        fi
    done
    read -r -a words <<<"$scope ${lines[$scope]}"

    # After an option that takes a value: its values, or file names.
    local option=$valueOf
    [[ -z $option && ${COMP_WORDS[COMP_CWORD - 1]} == -?* ]] && option=${COMP_WORDS[COMP_CWORD - 1]}
    if [[ $option == --processor ]]; then
        [[ -f ${args[0]-} ]] && COMPREPLY=($(compgen -W \
            "$(_tarvo_hwdb_first_column "$tool" processors "${args[0]}")" -- "$cur"))
        return 0
    fi
    if [[ -n $option ]]; then
        for word in "${words[@]}"; do
            [[ $word == "$option="* ]] || continue
            takes=${word#*=}
            if [[ -n $takes ]]; then
                COMPREPLY=($(compgen -W "${takes//|/ }" -- "$cur"))
            else
                _tarvo_hwdb_files "$cur" '*'
            fi
            return 0
        done
    fi

    if [[ $cur == -?* ]]; then
        local -a options=()
        for word in "${words[@]}"; do [[ $word == --* ]] && options+=("${word%%=*}"); done
        COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
        return 0
    fi

    if [[ $scope == tarvo-hwdb ]]; then
        local -a commands=()
        while read -r word line; do
            [[ $word != tarvo-hwdb ]] && commands+=("$word")
        done <<<"$spec"
        COMPREPLY=($(compgen -W "${commands[*]}" -- "$cur"))
        [[ ${#COMPREPLY[@]} -gt 0 ]] || _tarvo_hwdb_files "$cur" '*.[xX][mM][lL]'
        return 0
    fi

    # The positional argument under the cursor, by its name in the command's line.
    local -a positionals=()
    for word in "${words[@]:1}"; do [[ $word != -* ]] && positionals+=("$word"); done
    local n=${#args[@]} name=
    if ((n < ${#positionals[@]})); then
        name=${positionals[n]}
    elif ((${#positionals[@]} > 0)) && [[ ${positionals[-1]} == *... ]]; then
        name=${positionals[-1]}
    fi
    local file=${args[0]-}
    case ${name%...} in
        FILE) _tarvo_hwdb_files "$cur" '*.[xX][mM][lL]' ;;
        CPU)
            [[ -f $file ]] && COMPREPLY=($(compgen -W \
                "$(_tarvo_hwdb_first_column "$tool" processors "$file")" -- "$cur")) ;;
        INSTANCE)
            [[ -f $file ]] && COMPREPLY=($(compgen -W \
                "$(_tarvo_hwdb_first_column "$tool" modules "$file")" -- "$cur")) ;;
        NAME)
            [[ -f $file && -n ${args[1]-} ]] && COMPREPLY=($(compgen -W \
                "$(_tarvo_hwdb_first_column "$tool" params "$file" "${args[1]}")" -- "$cur")) ;;
    esac
    return 0
}

complete -F _tarvo_hwdb tarvo-hwdb
