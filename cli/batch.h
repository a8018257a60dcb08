// pixmora-cli normalize and convert with --into: every input written as FOLDER/NAME, several at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

// The command for one file: the exit status, its messages on stderr.
using FileCommand = std::function<int(const char* inName, const char* outName)>;

struct BatchOptions {
    std::string folder;
    unsigned jobs = 0; // at once; 0: one per core this process may run on
    bool quiet = false;
};

// Refuses, before anything is written, a folder that is not there, an input without a file name,
// two inputs of one name and a name whose file is one of the inputs. Then runs the command for each
// input in a process of its own, at most `jobs` at a time: their pictures are all the memory that
// the batch holds, and no state of one can reach another. Each failure is reported with its file
// and the others still run. 0 when all were written, else 1.
int RunBatch(const std::vector<std::string>& inputs, const BatchOptions& options, const FileCommand& run);
