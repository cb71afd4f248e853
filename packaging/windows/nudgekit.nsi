; The Windows installer: a per-user install into %LOCALAPPDATA%\Programs\Nudgekit that asks for no
; administrator rights, with a Start-menu shortcut, an entry in "Apps & features" and an uninstaller.
; The user's data folder (%APPDATA%\Nudgekit) belongs to the user: neither installing over an older
; version nor uninstalling touches it.
;
; Built by scripts/package-windows.sh, which defines VERSION, VERSION_QUAD, SOURCE_DIR, FILES_DIR (with the
; install-files.nsh and uninstall-files.nsh lists it made), SIZE_KB, OUT_FILE and LICENCE_FILE (the GPL's
; text with Windows line ends).

; The program is 64-bit only, and so is its installer: it runs wherever the program can.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define NAME "Nudgekit"
!define PUBLISHER "The Nudgekit developers"
!define HOMEPAGE "https://github.com/nudgekit/nudgekit"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nudgekit"
!define UNINSTALLER "Uninstall Nudgekit.exe"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "${NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
; An earlier install is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${SOURCE_DIR}\resources\nudgekit.ico"
!define MUI_UNICON "${SOURCE_DIR}\resources\nudgekit.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\nudgekit.exe"
; The GPL asks nothing of someone who only runs the program, so its page informs rather than asks for
; agreement; the licences of the other parts are installed in LICENSES.
!define MUI_LICENSEPAGE_TEXT_TOP "Nudgekit is free software, licensed under the GNU GPL, version 3 or later."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may share and change Nudgekit under these terms; you need not accept them to use it. The licences of the parts of Nudgekit that come from others are in the LICENSES folder of the installed program."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCE_FILE}"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE OwnFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; $0 is "yes" when the folder $1 holds nothing, or holds an earlier Nudgekit (its uninstaller).
Function IsOwnFolder
    StrCpy $0 "yes"
    IfFileExists "$1\${UNINSTALLER}" done
    ClearErrors
    FindFirst $2 $3 "$1\*.*"
    IfErrors done
next:
    StrCmp $3 "" close
    StrCmp $3 "." skip
    StrCmp $3 ".." skip
    StrCpy $0 "no"
    Goto close
skip:
    FindNext $2 $3
    IfErrors close
    Goto next
close:
    FindClose $2
done:
FunctionEnd

; The program gets a folder of its own: its uninstaller removes the files it wrote, and another
; program's files of the same name (a Qt DLL) must be neither overwritten nor removed. A picked folder
; that holds other things gets "Nudgekit" appended; when that one does too, the folder is refused.
Function OwnFolder
    StrCpy $1 "$INSTDIR"
    Call IsOwnFolder
    StrCmp $0 "yes" done
    StrCpy $INSTDIR "$INSTDIR\${NAME}"
    StrCpy $1 "$INSTDIR"
    Call IsOwnFolder
    StrCmp $0 "yes" done
    MessageBox MB_OK|MB_ICONSTOP "Nudgekit needs a folder of its own, and $INSTDIR holds other files. Choose an empty folder." /SD IDOK
    Abort
done:
FunctionEnd

Function OwnFolderPage
    Call OwnFolder
FunctionEnd

Section "Install"
    SetShellVarContext current
    ; Again for a silent install, whose folder came from /D= without the page.
    Call OwnFolder
    ; The files of an older version go first, so none of them is left beside the new ones. Its uninstaller
    ; runs in place (_?=) and leaves the data folder alone, as it always does.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $R0 $0
    StrCmp $0 "" fresh
    IfFileExists "$0\${UNINSTALLER}" 0 fresh
    ; /KEEPRUN: the start at login stays, as the new program takes the old one's place.
    ExecWait '"$0\${UNINSTALLER}" /S /KEEPRUN _?=$0'
    Delete "$0\${UNINSTALLER}"
fresh:
    !include "${FILES_DIR}\install-files.nsh"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\nudgekit.exe" "" "$INSTDIR\nudgekit.exe" 0
    ; An upgrade into another folder: the start at login still names the program just removed from the old
    ; one, and now names this one. A value that starts another copy is left alone (StrCmp ignores case, as
    ; Windows paths do).
    StrCmp $R0 "" runkept
    StrCmp $R0 $INSTDIR runkept
    ReadRegStr $1 HKCU "${RUN_KEY}" "${NAME}"
    StrCpy $2 '"$R0\nudgekit.exe"'
    StrLen $3 $2
    StrCpy $4 $1 $3
    StrCmp $4 $2 0 runkept
    WriteRegStr HKCU "${RUN_KEY}" "${NAME}" '"$INSTDIR\nudgekit.exe" --minimized'
runkept:

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\nudgekit.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; Only what the installer wrote: a folder the user chose may hold other files of theirs.
    !include "${FILES_DIR}\uninstall-files.nsh"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The start at login, unless it starts another copy of the program or an upgrade runs this.
    ${un.GetParameters} $0
    ClearErrors
    ${un.GetOptions} $0 "/KEEPRUN" $1
    IfErrors 0 kept
    ReadRegStr $0 HKCU "${RUN_KEY}" "${NAME}"
    StrCpy $1 '"$INSTDIR\nudgekit.exe"'
    StrLen $2 $1
    StrCpy $3 $0 $2
    StrCmp $3 $1 0 kept
    DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
kept:
SectionEnd
