# fish completion for zarn-settings: what may follow at the cursor is asked of
# "zarn-settings complete INDEX WORD..." with the line's words.
function __zarn_settings_complete
    set -l words (commandline -opc)
    # The word at the cursor as typed, quotes and escapes taken away (an open quote closed).
    set -l current (commandline -ct)
    set -l first (string sub -l 1 -- $current)
    if contains -- "$first" "'" '"'; and test (count (string split -- $first $current)) -eq 2
        set current "$current$first"
    end
    set current (string unescape -- $current; or echo $current)
    set -l answer (command $words[1] complete (count $words) $words $current 2>/dev/null)
    or return
    set -l kind (string split ' ' -- $answer[1])
    switch $kind[1]
        case words
            printf '%s\n' $answer[2..-1]
        case folders
            __fish_complete_directories $current | string replace -r '\t.*' ''
        case files
            if test (count $kind) -eq 1
                __fish_complete_path $current
            else
                for f in (__fish_complete_path $current | string replace -r '\t.*' '')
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
