; The Windows installer: makensis -DVERSION=x -DSTAGE=folder -DOUTFILE=file zarn-setup.nsi
; STAGE is the folder the zip is made of. Installs for all users into Program Files, with a
; Start-menu entry, the firmware image file types opened by the editor and an uninstaller
; that removes everything it put there.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"

!define NAME "Zarn Setup"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZarnSetup"
!define PROGID "ZarnSetup.FirmwareImage"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${KEY}" "InstallLocation"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the Start-menu folder too.
Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd
Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

!macro FileType EXT
  ; Offered as an opener of the type; a choice the user made already is left alone.
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  StrCmp $0 "" 0 +2
    WriteRegStr HKLM "Software\Classes\${EXT}" "" "${PROGID}"
!macroend
!macro UnFileType EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  ReadRegStr $0 HKLM "Software\Classes\${EXT}" ""
  StrCmp $0 "${PROGID}" 0 +2
    DeleteRegValue HKLM "Software\Classes\${EXT}" ""
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

Section "Zarn Setup"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\zarn-setup.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Firmware image"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\zarn-setup.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\zarn-setup.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\Applications\zarn-setup.exe\shell\open\command" "" '"$INSTDIR\zarn-setup.exe" "%1"'
  !insertmacro FileType ".rom"
  !insertmacro FileType ".bios"
  !insertmacro FileType ".bio"
  !insertmacro FileType ".fd"

  WriteRegStr HKLM "${KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "Zarn Setup"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\zarn-setup.exe"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro UnFileType ".rom"
  !insertmacro UnFileType ".bios"
  !insertmacro UnFileType ".bio"
  !insertmacro UnFileType ".fd"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "Software\Classes\Applications\zarn-setup.exe"
  DeleteRegKey HKLM "${KEY}"
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  ; Only what the installer put there: a file of the user's in the folder keeps it.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The editor's own settings of the user who uninstalls it (the recent files).
  SetShellVarContext current
  Delete "$APPDATA\zarn-setup\zarn-setup.ini"
  RMDir "$APPDATA\zarn-setup"
  SetShellVarContext all
SectionEnd
