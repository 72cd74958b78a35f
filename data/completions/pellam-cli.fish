# fish completion for pellam-cli: the commands, their flags, the licence type
# and sharing words, and file names by what each flag reads.

set -l commands make check read settings help
set -a commands issued verify renew

# Files whose names end in one of the given extensions, and directories.
function __pellam_files
    set -l token (commandline -ct)
    for name in $token*
        if test -d $name
            echo $name/
        else
            set -l lower (string lower -- $name)
            for ext in $argv
                if string match -q -- "*.$ext" $lower
                    echo $name
                    break
                end
            end
        end
    end
end

complete -c pellam-cli -f
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -l help -d 'Show the help'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a make -d 'Compose licence entries and write them out'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a check -d 'Check licence files line by line'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a read -d 'Print the entries of a licence file'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a settings -d 'List, get, set or unset the stored values'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a help -d 'Show the help of a command'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a issued -d 'List the register of issued licences'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Say whether licence files were issued as they stand'
complete -c pellam-cli -n "not __fish_seen_subcommand_from $commands" -a renew -d 'Issue recorded licences again with a new expiration'

# make
set -l make "__fish_seen_subcommand_from make"
complete -c pellam-cli -n $make -l input -x -a '(__pellam_files jsonl json csv; echo -)' -d 'Read the entries from a file'
complete -c pellam-cli -n $make -l format -x -a 'csv jsonl' -d 'Form of the input'
complete -c pellam-cli -n $make -l delimiter -x -a ', \; tab' -d 'What separates the cells of a CSV input'
complete -c pellam-cli -n $make -s o -l output -x -a '(__pellam_files lic dat; echo -)' -d 'Write the licence file here'
complete -c pellam-cli -n $make -s y -l yes -d 'Answer Yes to the questions'
complete -c pellam-cli -n $make -l force -d 'Write entries that the check refuses'
complete -c pellam-cli -n $make -l customer -x -d 'The customer the register records the entries for'
complete -c pellam-cli -n $make -l no-record -d 'Write without recording in the register'
complete -c pellam-cli -n $make -l feature -x -d 'Feature name'
complete -c pellam-cli -n $make -l expiration -x -d 'Expiration date, d-mmm-yyyy or yyyy-mm-dd'
complete -c pellam-cli -n $make -l permanent -d 'A licence that never expires'
complete -c pellam-cli -n $make -l days -x -d 'Expires this many days from today'
complete -c pellam-cli -n $make -l type -x -a 'demo floating node-locked run-anywhere' -d 'Licence type'
complete -c pellam-cli -n $make -l count -x -d 'Number of licences (floating)'
complete -c pellam-cli -n $make -l server-name -x -a '(__fish_print_hostnames)' -d 'Licence server host (floating)'
complete -c pellam-cli -n $make -l server-hostid -x -d 'Licence server host id (floating)'
complete -c pellam-cli -n $make -l hostid -x -d 'Host id of the machine (node-locked)'
complete -c pellam-cli -n $make -l version -x -d 'Feature version'
complete -c pellam-cli -n $make -l start-date -x -d 'Start date, d-mmm-yyyy, yyyy-mm-dd or today'
complete -c pellam-cli -n $make -l sharing -x -a 'none user host user-and-host site' -d 'Which uses count as one (floating)'
complete -c pellam-cli -n $make -l port -x -d 'TCP port of the licence server'
complete -c pellam-cli -n $make -l spx -x -d 'SPX address of the licence server'
complete -c pellam-cli -n $make -l vendor -x -d 'Vendor name'
complete -c pellam-cli -n $make -l daemon-path -r -F -d 'Path of the vendor daemon'
complete -c pellam-cli -n $make -l vendor-info -x -d "Free text for the vendor's program"

# check and read
complete -c pellam-cli -n "__fish_seen_subcommand_from check" -l json -d 'Print the findings as JSON Lines'
complete -c pellam-cli -n "__fish_seen_subcommand_from check read" -a '(__pellam_files lic dat)'
complete -c pellam-cli -n "__fish_seen_subcommand_from read" -l csv -d 'Print CSV instead of JSON Lines'

# settings
set -l settings "__fish_seen_subcommand_from settings"
set -l names "'Start Date' 'Vendor Data' Version 'License Sharing' 'TCP/IP Port' 'SPX Address' 'Vendor Daemon' 'Vendor Name'"
complete -c pellam-cli -n "$settings; and not __fish_seen_subcommand_from get set unset" -l json -d 'List as JSON'
complete -c pellam-cli -n "$settings; and not __fish_seen_subcommand_from get set unset" -a get -d 'Print the text of one value'
complete -c pellam-cli -n "$settings; and not __fish_seen_subcommand_from get set unset" -a set -d 'Store values'
complete -c pellam-cli -n "$settings; and not __fish_seen_subcommand_from get set unset" -a unset -d 'Remove stored values'
complete -c pellam-cli -n "$settings; and __fish_seen_subcommand_from set" -l force -d 'Store texts that the check refuses'
complete -c pellam-cli -n "$settings; and __fish_seen_subcommand_from get; and test (count (commandline -opc)) -eq 3" -a $names
complete -c pellam-cli -n "$settings; and __fish_seen_subcommand_from unset" -a $names
complete -c pellam-cli -n "$settings; and __pellam_setting_name_next" -a $names

# After "settings set", names and texts alternate; flags stand outside them.
function __pellam_setting_name_next
    set -l given 0
    set -l after_set 0
    for token in (commandline -opc)
        if test $after_set -eq 1
            string match -q -- '-*' $token; or set given (math $given + 1)
        else if test "$token" = set
            set after_set 1
        end
    end
    test $after_set -eq 1; and test (math $given % 2) -eq 0
end

# issued, issued show, issued import
set -l issued "__fish_seen_subcommand_from issued"
set -l listing "$issued; and not __fish_seen_subcommand_from show import"
complete -c pellam-cli -n $listing -l customer -x -d "Only this customer's records"
complete -c pellam-cli -n $listing -l feature -x -d 'Only records of this feature'
complete -c pellam-cli -n $listing -l hostid -x -d 'Only records for this host id or server host id'
complete -c pellam-cli -n $listing -l since -x -d 'Only records issued on this day or later'
complete -c pellam-cli -n $listing -l expiring-within -x -d 'Only licences expiring within this many days'
complete -c pellam-cli -n $listing -l expired -d 'Only licences that expired before today'
complete -c pellam-cli -n $listing -l json -d 'Print JSON Lines'
complete -c pellam-cli -n $listing -l csv -d 'Print CSV'
complete -c pellam-cli -n $listing -a show -d 'Show one record with its lines and renewals'
complete -c pellam-cli -n $listing -a import -d 'Record licence files or an issued --json export'
complete -c pellam-cli -n "$issued; and __fish_seen_subcommand_from import" -a '(__pellam_files lic dat jsonl json; echo -)'
complete -c pellam-cli -n "$issued; and __fish_seen_subcommand_from show import" -l help -d 'Show the help'

# verify
complete -c pellam-cli -n "__fish_seen_subcommand_from verify" -l json -d 'Print the verdicts as JSON Lines'
complete -c pellam-cli -n "__fish_seen_subcommand_from verify" -a '(__pellam_files lic dat)'

# help
complete -c pellam-cli -n "__fish_seen_subcommand_from help" -a "$commands"

# renew
set -l renew "__fish_seen_subcommand_from renew"
complete -c pellam-cli -n $renew -l days -x -d 'Expire this many days from today'
complete -c pellam-cli -n $renew -l expiration -x -d 'New expiration date, d-mmm-yyyy or yyyy-mm-dd'
complete -c pellam-cli -n $renew -l permanent -d 'Never expire'
complete -c pellam-cli -n $renew -s o -l output -x -a '(__pellam_files lic dat; echo -)' -d 'Write the licence file here'
complete -c pellam-cli -n $renew -s y -l yes -d 'Answer Yes to the questions'
complete -c pellam-cli -n $renew -l force -d 'Write entries that the check refuses'
complete -c pellam-cli -n $renew -l customer -x -d 'The customer the renewals are recorded for'
complete -c pellam-cli -n $renew -l help -d 'Show the help'
