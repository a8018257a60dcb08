/*
 * Runs one command over many inputs, each in a forked child, and gathers what the children say.
 * PlanJobs settles all output names first, and a single refusal empties the plan, so no child
 * starts. RunBatch then loops: it fills the free places through Start, polls the children's stderr
 * pipes, and on the end of a pipe reaps the child through Finish and prints its text in one piece.
 * The parent is single-threaded, and workers point into the job list, which must stay unchanged
 * until the last one is gone.
 */
#include "cli/batch.h"

#include "cli/progress_line.h"
#include "cli/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Job {
    std::string input;
    std::string output;
    // Counts for the progress line only; stays 0 for an input that is no regular file or that stat
    // cannot reach.
    uint64_t bytes = 0;
};

struct Worker {
    pid_t pid = -1;
    int messages = -1; // the read end of its stderr
    std::string text;  // what it said so far
    // Points into RunBatch's job vector, so that vector may neither grow nor move while a worker
    // lives.
    const Job* job = nullptr;
};

// The affinity mask comes first because it can hold fewer cores than are online, as under taskset.
// The result is at least 1, so a batch can always make progress.
unsigned CoresToRun() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

// The jobs, or none (reported) where the names forbid writing any of them.
std::vector<Job> PlanJobs(const std::vector<std::string>& inputs, const std::string& folder) {
    struct stat status = {};
    if (stat(folder.c_str(), &status) != 0) {
        Report(folder.c_str(), std::strerror(errno));
        return {};
    }
    if (!S_ISDIR(status.st_mode)) {
        Report(folder.c_str(), std::strerror(ENOTDIR));
        return {};
    }
    std::vector<Job> jobs;
    std::set<std::pair<dev_t, ino_t>> inputFiles;
    std::map<std::string, std::string> taken; // output name: the input that has it
    bool refused = false;
    for (const std::string& input : inputs) {
        const std::string name = std::filesystem::path(input).filename().string();
        // A path such as "dir/" has an empty filename, and "." or ".." would lead to a folder
        // rather than to a file in it.
        if (name.empty() || name == "." || name == "..") {
            Report(input.c_str(), "Names no file whose name could be written into the folder");
            refused = true;
            continue;
        }
        Job job{input, (std::filesystem::path(folder) / name).string(), 0};
        // emplace keeps the first holder of a name: with a/x.bmp and b/x.bmp, the second is
        // reported and the message names a/x.bmp. The loop goes on, so one run reports every
        // clash.
        if (const auto [it, added] = taken.emplace(name, input); !added) {
            Report(input.c_str(), ("Would be written as \"" + job.output + "\", as \"" + it->second +
                                   "\" is: no two inputs are written to one name")
                                      .c_str());
            refused = true;
        }
        // An input that cannot be reached is not refused here; its job stays in the plan with 0
        // bytes.
        if (stat(input.c_str(), &status) == 0) {
            inputFiles.emplace(status.st_dev, status.st_ino);
            job.bytes = S_ISREG(status.st_mode) ? static_cast<uint64_t>(status.st_size) : 0;
        }
        jobs.push_back(std::move(job));
    }
    // Names that are there already may lead to one file (links): that file is an input, or
    // another name's.
    std::map<std::pair<dev_t, ino_t>, const Job*> outputFiles;
    // Needs a pass of its own: an output may be an input that comes later in the list, so
    // inputFiles must be complete. Device and inode are compared, not paths, which sees through
    // symbolic and hard links. An output that does not exist yet cannot clash this way.
    for (const Job& job : jobs) {
        if (stat(job.output.c_str(), &status) != 0)
            continue;
        const std::pair<dev_t, ino_t> file{status.st_dev, status.st_ino};
        if (inputFiles.count(file) != 0) {
            Report(job.input.c_str(),
                   ("Would be written as \"" + job.output + "\", which is an input: no input is written over")
                       .c_str());
            refused = true;
        } else if (const auto [it, added] = outputFiles.emplace(file, &job); !added) {
            Report(job.input.c_str(),
                   ("Would be written as \"" + job.output + "\", the file that \"" + it->second->input +
                    "\" is written to: no two inputs are written to one file")
                       .c_str());
            refused = true;
        }
    }
    return refused ? std::vector<Job>{} : jobs;
}

// Starts the command for the job in a new process whose stderr is a pipe to this one.
bool Start(const Job& job, const FileCommand& run, Worker& worker) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // What this process has buffered must not be written by the child as well.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        // From here on, whatever the command writes to stderr goes into the pipe.
        dup2(ends[1], 2);
        const int status = run(job.input.c_str(), job.output.c_str());
        // _exit flushes no stdio buffers, so this is done by hand; it also skips the exit handlers
        // and static destructors that belong to the parent.
        std::fflush(nullptr);
        _exit(status);
    }
    // The parent must drop its write end before the next fork. Otherwise it, and every later
    // child, would hold the pipe open, and the end that marks this worker as finished would not
    // arrive.
    close(ends[1]);
    worker = Worker{pid, ends[0], {}, &job};
    return true;
}

// The exit status of a worker whose messages have ended, any signal that ended it reported.
int Finish(Worker& worker) {
    close(worker.messages);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Added to the worker's own text, so it is printed after whatever the command said before it
    // died.
    worker.text += "pixmora-cli: " + worker.job->input + ": The command was ended by signal " +
                   std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")\n";
    return 1;
}

} // namespace

int RunBatch(const std::vector<std::string>& inputs, const BatchOptions& options, const FileCommand& run) {
    const std::vector<Job> jobs = PlanJobs(inputs, options.folder);
    // An empty list of inputs ends here too, as a failure.
    if (jobs.empty())
        return 1;
    uint64_t bytes = 0;
    for (const Job& job : jobs)
        bytes += job.bytes;
    ProgressLine progress(!options.quiet && isatty(2) != 0, jobs.size(), bytes);
    // At least 1, as the plan is not empty here; 3 inputs on 8 cores give 3.
    const size_t most = std::min<size_t>(options.jobs != 0 ? options.jobs : CoresToRun(), jobs.size());

    std::vector<Worker> workers;
    size_t next = 0;
    bool failed = false;
    progress.Draw(true);
    while (next < jobs.size() || !workers.empty()) {
        while (workers.size() < most && next < jobs.size()) {
            Worker worker;
            if (!Start(jobs[next], run, worker)) {
                progress.Clear();
                Report(jobs[next].input.c_str(), std::strerror(errno));
                failed = true;
                // A job that could not be started still counts as done, so that the totals given
                // to the progress line add up.
                progress.FileDone(jobs[next].bytes);
            } else {
                workers.push_back(std::move(worker));
            }
            ++next;
        }
        // Rebuilt each round so that polls[i] belongs to workers[i].
        std::vector<pollfd> polls;
        for (const Worker& worker : workers)
            polls.push_back({worker.messages, POLLIN, 0});
        // The timeout of 200 ms lets the progress line be redrawn while no worker says anything.
        if (poll(polls.data(), polls.size(), 200) < 0) {
            if (errno == EINTR)
                continue;
            // Nothing more can be told of the workers: they are waited for and counted failed.
            progress.Clear();
            Report(options.folder.c_str(), std::strerror(errno));
            for (Worker& worker : workers)
                Finish(worker);
            return 1;
        }
        // Backwards, because erasing shifts only the workers behind i, which are already served:
        // when worker 1 of 3 goes, worker 2 moves to index 1 and polls[0] still matches
        // workers[0].
        for (size_t i = polls.size(); i-- > 0;) {
            // Any event counts, not just POLLIN: a worker that ends without a word raises only
            // POLLHUP, and the read below then returns 0.
            if (polls[i].revents == 0)
                continue;
            Worker& worker = workers[i];
            char buffer[4096];
            // One read per worker and round, so a talkative one cannot hold up the rest; what is
            // left is reported by the next poll.
            const ssize_t count = read(worker.messages, buffer, sizeof buffer);
            if (count > 0) {
                worker.text.append(buffer, static_cast<size_t>(count));
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            // Its messages end with it: they are written together, above the progress line.
            if (Finish(worker) != 0)
                failed = true;
            progress.FileDone(worker.job->bytes);
            // Looked at only after Finish, which may have added the line about a signal.
            if (!worker.text.empty()) {
                progress.Clear();
                std::fputs(worker.text.c_str(), stderr);
            }
            workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(i));
        }
        progress.Draw(false);
    }
    progress.Draw(true);
    progress.Clear();
    return failed ? 1 : 0;
}
