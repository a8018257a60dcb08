// pixmora-cli's lines on stderr name the program and the file they are about, so that a loop over
// many files shows which one failed; a text of several lines has the names on each. A line that
// names the file itself (the framework's file-error texts quote it) is not given the name again.
#pragma once

void Report(const char* fileName, const char* text);
