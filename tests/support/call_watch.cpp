/*
 * Keeps one process-wide log of recorded calls and, for each fake's name, a list of answers with a
 * cursor into it. A single mutex guards both, so wrappers and fakes may run on several threads
 * while a test reads. The readers hand back copies, which later calls do not change. Clearing the
 * log leaves the answers and their cursors as they are.
 */
#include "tests/support/call_watch.h"

#include <map>
#include <mutex>

namespace zp2test {
namespace {

std::mutex sM;
std::vector<WatchedCall>& Calls() {
    static auto* calls = new std::vector<WatchedCall>;  // game threads may record during exit
    return *calls;
}

struct Answers {
    std::vector<uint64_t> values;
    size_t next = 0;
};
std::map<std::string, Answers>& AnswerMap() {
    static auto* answers = new std::map<std::string, Answers>;
    return *answers;
}

}  // namespace

void SetAnswers(const std::string& name, std::vector<uint64_t> answers) {
    std::lock_guard<std::mutex> l(sM);
    // Replaces the whole entry, so setting a name's answers again restarts its cursor at 0.
    AnswerMap()[name] = {std::move(answers), 0};
}

uint64_t NextAnswer(const char* name) {
    std::lock_guard<std::mutex> l(sM);
    auto it = AnswerMap().find(name);
    if (it == AnswerMap().end() || it->second.values.empty()) return 0;
    Answers& a = it->second;
    const uint64_t v = a.values[a.next];
    if (a.next + 1 < a.values.size()) ++a.next;
    return v;
}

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
