; The Windows installer: makensis -DVERSION=x -DSTAGE=folder -DOUTFILE=file zarn-setup.nsi
; STAGE is the folder the zip is made of. Installs for all users into Program Files, with a
; Start-menu entry, the firmware image file types opened by the editor, on request the program
; folder on the user's PATH (for zarn-settings.exe; /PATH in a silent install), and an
; uninstaller that removes everything it put there.
; SPDX-License-Identifier: MIT
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

!define NAME "Zarn Setup"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZarnSetup"
!define PROGID "ZarnSetup.FirmwareImage"

Name "${NAME} ${VERSION}"
; The window's title is the program and its version; NSIS would add " Setup" to it.
Caption "${NAME} ${VERSION}"
UninstallCaption "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${KEY}" "InstallLocation"

; The program's own icon on the installer and the uninstaller (makensis reads paths from the
; folder of this script).
!define MUI_ICON "../icons/zarn-setup.ico"
!define MUI_UNICON "../icons/zarn-setup.ico"
!define MUI_WELCOMEPAGE_TITLE "Installing ${NAME} ${VERSION}"
!define MUI_FINISHPAGE_TITLE "${NAME} ${VERSION} is installed"
!insertmacro MUI_PAGE_WELCOME
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the Start-menu folder too.
; .onInit comes after the sections it names.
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

Section "Zarn Setup" SecProgram
  SectionIn RO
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

; The user's own PATH (HKCU\Environment), which the programs the user starts afterwards get.
!define ENVIRONMENT "Environment"

; $R0: the PATH with the entry $R1 taken out, where it stands alone between semicolons.
!macro TakeOutOfPath UN
Function ${UN}TakeOutOfPath
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  StrCpy $R0 ";$R0;"
  StrCpy $R2 ";$R1;"
  StrLen $R3 $R2
  StrCpy $R4 0
  loop:
    StrCpy $R5 $R0 $R3 $R4
    StrCmp $R5 "" done
    StrCmp $R5 $R2 0 next
      StrCpy $R5 $R0 $R4
      IntOp $R4 $R4 + $R3
      StrCpy $R0 $R0 "" $R4
      StrCpy $R0 "$R5;$R0"
      StrCpy $R4 0
      Goto loop
    next:
    IntOp $R4 $R4 + 1
    Goto loop
  done:
  ; The semicolons added at either end, and only those.
  StrCpy $R0 $R0 "" 1
  StrCpy $R0 $R0 -1
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
FunctionEnd
!macroend
!insertmacro TakeOutOfPath ""
!insertmacro TakeOutOfPath "un."

Section /o "Add zarn-settings to my PATH" SecPath
  ReadRegStr $R0 HKCU "${ENVIRONMENT}" "Path"
  StrCpy $R1 "$INSTDIR"
  Call TakeOutOfPath
  StrCmp $R0 "" 0 +3
    StrCpy $R0 "$INSTDIR"
    Goto +2
    StrCpy $R0 "$R0;$INSTDIR"
  WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" $R0
  WriteRegDWORD HKLM "${KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

Section "Uninstall"
  ; The program folder out of the user's PATH, when the installer put it there.
  ReadRegDWORD $0 HKLM "${KEY}" "AddedToPath"
  StrCmp $0 1 0 pathDone
    ReadRegStr $R0 HKCU "${ENVIRONMENT}" "Path"
    StrCpy $R1 "$INSTDIR"
    Call un.TakeOutOfPath
    StrCmp $R0 "" 0 +3
      DeleteRegValue HKCU "${ENVIRONMENT}" "Path"
      Goto +2
      WriteRegExpandStr HKCU "${ENVIRONMENT}" "Path" $R0
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  pathDone:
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
  ; The editor's own settings of the user who uninstalls it (the recent files), where they are
  ; kept now and where earlier versions kept them; the user's settings files stay.
  SetShellVarContext current
  Delete "$APPDATA\Zarn Setup\zarn-setup.ini"
  RMDir "$APPDATA\Zarn Setup"
  Delete "$APPDATA\zarn-setup\zarn-setup.ini"
  RMDir "$APPDATA\zarn-setup"
  SetShellVarContext all
SectionEnd

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; /PATH: the PATH option in a silent install, where no page offers it.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PATH" $1
  IfErrors pathDone
    !insertmacro SelectSection ${SecPath}
  pathDone:
FunctionEnd
