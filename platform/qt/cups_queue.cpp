#include "platform/qt/cups_queue.h"

#include <cups/cups.h>

#include <memory>
#include <string_view>

namespace {

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

} // namespace

bool CupsQueueAcceptsJobs(const std::string& name) {
    // A printer's name as Qt gives it may carry an instance after a slash.
    const std::size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    const std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str()));
    if (!dest)
        return true;
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    return accepting == nullptr || std::string_view(accepting) != "false";
}

std::string CupsLastFailure() {
    if (cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST)
        return {};
    const char* text = cupsLastErrorString();
    return text != nullptr && *text != '\0' ? text : "no reason given";
}
