; The installer's pages beyond the template's: the last one offers the
; README (unchecked, so that nothing opens unasked), the Start-menu page
; the template insists on passes by itself, and the folder's page, the
; first one seen, has no Back.

!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the README"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

Function BaleSkipPage
  Abort
FunctionEnd

Function BaleFirstPage
  GetDlgItem $0 $HWNDPARENT 3
  ShowWindow $0 0
FunctionEnd
