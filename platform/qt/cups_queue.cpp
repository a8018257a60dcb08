#include "platform/qt/cups_queue.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <memory>
#include <string_view>

namespace {

// libcups and the libraries it needs (TLS, Kerberos, ...) weigh some 3 MiB and several
// milliseconds at every start, and only a print asks CUPS anything: it is loaded then. Qt's CUPS
// print support has loaded the same library by the time a job is handed over, so the calls below
// see that job's outcome.
struct CupsCalls {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    bool Loaded() const {
        return getNamedDest != nullptr && getOption != nullptr && freeDests != nullptr &&
               lastError != nullptr && lastErrorString != nullptr;
    }
};

template <typename Function>
void Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

// Null where the library is not installed, which CUPS not saying anything stands for.
const CupsCalls* Cups() {
    static const CupsCalls calls = [] {
        CupsCalls loaded;
        // Kept for the life of the program, as linking it would.
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return loaded;
        Resolve(library, "cupsGetNamedDest", loaded.getNamedDest);
        Resolve(library, "cupsGetOption", loaded.getOption);
        Resolve(library, "cupsFreeDests", loaded.freeDests);
        Resolve(library, "cupsLastError", loaded.lastError);
        Resolve(library, "cupsLastErrorString", loaded.lastErrorString);
        return loaded;
    }();
    return calls.Loaded() ? &calls : nullptr;
}

// The value of one of the queue's attributes, or empty where CUPS does not say.
std::string QueueAttribute(const std::string& name, const char* attribute) {
    const CupsCalls* cups = Cups();
    if (cups == nullptr)
        return {};
    // A printer's name as Qt gives it may carry an instance after a slash.
    const std::size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    const auto freeDest = [cups](cups_dest_t* dest) { cups->freeDests(1, dest); };
    const std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(
        cups->getNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str()),
        freeDest);
    if (!dest)
        return {};
    const char* value = cups->getOption(attribute, dest->num_options, dest->options);
    return value != nullptr ? value : "";
}

} // namespace

bool CupsQueueAcceptsJobs(const std::string& name) {
    return QueueAttribute(name, "printer-is-accepting-jobs") != "false";
}

bool CupsQueuePaused(const std::string& name) {
    // IPP's printer-state: 3 idle, 4 processing, 5 stopped.
    return QueueAttribute(name, "printer-state") == "5";
}

std::string CupsLastFailure() {
    const CupsCalls* cups = Cups();
    if (cups == nullptr || cups->lastError() < IPP_STATUS_ERROR_BAD_REQUEST)
        return {};
    const char* text = cups->lastErrorString();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}
