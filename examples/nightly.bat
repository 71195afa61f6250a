@ECHO OFF
REM WINGLORE: tonight's aviation history bulletins for the board.
REM Call it from the board's nightly event batch file with
REM CALL C:\BBS\WINGLORE\NIGHTLY.BAT, or let the Task Scheduler start it
REM (see schtasks.txt).
REM
REM WINGLORE.EXE reads WINGLORE.DAT from the current directory, so this
REM changes to the event file's directory first and returns to the
REM caller's directory at the end. Each night's transcript is appended
REM to WINGLORE.LOG below a line with the date and time. WINGLORE.EXE
REM always exits with status 0: a night that went wrong shows in the log
REM as "Finished with error!", "Halting!" or "in module WINGLORE".

IF NOT EXIST C:\BBS\WINGLORE\NUL GOTO :EOF
PUSHD C:\BBS\WINGLORE
>>WINGLORE.LOG ECHO ---- %DATE% %TIME% ----
WINGLORE.EXE /D:C:\BBS\BLT\AVIATION >>WINGLORE.LOG 2>&1
POPD
