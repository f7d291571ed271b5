#include "tests/support/call_watch.h"

#include <mutex>

namespace zp2test {
namespace {

std::mutex sM;
std::vector<WatchedCall>& Calls() {
    static auto* calls = new std::vector<WatchedCall>;  // game threads may record during exit
    return *calls;
}

}  // namespace

void RecordCall(const char* name, std::vector<uint64_t> args) {
    std::lock_guard<std::mutex> l(sM);
    Calls().push_back({name, std::move(args)});
}

std::vector<WatchedCall> WatchedCalls() {
    std::lock_guard<std::mutex> l(sM);
    return Calls();
}

std::vector<WatchedCall> WatchedCalls(const std::string& name) {
    std::lock_guard<std::mutex> l(sM);
    std::vector<WatchedCall> out;
    for (const WatchedCall& c : Calls())
        if (c.name == name) out.push_back(c);
    return out;
}

void ClearWatchedCalls() {
    std::lock_guard<std::mutex> l(sM);
    Calls().clear();
}

}  // namespace zp2test
