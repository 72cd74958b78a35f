# fish completion for pellam, the window: its flags and a licence file.
complete -c pellam -s h -l help -d 'Show the usage'
complete -c pellam -s v -l version -d 'Show the version'
complete -c pellam -f -a '(__fish_complete_path (commandline -ct) | string match -rie -- "(?:\.(?:lic|dat)|/)\t")'
