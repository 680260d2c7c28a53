; Kestrova's installer for 64-bit Windows. tools/ci/windows-package.sh builds it; every input comes
; from the command line, so nothing here depends on where the build lives:
;   makensis -DVERSION=1.0.6 -DVST3_BUNDLE=<Kestrova.vst3 folder> -DCLAP_MODULE=<Kestrova.clap>
;            -DPRESET_LIST=<presets.nsh> -DAPP_EXE=<Kestrova.exe> -DRENDER_EXE=<kestrova-render.exe>
;            -DLICENSE_FILE=<LICENSE> -DOUTDIR=<folder> Kestrova.nsi
; PRESET_LIST defines the macros InstallPresets and RemovePresets: a File line and a Delete line
; (in PRESETS_DIR) for each factory .vstpreset file.

!macro RequireDefine name
    !ifndef ${name}
        !error "pass -D${name}=... to makensis"
    !endif
!macroend
!insertmacro RequireDefine VERSION
!insertmacro RequireDefine VST3_BUNDLE
!insertmacro RequireDefine CLAP_MODULE
!insertmacro RequireDefine PRESET_LIST
!insertmacro RequireDefine APP_EXE
!insertmacro RequireDefine RENDER_EXE
!insertmacro RequireDefine LICENSE_FILE
!insertmacro RequireDefine OUTDIR

; A 64-bit installer: 32-bit Windows refuses to start the image at all, so nothing of it can run
; there, and $PROGRAMFILES64 and the registry need no redirection.
Target amd64-unicode
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define COMPANY "Kestrova Audio"
!define WEBSITE "https://kestrova.audio"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova"
; Hosts look for plug-ins in the common VST3 and CLAP folders only, so they are not the user's choice.
!define BUNDLE_DIR "$COMMONFILES64\VST3\Kestrova.vst3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
; Hosts read every user's VST3 presets from the common "VST3 Presets" folder in ProgramData (the
; all-users $APPDATA), in a folder per company and plug-in.
!define PRESETS_COMMON_DIR "$APPDATA\VST3 Presets"
!define PRESETS_COMPANY_DIR "${PRESETS_COMMON_DIR}\${COMPANY}"
!define PRESETS_DIR "${PRESETS_COMPANY_DIR}\Kestrova"
!define SHORTCUT "$SMPROGRAMS\Kestrova.lnk"

Name "Kestrova"
BrandingText "Kestrova ${VERSION}"
OutFile "${OUTDIR}\Kestrova-${VERSION}-win64-setup.exe"
InstallDir "$PROGRAMFILES64\Kestrova"
; An update goes where the last install went.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Kestrova"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Kestrova ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "LegalCopyright" "${COMPANY}, GNU General Public License version 3"

!include MUI2.nsh
!include FileFunc.nsh
!include "${PRESET_LIST}"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
; The GPL asks for no acceptance to use the program, so the page shows it and moves on.
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Kestrova is free software: you may use, share and change it under these terms."
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will install the Kestrova app and the kestrova-render command in the following folder. The VST3 and CLAP plug-ins and the VST3 presets go to the common VST3, CLAP and VST3 Presets folders, where hosts look for them."
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the machine: the shortcut in the common Start menu, the uninstall entry in the
; registry view that Windows' list of programs reads.
!macro ForAllUsers
    SetShellVarContext all
    SetRegView 64
!macroend

Function .onInit
    !insertmacro ForAllUsers
FunctionEnd

Function un.onInit
    !insertmacro ForAllUsers
FunctionEnd

Section "Kestrova"
    SetOutPath "$INSTDIR"
    File "${APP_EXE}"
    File "${RENDER_EXE}"
    File "/oname=LICENSE.txt" "${LICENSE_FILE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ; The bundle's files one by name, as the uninstaller removes them.
    SetOutPath "${BUNDLE_DIR}\Contents\x86_64-win"
    File "${VST3_BUNDLE}\Contents\x86_64-win\Kestrova.vst3"

    SetOutPath "${CLAP_DIR}"
    File "/oname=Kestrova.clap" "${CLAP_MODULE}"

    SetOutPath "${PRESETS_DIR}"
    !insertmacro InstallPresets

    ; Shortcuts take their working folder from the output path.
    SetOutPath "$INSTDIR"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\Kestrova.exe"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "${BUNDLE_DIR}" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    ${GetSize} "${CLAP_DIR}" "/M=Kestrova.clap /S=0K /G=0" $3 $1 $2
    IntOp $0 $0 + $3
    ${GetSize} "${PRESETS_DIR}" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Kestrova"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Exactly what the section installed; a folder goes only once it is empty, so nothing that someone
; else put there is touched. The common VST3, CLAP and VST3 Presets folders belong to every plug-in
; and stay.
Section "Uninstall"
    Delete "$INSTDIR\Kestrova.exe"
    Delete "$INSTDIR\kestrova-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    Delete "${BUNDLE_DIR}\Contents\x86_64-win\Kestrova.vst3"
    RMDir "${BUNDLE_DIR}\Contents\x86_64-win"
    RMDir "${BUNDLE_DIR}\Contents"
    RMDir "${BUNDLE_DIR}"

    Delete "${CLAP_DIR}\Kestrova.clap"

    !insertmacro RemovePresets
    RMDir "${PRESETS_DIR}"
    RMDir "${PRESETS_COMPANY_DIR}"

    Delete "${SHORTCUT}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
