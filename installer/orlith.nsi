; The Orlith installer: a per-user installation that needs no administrator rights.
;
; Built by the `orlith_installer` target (installer/CMakeLists.txt), which passes every input:
;   ORLITH_VERSION       the version shown to the system, e.g. 1.0.0
;   ORLITH_VERSION_QUAD  the same as four numbers, for the installer's own version block
;   ORLITH_EXE           orlith.exe with its bundle-type marker already set to NSS
;   ORLITH_LOADER_DLL    WebView2Loader.dll, which the program loads from its own folder
;   ORLITH_LOADER_NOTICE the loader maker's licence, which must ship with the DLL
;   ORLITH_LOADER_THIRD_PARTY the third-party notices of the loader maker's SDK
;   ORLITH_ICON          the product's icon
;   ORLITH_OUTFILE       where the installer is written
;   ORLITH_SIGN_UNINSTALLER (optional) the command that signs the uninstaller in place, run on
;                        it before it is packed (the installer is signed after it is written)
;
; Silent use: `setup.exe /S [/D=folder]` installs; `uninstall.exe /S` (the registered
; QuietUninstallString) uninstalls from a copy of itself in %TEMP%, so it returns at once and
; removes its own file too; `uninstall.exe /S _?=folder` runs in place and returns when done,
; leaving only itself. Both exit with 2 when orlith.exe is running and nothing was changed.

!macro REQUIRE_DEFINE NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined: build the installer through CMake (target orlith_installer)"
  !endif
!macroend
!insertmacro REQUIRE_DEFINE ORLITH_VERSION
!insertmacro REQUIRE_DEFINE ORLITH_VERSION_QUAD
!insertmacro REQUIRE_DEFINE ORLITH_EXE
!insertmacro REQUIRE_DEFINE ORLITH_LOADER_DLL
!insertmacro REQUIRE_DEFINE ORLITH_LOADER_NOTICE
!insertmacro REQUIRE_DEFINE ORLITH_LOADER_THIRD_PARTY
!insertmacro REQUIRE_DEFINE ORLITH_ICON
!insertmacro REQUIRE_DEFINE ORLITH_OUTFILE

Unicode true
; The program is x86-64 only; a 64-bit installer also sees the 64-bit registry and folders.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!ifdef ORLITH_SIGN_UNINSTALLER
  ; "%1" is the uninstaller makensis has just written; a failed signing fails the build.
  !uninstfinalize `${ORLITH_SIGN_UNINSTALLER} "%1"` = 0
!endif

!define PRODUCT "Orlith"
!define PUBLISHER "Orlith"
; The application's identifier: the same name as its profile folder under %LOCALAPPDATA%.
!define IDENTIFIER "com.orlith.cloud"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${ORLITH_OUTFILE}"
RequestExecutionLevel user
; Per-user programs go under the user's local application data, where no elevation is needed.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
; Installing again (an update) goes where the user put it the first time.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${ORLITH_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

; The same fields as orlith.exe's own version block, which has no copyright line either.
!pragma warning disable 9100
VIProductVersion "${ORLITH_VERSION_QUAD}"
VIFileVersion "${ORLITH_VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${ORLITH_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${ORLITH_VERSION}"

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ORLITH_ICON}"
!define MUI_UNICON "${ORLITH_ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\orlith.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; A running orlith.exe cannot be replaced or removed, and going on anyway would leave an old
; program beside a new loader, or files behind an uninstall that the system no longer lists.
; Windows refuses to open a running program's file for writing, which tells us it is running.
!macro DEFINE_WAIT_UNTIL_CLOSED PREFIX
  Function ${PREFIX}WaitUntilClosed
    check:
      IfFileExists "$INSTDIR\orlith.exe" 0 closed
      ClearErrors
      FileOpen $0 "$INSTDIR\orlith.exe" a
      IfErrors running
      FileClose $0
      Goto closed
    running:
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close it, then choose Retry." \
        /SD IDCANCEL IDRETRY check
      Abort "${PRODUCT} is running."
    closed:
  FunctionEnd
!macroend
!insertmacro DEFINE_WAIT_UNTIL_CLOSED ""
!insertmacro DEFINE_WAIT_UNTIL_CLOSED "un."

Function .onInit
  ; The per-user Start menu, not every user's.
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "${PRODUCT}" SectionProgram
  SectionIn RO
  Call WaitUntilClosed
  SetOutPath "$INSTDIR"
  File "/oname=orlith.exe" "${ORLITH_EXE}"
  File "/oname=WebView2Loader.dll" "${ORLITH_LOADER_DLL}"
  File "/oname=WebView2Loader.LICENSE.txt" "${ORLITH_LOADER_NOTICE}"
  File "/oname=WebView2Loader.NOTICE.txt" "${ORLITH_LOADER_THIRD_PARTY}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "${SHORTCUT}" "$INSTDIR\orlith.exe" "" "$INSTDIR\orlith.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${ORLITH_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$\"$INSTDIR\orlith.exe$\",0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the folder holds now, the uninstaller included, in KiB as Apps and features reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Removes by name exactly what the installer put down. The profile folder
; (%LOCALAPPDATA%\com.orlith.cloud: the web profile with the user's sign-in) is their data, not
; the program, and stays; the install folder goes only if nothing else was put in it.
Section "Uninstall"
  Call un.WaitUntilClosed
  Delete "$INSTDIR\orlith.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader.LICENSE.txt"
  Delete "$INSTDIR\WebView2Loader.NOTICE.txt"
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
