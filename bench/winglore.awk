# The program's nightly job as an awk script, for timing the program against
# a plain interpreter doing the same work. Run it like the program, in the
# folder that holds WINGLORE.DAT, under the C locale so every byte stays a
# byte:
#
#   LC_ALL=C awk -f winglore.awk /D:OUT
#
# It writes the same console lines and the same OUT.BBS and OUT.CLR, byte for
# byte: the event file's lines are split by the program's rules (a CR ends a
# line and swallows an LF right after it, an LF that follows no line-ending
# CR is text and makes a CR right after it text too, NUL bytes are dropped,
# 0x1A ends the file), the clock is read for every line, and the first 30 of
# today's lines are kept.
#
# Left out, since a timing run never meets them: the checks of the bulletin
# names, matching names that differ only in case, the failure reports (a
# missing event file is awk's own error), and the 32,766-byte limit on a
# line.

BEGIN {
  kCredit = "(C) 2026 The WINGLORE Authors"
  kBoard = "this SPITFIRE BBS"
  kSlots = 30
  ESC = "\033"
  ORS = "\r\n"  # console lines and bulletin lines alike end in CR LF

  # Every CR is a possible line end; the rules below decide which ones are.
  RS = "\r"

  tail = ""
  for (i = 1; i < ARGC; i++) tail = tail (i > 1 ? " " : "") ARGV[i]
  sub(/^ +/, "", tail)
  if ((cut = index(tail, "\r")) > 0) tail = substr(tail, 1, cut - 1)
  tail = toupper(tail)
  base = BulletinBase(tail)

  print "WINGLORE.EXE v1.0 " kCredit
  print ""
  print "Reading Command Line Parameters."
  print "Command= " tail
  if (base == "") {
    print "Required Command Line Parameter Missing!  Halting!"
    is_halted = 1
    exit
  }
  print "Initializing Array."
  print "Reading WINGLORE.DAT."
  # A missing event file is reported by awk itself, not as the program does.
  ARGV[1] = "WINGLORE.DAT"
  ARGC = 2
  print "Processing Events."

  count = 0
  line = ""
  cr_ended_line = 0   # the CR before this segment ended a line
  bytes_seen = 0
}

# The value after the first "/D:", up to a blank that is not the last byte.
function BulletinBase(text,    at, value, blank) {
  at = index(text, "/D:")
  if (at == 0) return ""
  value = substr(text, at + 3)
  blank = index(value, " ")
  if (blank > 0) value = substr(value, 1, blank - 1)
  return value
}

function Keep(record,    now) {
  # The clock for every line, converted to a date only when it leaves the
  # day last seen.
  now = systime()
  if (now < day_start || now >= day_end) {
    today_key = strftime("%m-%d", now)
    day_start = mktime(strftime("%Y %m %d 00 00 00", now))
    day_end = mktime(strftime("%Y %m %d 24 00 00", now))
  }
  if (substr(record, 1, 5) == today_key && count < kSlots) {
    slot[++count] = record
  }
}

# $0 is what stands between two CRs (or before the first, or after the last).
{
  bytes_seen += length($0) + 1
  segment = $0
  if (cr_ended_line && substr(segment, 1, 1) == "\n") {
    segment = substr(segment, 2)
  }
  if ((mark = index(segment, "\032")) > 0) {
    segment = substr(segment, 1, mark - 1)
    is_at_mark = 1
  }
  if (index(segment, "\0") > 0) gsub(/\0/, "", segment)
  line = line segment
  if (is_at_mark) exit
  if (substr(segment, length(segment), 1) == "\n") {
    # A CR right after a text LF is text.
    line = line "\r"
    cr_ended_line = 0
    ends_in_text_cr = 1
    next
  }
  Keep(line)
  line = ""
  cr_ended_line = 1
  ends_in_text_cr = 0
}

function WriteRecords(file, year_colour, text_colour,    k, record) {
  for (k = 1; k <= count; k++) {
    record = slot[k]
    if (substr(record, 11, 1) == "C") {
      print "     " text_colour substr(record, 12, 70) > file
    } else {
      print year_colour substr(record, 7, 4) text_colour \
            substr(record, 11, 70) > file
    }
  }
}

function ShellQuoted(text) {
  gsub(/'/, "'\\''", text)
  return "'" text "'"
}

END {
  if (is_halted) exit
  if (line != "") {
    # A last segment with no CR after it still counted one: the text CR it
    # seemed to end in was never there.
    if (!is_at_mark && ends_in_text_cr) {
      "wc -c < WINGLORE.DAT" | getline file_size
      if (bytes_seen > file_size + 0) line = substr(line, 1, length(line) - 1)
    }
    Keep(line)
  }

  plain = base ".BBS"
  print "Writing " plain
  print "\002WINGLORE.EXE " kCredit > plain
  print "v1.0..." > plain
  print "" > plain
  print "TODAY in AVIATION HISTORY for " kBoard > plain
  print "" > plain
  WriteRecords(plain, "", "")
  print "\005" > plain
  close(plain)

  colour = base ".CLR"
  print "Writing " colour
  print "\002" ESC "[0m" ESC "[1m" ESC "[37m" "WINGLORE.EXE " kCredit > colour
  print ESC "[0m" ESC "[34m" "v1.0..." ESC "[0m" ESC "[1m" > colour
  print ESC "[31m" ESC "[1m" > colour
  print "" > colour
  print "TODAY in AVIATION HISTORY for " kBoard > colour
  print "" > colour
  WriteRecords(colour, ESC "[0m" ESC "[34m", ESC "[1m" ESC "[36m")
  print ESC "[0m" "\005" > colour
  close(colour)

  if (count == 0) {
    print "No Events!  Deleting Files."
    system("rm -f -- " ShellQuoted(plain) " " ShellQuoted(colour))
  }
  print "Finished.  Normal Termination."
  print ""
}
