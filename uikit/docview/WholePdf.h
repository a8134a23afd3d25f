#pragma once
// Whether a printout was written whole. Qt's PDF writer does not report a write that failed (a full
// disk, a file size limit): a printout cut short, or with a stretch lost on the way, looks to it like
// any other. A PDF ends with its cross-reference table's place ("startxref", then the offset) and the
// end mark "%%EOF"; the writer counts that offset from the bytes it meant to write. So a printout cut
// short lacks the end, and one that lost bytes on the way has no table where its end says.

#include <string>

// Why the PDF that fd is open on (for reading) is not whole, in words that follow "the printout"
// ("stops after 1.0 MB, before the end of a PDF"); empty when it is whole. Reads a few bytes at its
// start and end, at any offset, whatever the descriptor's own offset.
std::string WhyPdfIsNotWhole(int fd);
