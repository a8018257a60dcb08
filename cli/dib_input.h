// Reading IN as the viewer opens a file, for info, resave and convert. A regular file is read by the
// viewer's own reader. A pipe, a device or standard input is read only as far as the headers
// promise (what is no bitmap is refused at once) and then given to that same reader, so that the
// messages and the picture are those of the file.
#pragma once

class CDib;

// A failure is reported and FALSE, a warning reported and the picture kept.
bool ReadDibInput(CDib& dib, const char* fileName);
