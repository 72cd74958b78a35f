# bash completion for pellam-cli and pellam                 -*- shell-script -*-
# Completes the commands, their flags, the licence type and sharing words, and
# file names by what each flag reads. Needs nothing from bash-completion.

# Adds to COMPREPLY the files under $1 whose names end in one of the
# extensions given after it (any letter case), and the directories.
_pellam_files()
{
    local cur=$1 name lower ext
    shift
    local -a found
    compopt -o filenames 2>/dev/null
    mapfile -t found < <(compgen -f -- "$cur")
    for name in "${found[@]}"; do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
            continue
        fi
        lower=${name,,}
        for ext in "$@"; do
            if [[ $lower == *."$ext" ]]; then
                COMPREPLY+=("$name")
                break
            fi
        done
    done
}

# Adds to COMPREPLY the stored value names that begin with $1 (any letter
# case, an opening quote or backslashes as typed), escaped for the line.
_pellam_setting_names()
{
    local typed=${1#[\"\']} name
    typed=${typed//\\/}
    local -a names=('Start Date' 'Vendor Data' 'Version' 'License Sharing' 'TCP/IP Port'
        'SPX Address' 'Vendor Daemon' 'Vendor Name')
    for name in "${names[@]}"; do
        [[ ${name,,} == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}

_pellam_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The command is the first word after the program that is not a flag;
    # settings takes a second word of its own.
    local command='' subcommand='' i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $word == -* ]] && continue
        if [[ -z $command ]]; then
            command=$word
        elif [[ $command == settings && -z $subcommand ]]; then
            subcommand=$word
        fi
    done

    local commands='make check read settings help'
    commands+=' issued verify renew'
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return 0
    fi

    case $command in
    make)
        case $prev in
        --input)
            _pellam_files "$cur" jsonl json csv
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return 0
            ;;
        -o | --output)
            _pellam_files "$cur" lic dat
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return 0
            ;;
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'csv jsonl' -- "$cur")
            return 0
            ;;
        --delimiter)
            # The semicolon as the command line needs it written.
            local word
            for word in , '\;' tab; do
                [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
            done
            return 0
            ;;
        --type)
            mapfile -t COMPREPLY < <(compgen -W 'demo floating node-locked run-anywhere' -- "$cur")
            return 0
            ;;
        --sharing)
            mapfile -t COMPREPLY < <(compgen -W 'none user host user-and-host site' -- "$cur")
            return 0
            ;;
        --daemon-path)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0
            ;;
        --feature | --expiration | --days | --count | --server-name | --server-hostid | \
            --hostid | --version | --start-date | --port | --spx | --vendor | --vendor-info | \
            --customer)
            # A value of the user's own.
            return 0
            ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W '--input --format --delimiter -o --output -y --yes --force
            --customer --no-record --feature --expiration --permanent --days --type --count --server-name
            --server-hostid --hostid --version --start-date --sharing --port --spx --vendor
            --daemon-path --vendor-info --help' -- "$cur")
        ;;
    check)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--json --help' -- "$cur")
        else
            _pellam_files "$cur" lic dat
        fi
        ;;
    read)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--csv --help' -- "$cur")
        else
            _pellam_files "$cur" lic dat
        fi
        ;;
    settings)
        if [[ -z $subcommand ]]; then
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--json --help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W 'get set unset' -- "$cur")
            fi
        elif [[ $cur == -* ]]; then
            [[ $subcommand == set ]] && mapfile -t COMPREPLY < <(compgen -W '--force --help' -- "$cur")
        else
            # After get one name, after unset any number; after set, names
            # and texts alternate.
            local given=0
            for ((i = 1; i < COMP_CWORD; i++)); do
                [[ ${COMP_WORDS[i]} == -* ]] || given=$((given + 1))
            done
            given=$((given - 2))
            if [[ $subcommand == set ]]; then
                ((given % 2 == 0)) && _pellam_setting_names "$cur"
            elif [[ $subcommand == unset ]] || ((given == 0)); then
                _pellam_setting_names "$cur"
            fi
        fi
        ;;
    issued)
        # Its own command (show or import) is the first word after it that is
        # neither a flag nor a flag's value.
        local issued_command='' issued_at=0
        for ((i = 1; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == issued ]] && issued_at=$i && break
        done
        for ((i = issued_at + 1; i < COMP_CWORD; i++)); do
            word=${COMP_WORDS[i]}
            [[ $word == -* ]] && continue
            case ${COMP_WORDS[i - 1]} in
            --customer | --feature | --hostid | --since | --expiring-within) continue ;;
            esac
            issued_command=$word
            break
        done
        case $issued_command in
        '')
            case $prev in
            --customer | --feature | --hostid | --since | --expiring-within)
                # A value of the user's own.
                return 0
                ;;
            esac
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--customer --feature --hostid --since
                    --expiring-within --expired --json --csv --help' -- "$cur")
            else
                mapfile -t COMPREPLY < <(compgen -W 'show import' -- "$cur")
            fi
            ;;
        import)
            if [[ $cur == -* ]]; then
                mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur")
            else
                _pellam_files "$cur" lic dat jsonl json
                [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            fi
            ;;
        show)
            [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '--help' -- "$cur")
            ;;
        esac
        ;;
    verify)
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--json --help' -- "$cur")
        else
            _pellam_files "$cur" lic dat
        fi
        ;;
    renew)
        case $prev in
        -o | --output)
            _pellam_files "$cur" lic dat
            [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
            return 0
            ;;
        --days | --expiration | --customer)
            # A value of the user's own.
            return 0
            ;;
        esac
        # The ids are the user's own too.
        [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W '--days --expiration --permanent
            -o --output -y --yes --force --customer --help' -- "$cur")
        ;;
    help)
        [[ $COMP_CWORD -eq 2 ]] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        ;;
    esac
    return 0
}

_pellam()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
    else
        _pellam_files "$cur" lic dat
    fi
    return 0
}

complete -F _pellam_cli pellam-cli
complete -F _pellam pellam
