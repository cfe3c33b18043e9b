; The QVX-1 installer for Windows: one program for both architectures.
; Made by scripts/package-windows.sh:
;   makensis -DVERSION=1.0.0 -DSTAGE=<staging folder> -DOUTFILE=<setup.exe> installer/qvx-1.nsi
; STAGE holds x64/ and x86/ (QVX1.dll, QVX1_SC.dll, QVX1_SCM.dll, QVX-1.clap,
; QVX-1.vst3/Contents/<arch>-win/QVX-1.vst3; qvxhost.exe in x64/) and
; Manual/ (QVX-1 Manual.html with its images).
;
; What goes where (each part a component):
;   64-bit plug-ins  VST 2 DLLs into the 64-bit VST 2 folder, QVX-1.clap into
;                    %CommonProgramFiles%\CLAP, the VST 3 bundle's x86_64-win
;                    module into %CommonProgramFiles%\VST3
;   32-bit plug-ins  VST 2 DLLs into the 32-bit VST 2 folder, QVX-1.clap into
;                    %CommonProgramFiles(x86)%\CLAP, the bundle's x86-win
;                    module into %CommonProgramFiles(x86)%\VST3
;   Manual           $INSTDIR\Manual, named by the value Manual of
;                    HKLM\Software\Tolvane Audio\QVX-1 in the registry view of
;                    each architecture whose plug-ins are installed
;   qvxhost          $INSTDIR\qvxhost.exe (x64)
; The VST 2 folders default to VSTPluginsPath of HKLM\SOFTWARE\VST in the
; view of their architecture, else to <Program Files>\VSTPlugins.
;
; Command line (silent mode too): /S, /D=<install folder> (last, unquoted),
; /VST64=<folder>, /VST32=<folder>.
;
; The uninstall entry records what was installed and where, and the
; uninstaller removes exactly that. An install over an earlier one keeps its
; folders and its entry; the components it had stay recorded.

!ifndef VERSION
  !error "VERSION is not defined (makensis -DVERSION=x.y.z)"
!endif
!ifndef STAGE
  !error "STAGE is not defined (makensis -DSTAGE=<staging folder>)"
!endif
!ifndef OUTFILE
  !define OUTFILE "QVX-1-${VERSION}-setup.exe"
!endif

!define PRODUCT "QVX-1"
!define COMPANY "Tolvane Audio"
!define PRODUCT_KEY "Software\${COMPANY}\${PRODUCT}"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST_KEY "SOFTWARE\VST"
!define MANUAL_NAME "QVX-1 Manual.html"

Unicode true
SetCompressor /SOLID lzma
SetCompressorDictSize 64  ; MB: the binaries of both architectures in one window
Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}"

!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

Var Vst64Dir      ; the chosen VST 2 folders
Var Vst32Dir
Var OldVst64Dir   ; those of an earlier install, if any
Var OldVst32Dir
Var Clap64Dir
Var Clap32Dir
Var Vst3Dir64
Var Vst3Dir32
Var NewVst64     ; 1 for each folder this install makes
Var NewVst32
Var NewClap64
Var NewClap32
Var NewVst3Dir64
Var NewVst3Dir32

; ---- Pages ----
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_COMPONENTS

!define MUI_PAGE_HEADER_TEXT "Manual and host folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where the manual, qvxhost and the uninstaller go."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The manual, qvxhost.exe and the uninstaller of ${PRODUCT} are installed in this folder."
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "64-bit VST 2 folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where 64-bit hosts look for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 64-bit VST 2 plug-ins (QVX1.dll, QVX1_SC.dll, QVX1_SCM.dll) are installed in this folder. Choose the folder your 64-bit host scans. The CLAP and VST 3 plug-ins go to their standard folders."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "64-bit VST 2 folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst64Dir
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnless64
!insertmacro MUI_PAGE_DIRECTORY

!define MUI_PAGE_HEADER_TEXT "32-bit VST 2 folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where 32-bit hosts look for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The 32-bit VST 2 plug-ins (QVX1.dll, QVX1_SC.dll, QVX1_SCM.dll) are installed in this folder. Choose the folder your 32-bit host scans; it must not be the 64-bit one."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "32-bit VST 2 folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst32Dir
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipUnless32
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- Shared pieces ----

; Stops unless the user is an administrator: the plug-ins go into folders and
; registry keys of the whole machine.
!macro RequireAdmin
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} is installed for every user of this computer, which needs an administrator's rights.$\r$\n$\r$\nRun this program as an administrator (right-click it, then Run as administrator)." /SD IDOK
    SetErrorLevel 740  ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

; Puts one file in place, never half-written: the whole new file is written
; next to the old one first, then takes its place. Where a running program
; holds the old one (a host that has loaded the plug-in), the new one takes
; its place at the next restart, and the reboot flag is set.
!macro PlaceFile SRC DIR NAME
  SetOutPath "${DIR}"
  File "/oname=${NAME}.new" "${SRC}"
  ClearErrors
  Delete "${DIR}\${NAME}"
  ${If} ${Errors}
    Rename /REBOOTOK "${DIR}\${NAME}.new" "${DIR}\${NAME}"
  ${Else}
    Rename "${DIR}\${NAME}.new" "${DIR}\${NAME}"
  ${EndIf}
!macroend

; The VST 2 DLLs of one folder, one architecture.
!macro RemoveVst2 DIR
  Delete /REBOOTOK "${DIR}\QVX1.dll"
  Delete /REBOOTOK "${DIR}\QVX1_SC.dll"
  Delete /REBOOTOK "${DIR}\QVX1_SCM.dll"
!macroend

; The CLAP module and the VST 3 module of one architecture, with the bundle's
; folders once they are empty.
!macro RemoveClapVst3 CLAPDIR VST3DIR ARCH
  Delete /REBOOTOK "${CLAPDIR}\QVX-1.clap"
  Delete /REBOOTOK "${VST3DIR}\QVX-1.vst3\Contents\${ARCH}\QVX-1.vst3"
  RMDir "${VST3DIR}\QVX-1.vst3\Contents\${ARCH}"
  RMDir "${VST3DIR}\QVX-1.vst3\Contents"
  RMDir "${VST3DIR}\QVX-1.vst3"
!macroend

; Notes that this install makes the folder (VAR set to 1), so that the
; uninstaller may remove it again once it is empty. A folder that was there
; stays. Written to the uninstall entry with the rest (WriteNewFolder).
!macro NoteNewFolder DIR VAR
  ${IfNot} ${FileExists} "${DIR}\*.*"
    StrCpy ${VAR} 1
  ${EndIf}
!macroend

!macro WriteNewFolder VAR NAME
  ${If} ${VAR} == 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Created ${NAME}" 1
  ${EndIf}
!macroend

!macro RemoveIfNew DIR NAME
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Created ${NAME}"
  ${If} $0 = 1
    RMDir "${DIR}"
  ${EndIf}
!macroend

; The standard folders of each architecture's CLAP and VST 3 plug-ins.
!macro StandardFolders
  StrCpy $Clap64Dir "$COMMONFILES64\CLAP"
  StrCpy $Vst3Dir64 "$COMMONFILES64\VST3"
  StrCpy $Clap32Dir "$COMMONFILES32\CLAP"
  StrCpy $Vst3Dir32 "$COMMONFILES32\VST3"
!macroend

; Makes the folder (with its parents) and proves it writable, or stops the
; install with a message before anything is copied there.
Function EnsureWritable  ; $R9: the folder
  Push $0
  ClearErrors
  CreateDirectory "$R9"
  ClearErrors
  FileOpen $0 "$R9\qvx-1-install.tmp" w
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} cannot be installed in$\r$\n$R9$\r$\nThe folder cannot be made or written to. Choose another folder, or check that you may write to it." /SD IDOK
    Pop $0
    SetErrorLevel 5  ; ERROR_ACCESS_DENIED
    Abort "Cannot write to $R9"
  ${EndIf}
  FileClose $0
  Delete "$R9\qvx-1-install.tmp"
  Pop $0
FunctionEnd

; ---- Installer ----

; Every folder written to, checked before anything is copied.
Section "-Check folders"
  Call CheckFolders
SectionEnd

SetOverwrite on

Section "64-bit plug-ins (VST 2, CLAP, VST 3)" SecX64
  SetRegView 64
  ; The earlier install's DLLs, where it had them elsewhere.
  ${If} $OldVst64Dir != ""
  ${AndIf} $OldVst64Dir != $Vst64Dir
    !insertmacro RemoveVst2 $OldVst64Dir
    !insertmacro RemoveIfNew $OldVst64Dir "VST2Folder64"
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "Created VST2Folder64"
  ${EndIf}
  !insertmacro PlaceFile "${STAGE}/x64/QVX1.dll" "$Vst64Dir" "QVX1.dll"
  !insertmacro PlaceFile "${STAGE}/x64/QVX1_SC.dll" "$Vst64Dir" "QVX1_SC.dll"
  !insertmacro PlaceFile "${STAGE}/x64/QVX1_SCM.dll" "$Vst64Dir" "QVX1_SCM.dll"
  !insertmacro PlaceFile "${STAGE}/x64/QVX-1.clap" "$Clap64Dir" "QVX-1.clap"
  !insertmacro PlaceFile "${STAGE}/x64/QVX-1.vst3/Contents/x86_64-win/QVX-1.vst3" "$Vst3Dir64\QVX-1.vst3\Contents\x86_64-win" "QVX-1.vst3"
  SetRegView 64
  WriteRegStr HKLM "${UNINSTALL_KEY}" "VST2Folder64" $Vst64Dir
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Installed64" 1
SectionEnd

Section "32-bit plug-ins (VST 2, CLAP, VST 3)" SecX86
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} $OldVst32Dir != ""
  ${AndIf} $OldVst32Dir != $Vst32Dir
    !insertmacro RemoveVst2 $OldVst32Dir
    !insertmacro RemoveIfNew $OldVst32Dir "VST2Folder32"
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "Created VST2Folder32"
  ${EndIf}
  !insertmacro PlaceFile "${STAGE}/x86/QVX1.dll" "$Vst32Dir" "QVX1.dll"
  !insertmacro PlaceFile "${STAGE}/x86/QVX1_SC.dll" "$Vst32Dir" "QVX1_SC.dll"
  !insertmacro PlaceFile "${STAGE}/x86/QVX1_SCM.dll" "$Vst32Dir" "QVX1_SCM.dll"
  !insertmacro PlaceFile "${STAGE}/x86/QVX-1.clap" "$Clap32Dir" "QVX-1.clap"
  !insertmacro PlaceFile "${STAGE}/x86/QVX-1.vst3/Contents/x86-win/QVX-1.vst3" "$Vst3Dir32\QVX-1.vst3\Contents\x86-win" "QVX-1.vst3"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "VST2Folder32" $Vst32Dir
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Installed32" 1
SectionEnd

Section "User's manual" SecManual
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  SetOutPath "$INSTDIR\Manual"
  File /r "${STAGE}/Manual/*.*"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledManual" 1
SectionEnd

Section "qvxhost (64-bit command-line host)" SecHost
  SetRegView 64
  !insertmacro PlaceFile "${STAGE}/x64/qvxhost.exe" "$INSTDIR" "qvxhost.exe"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "InstalledHost" 1
SectionEnd

; The Manual value of each architecture's view, the uninstaller and its entry.
Section "-Registry and uninstaller"
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "InstalledManual"
  ReadRegDWORD $2 HKLM "${UNINSTALL_KEY}" "Installed64"
  ReadRegDWORD $3 HKLM "${UNINSTALL_KEY}" "Installed32"
  ${If} $1 = 1
    ${If} $2 = 1
      SetRegView 64
      WriteRegStr HKLM "${PRODUCT_KEY}" "Manual" "$INSTDIR\Manual\${MANUAL_NAME}"
    ${EndIf}
    ${If} $3 = 1
      SetRegView 32
      WriteRegStr HKLM "${PRODUCT_KEY}" "Manual" "$INSTDIR\Manual\${MANUAL_NAME}"
    ${EndIf}
  ${EndIf}

  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
  SetOutPath $INSTDIR
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  !insertmacro WriteNewFolder $NewVst64 "VST2Folder64"
  !insertmacro WriteNewFolder $NewClap64 "CLAPFolder64"
  !insertmacro WriteNewFolder $NewVst3Dir64 "VST3Folder64"
  !insertmacro WriteNewFolder $NewVst32 "VST2Folder32"
  !insertmacro WriteNewFolder $NewClap32 "CLAPFolder32"
  !insertmacro WriteNewFolder $NewVst3Dir32 "VST3Folder32"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\Uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\Uninstall.exe$\" /S"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" $INSTDIR
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB: the selected components' files.
  StrCpy $0 0
  ${ForEach} $4 ${SecX64} ${SecHost} + 1
    ${If} ${SectionIsSelected} $4
      SectionGetSize $4 $5
      IntOp $0 $0 + $5
    ${EndIf}
  ${Next}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "Some ${PRODUCT} files are in use by a running program. They will be replaced when Windows restarts; until then that program keeps the version it has loaded." /SD IDOK
    SetErrorLevel 3010  ; ERROR_SUCCESS_REBOOT_REQUIRED
  ${EndIf}
SectionEnd

; ---- The installer's start and pages (after the sections, whose ids they use) ----

Function .onInit
  !insertmacro RequireAdmin
  !insertmacro StandardFolders
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    ; No 64-bit plug-ins or host on a 32-bit Windows.
    !insertmacro UnselectSection ${SecX64}
    !insertmacro SetSectionFlag ${SecX64} ${SF_RO}
    !insertmacro UnselectSection ${SecHost}
    !insertmacro SetSectionFlag ${SecHost} ${SF_RO}
  ${EndIf}

  ; An earlier install: its folders, unless the command line names others.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $OldVst64Dir HKLM "${UNINSTALL_KEY}" "VST2Folder64"
  ReadRegStr $OldVst32Dir HKLM "${UNINSTALL_KEY}" "VST2Folder32"
  ${If} $INSTDIR == ""  ; no /D=
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${ElseIf} ${RunningX64}
      StrCpy $INSTDIR "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
    ${Else}
      StrCpy $INSTDIR "$PROGRAMFILES32\${COMPANY}\${PRODUCT}"
    ${EndIf}
  ${EndIf}

  StrCpy $Vst64Dir $OldVst64Dir
  ${If} $Vst64Dir == ""
    SetRegView 64
    ReadRegStr $Vst64Dir HKLM "${VST_KEY}" "VSTPluginsPath"
    ${If} $Vst64Dir == ""
      StrCpy $Vst64Dir "$PROGRAMFILES64\VSTPlugins"
    ${EndIf}
  ${EndIf}
  StrCpy $Vst32Dir $OldVst32Dir
  ${If} $Vst32Dir == ""
    SetRegView 32
    ReadRegStr $Vst32Dir HKLM "${VST_KEY}" "VSTPluginsPath"
    ${If} $Vst32Dir == ""
      StrCpy $Vst32Dir "$PROGRAMFILES32\VSTPlugins"
    ${EndIf}
  ${EndIf}
  SetRegView lastused

  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/VST64=" $2
  ${IfNot} ${Errors}
    StrCpy $Vst64Dir $2
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/VST32=" $2
  ${IfNot} ${Errors}
    StrCpy $Vst32Dir $2
  ${EndIf}
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

Function CheckFolders
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecX64}
  ${AndIf} ${SectionIsSelected} ${SecX86}
  ${AndIf} $Vst64Dir == $Vst32Dir
    MessageBox MB_OK|MB_ICONSTOP "The 64-bit and the 32-bit VST 2 plug-ins have the same names: they need two different folders." /SD IDOK
    SetErrorLevel 87  ; ERROR_INVALID_PARAMETER
    Abort "The two VST 2 folders are the same"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecX64}
    !insertmacro NoteNewFolder $Vst64Dir $NewVst64
    !insertmacro NoteNewFolder $Clap64Dir $NewClap64
    !insertmacro NoteNewFolder $Vst3Dir64 $NewVst3Dir64
    StrCpy $R9 $Vst64Dir
    Call EnsureWritable
    StrCpy $R9 $Clap64Dir
    Call EnsureWritable
    StrCpy $R9 $Vst3Dir64
    Call EnsureWritable
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecX86}
    !insertmacro NoteNewFolder $Vst32Dir $NewVst32
    !insertmacro NoteNewFolder $Clap32Dir $NewClap32
    !insertmacro NoteNewFolder $Vst3Dir32 $NewVst3Dir32
    StrCpy $R9 $Vst32Dir
    Call EnsureWritable
    StrCpy $R9 $Clap32Dir
    Call EnsureWritable
    StrCpy $R9 $Vst3Dir32
    Call EnsureWritable
  ${EndIf}
  StrCpy $R9 $INSTDIR
  Call EnsureWritable
FunctionEnd

Function SkipUnless64
  ${IfNot} ${SectionIsSelected} ${SecX64}
    Abort
  ${EndIf}
FunctionEnd

Function SkipUnless32
  ${IfNot} ${SectionIsSelected} ${SecX86}
    Abort
  ${EndIf}
FunctionEnd

; ---- Uninstaller ----

Function un.onInit
  !insertmacro RequireAdmin
FunctionEnd

Section "Uninstall"
  !insertmacro StandardFolders
  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
  ReadRegStr $Vst64Dir HKLM "${UNINSTALL_KEY}" "VST2Folder64"
  ReadRegStr $Vst32Dir HKLM "${UNINSTALL_KEY}" "VST2Folder32"

  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Installed64"
  ${If} $0 = 1
    ${If} $Vst64Dir != ""
      !insertmacro RemoveVst2 $Vst64Dir
      !insertmacro RemoveIfNew $Vst64Dir "VST2Folder64"
    ${EndIf}
    !insertmacro RemoveClapVst3 $Clap64Dir $Vst3Dir64 "x86_64-win"
    !insertmacro RemoveIfNew $Clap64Dir "CLAPFolder64"
    !insertmacro RemoveIfNew $Vst3Dir64 "VST3Folder64"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Installed32"
  ${If} $0 = 1
    ${If} $Vst32Dir != ""
      !insertmacro RemoveVst2 $Vst32Dir
      !insertmacro RemoveIfNew $Vst32Dir "VST2Folder32"
    ${EndIf}
    !insertmacro RemoveClapVst3 $Clap32Dir $Vst3Dir32 "x86-win"
    !insertmacro RemoveIfNew $Clap32Dir "CLAPFolder32"
    !insertmacro RemoveIfNew $Vst3Dir32 "VST3Folder32"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InstalledManual"
  ${If} $0 = 1
    RMDir /r /REBOOTOK "$INSTDIR\Manual"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "InstalledHost"
  ${If} $0 = 1
    Delete /REBOOTOK "$INSTDIR\qvxhost.exe"
  ${EndIf}

  ; The Manual value in both views, and the product's key once it is empty.
  ${If} ${RunningX64}
    SetRegView 64
    DeleteRegValue HKLM "${PRODUCT_KEY}" "Manual"
    DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
    DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
  ${EndIf}
  SetRegView 32
  DeleteRegValue HKLM "${PRODUCT_KEY}" "Manual"
  DeleteRegKey /ifempty HKLM "${PRODUCT_KEY}"
  DeleteRegKey /ifempty HKLM "Software\${COMPANY}"

  Delete "$INSTDIR\Uninstall.exe"
  RMDir $INSTDIR
  ; The maker's folder, when the install folder was the default one in it.
  ${GetParent} $INSTDIR $1
  ${GetFileName} $1 $2
  ${If} $2 == "${COMPANY}"
    RMDir $1
  ${EndIf}

  ${If} ${RunningX64}
    SetRegView 64
  ${Else}
    SetRegView 32
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ${If} ${RebootFlag}
    MessageBox MB_OK|MB_ICONINFORMATION "Some ${PRODUCT} files are in use by a running program. They will be removed when Windows restarts." /SD IDOK
    SetErrorLevel 3010
  ${EndIf}
SectionEnd
