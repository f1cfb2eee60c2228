# PowerShell completion for zarn-settings: commands, options, files by their extensions, and
# the setting names and choices of the image already on the line, asked of
# "zarn-settings complete INDEX WORD...". Load it from your profile:
#   . "C:\Program Files\Zarn Setup\zarn-settings.ps1"
Register-ArgumentCompleter -Native -CommandName zarn-settings, zarn-settings.exe -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)
    $program = $commandAst.CommandElements[0].Extent.Text
    $words = @()
    $index = -1
    foreach ($element in $commandAst.CommandElements) {
        if ($element.Extent.StartOffset -gt $cursorPosition) { break }
        if ($element -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
            $text = $element.Value
        } else {
            $text = $element.Extent.Text
        }
        if ($element.Extent.EndOffset -ge $cursorPosition) {
            $text = $wordToComplete.Trim("'", '"')
            $index = $words.Count
        }
        $words += $text
    }
    if ($index -lt 0) { $index = $words.Count; $words += '' }
    $cur = $words[$index]
    $answer = @(& $program complete $index @words 2>$null)
    if ($answer.Count -eq 0) { return }
    $kind = $answer[0] -split ' '
    $quote = { param($w) if ($w -match "[\s'`"$;,(){}@&|<>#]") { "'" + ($w -replace "'", "''") + "'" } else { $w } }
    switch ($kind[0]) {
        'words' {
            $answer | Select-Object -Skip 1 | ForEach-Object {
                [System.Management.Automation.CompletionResult]::new((& $quote $_), $_, 'ParameterValue', $_)
            }
        }
        { $_ -in 'files', 'folders' } {
            $extensions = @($kind | Select-Object -Skip 1)
            Get-ChildItem -Path "$cur*" -ErrorAction SilentlyContinue | Where-Object {
                $_.PSIsContainer -or ($kind[0] -eq 'files' -and
                    ($extensions.Count -eq 0 -or $extensions -contains $_.Extension.TrimStart('.').ToLower()))
            } | ForEach-Object {
                $name = Resolve-Path -Relative $_.FullName
                [System.Management.Automation.CompletionResult]::new((& $quote $name), $_.Name, 'ProviderItem', $_.FullName)
            }
        }
    }
}
