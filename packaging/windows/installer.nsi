; The Windows installer: the VST3 bundle where every Windows host scans, the
; factory presets in the VST3 presets folder for all users, the user guide
; and the licence, and an uninstaller registered in Apps & Features.
;
; scripts/package.sh stages the files and runs
;   makensis -DVERSION=x.y.z -DSTAGE=dir -DOUTFILE=file installer.nsi
; STAGE holds bundle/, presets/ and docs/, and the two lists it writes from
; them: install-files.nsh (File) and uninstall-files.nsh (Delete, RMDir), so
; the uninstaller removes exactly the files this installer put down.
;
; Signing: a signed release signs the uninstaller and the installer after
; makensis writes them, with
;   !uninstfinalize 'sign "%1"'
;   !finalize 'sign "%1"'
; placed here (sign being the release's Authenticode tool). Nothing is
; signed today.

; A 64-bit installer, for a 64-bit plug-in: it runs on 64-bit Windows
; alone, and it runs in a Wine prefix without 32-bit support.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; Installed files keep their staged time (the release's commit time).
; makensis writes no time of its own, so the same files give the same
; installer.
SetDateSave on

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"

!define PRODUCT "Ardyx TARV"
!define COMPANY "Ardyx"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\TARV"
BrandingText "${PRODUCT} ${VERSION}"

; The installer's own version record, shown in Windows' file properties.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}/docs/LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${PRODUCT} is a 64-bit plug-in; it needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    ; HKLM and the Program Files folders in their 64-bit views.
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

Section "Install"
    !include "${STAGE}/install-files.nsh"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
    !include "${STAGE}/uninstall-files.nsh"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
