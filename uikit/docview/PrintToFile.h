#pragma once
// A print the user sends to a file is written as a document is saved. The printer's own writer opens
// the chosen name as it finds it: through another user's link (overwriting whatever it leads to),
// into another user's file (which stays theirs, open to them, with this user's printout in it), or
// into a pipe. So the pages are put in place by plat::WriteFileAtomicallyWith, the walk and writer of
// a save (platform/files/AtomicFile.h): never through another user's link, never over what is no
// regular file, another user's file replaced by one of this user's own with a new file's mode. The
// printer renders them straight into that save's temporary file beside the chosen one, still this
// user's alone, handed to it by the name of the open file (/proc/self/fd/N), which no other user can
// reach or swap: a print that fits on the chosen file's disk needs no room anywhere else. The
// printer's writer does not say when a write fails (a full disk), so the printout is judged whole
// (uikit/docview/WholePdf.h) before it replaces anything; one that is not is refused and the chosen
// file stays as it was. Without /proc the pages are rendered in a new folder of this user's alone in
// the private runtime folder, judged, and copied into the temporary file within a bound. The printer
// keeps the output name the user chose, so the print dialog shows it next time. What cannot be
// written is said in the program's message box, with the file's name as plain text.
//
// A print to a printer, and the pages a print preview draws on its printer for itself (no file is
// written then, whatever output name the printer holds), are painted as they are.

#include <functional>

class QPrinter;
class QString;

class CPrintToFile {
 public:
  enum class EOutcome {
    painted,     // the pages went where the printer sends them, the chosen file included
    notPainted,  // paint answered that painting could not begin; no file was written
    refused,     // painting began or could not be prepared, but the file was not written: a box said why
  };

  // Paints on printer through paint, which answers whether painting began (its painter ended by the
  // time it returns); when the printer writes a file, as above.
  static EOutcome Print(QPrinter& printer, const std::function<bool()>& paint);

  // Whether the printer, as it stands, would write its pages to a file the user named: it has an
  // output file name and draws no preview.
  static bool WritesFile(const QPrinter& printer);

  // Whether the file name a print is about to be sent to is one its writer would refuse (another
  // user's link, a FIFO, a device, a socket, a folder, a folder on the way missing, a folder this
  // user may not write, another user's file in a sticky folder), judged as the writer judges it
  // without opening or making anything: a refusal is said in the box Print says it in. No name at
  // all is refused with kNoName. For the print dialog, which would open the name itself before the
  // print began.
  static bool RefusesName(const QString& name);
  static constexpr const char* kNoName = "Type the name of the file to print to.";

  // The most a printout rendered in the private runtime folder (without /proc) may hold.
  static constexpr unsigned long long kMaxPrintoutBytes = 256ull << 20;
};
