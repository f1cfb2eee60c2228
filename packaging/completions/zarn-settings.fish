# fish completion for zarn-settings: what may follow at the cursor is asked of
# "zarn-settings complete INDEX WORD..." with the line's words.
function __zarn_settings_complete
    set -l words (commandline -opc)
    set -l current (commandline -ct)
    set -l answer (command zarn-settings complete (count $words) $words $current 2>/dev/null)
    or return
    set -l kind (string split ' ' -- $answer[1])
    switch $kind[1]
        case words
            printf '%s\n' $answer[2..-1]
        case folders
            __fish_complete_directories $current
        case files
            if test (count $kind) -eq 1
                __fish_complete_path $current
            else
                for f in (__fish_complete_path $current)
                    if string match -q -- '*/' $f
                        echo $f
                    else if string match -qir -- '\.('(string join '|' $kind[2..-1])')$' $f
                        echo $f
                    end
                end
            end
    end
end
complete -c zarn-settings -f -a '(__zarn_settings_complete)'
