@ECHO OFF
REM WINGLORE: tonight's aviation history bulletins for the board.
REM Call it from the board's nightly event batch file with
REM CALL C:\BBS\WINGLORE\NIGHTLY.BAT, or let the Task Scheduler start it
REM (see SCHTASKS.TXT). Put your board's folders and name in place of
REM C:\BBS\... and STARPORT.
REM
REM WINGLORE.EXE reads WINGLORE.DAT from the current folder, so this
REM changes to the event file's folder first and returns to the
REM caller's folder at the end; SETLOCAL keeps the board's name out of
REM the caller's batch. WINGLORE_BOARD_NAME names the board in the
REM bulletins' heading (printable ASCII, at most 50 characters). Each
REM night's transcript is appended to WINGLORE.LOG below a line with the
REM date and time. WINGLORE.EXE always exits with code 0, so a night on
REM which it could not be started at all adds "winglore did not run"
REM instead. A night that went wrong shows in the log as "Finished with
REM error!", "Halting!", "in module WINGLORE" or "did not run".

IF NOT EXIST C:\BBS\WINGLORE\NUL GOTO :EOF
SETLOCAL
SET WINGLORE_BOARD_NAME=this STARPORT BBS
PUSHD C:\BBS\WINGLORE
>>WINGLORE.LOG ECHO ---- %DATE% %TIME% ----
WINGLORE.EXE /D:C:\BBS\BLT\AVIATION >>WINGLORE.LOG 2>&1
IF NOT ERRORLEVEL 1 GOTO RAN
>>WINGLORE.LOG ECHO winglore did not run (status %ERRORLEVEL%)
:RAN
POPD
ENDLOCAL
