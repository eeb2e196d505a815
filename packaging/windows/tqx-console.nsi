; The Windows installer of the console, made by scripts/cross-windows with NSIS (makensis).
; It installs the unpacked folder of the zip (the programs with every DLL and their data) under
; Program Files, a start-menu entry that starts the console in the user's Documents folder
; (where LOG.txt is written, as the working folder is on Debian), and an uninstaller that
; Windows' list of programs knows.
;   makensis -DVERSION=3.0.0 -DSOURCE=<unpacked folder> -DOUTFILE=<setup.exe> tqx-console.nsi

; The programs are 64-bit only, so the installer is too: it then runs where they run (a
; 64-bit Windows, or Wine without its 32-bit half).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define NAME "tqx-console"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\tqx-console"

Name "TQX2740 console ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "Software\${NAME}" "InstallDir"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\${NAME}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TQX2740 console"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tqx-console.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  CreateDirectory "$SMPROGRAMS\TQX2740"
  ; The shortcut's working folder is the one its output path names when it is made.
  SetShellVarContext current
  SetOutPath "$DOCUMENTS"
  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\TQX2740\TQX2740 console.lnk" "$INSTDIR\tqx-console.exe"
  CreateShortcut "$SMPROGRAMS\TQX2740\Uninstall.lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\TQX2740\TQX2740 console.lnk"
  Delete "$SMPROGRAMS\TQX2740\Uninstall.lnk"
  RMDir "$SMPROGRAMS\TQX2740"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\${NAME}"
SectionEnd
