// Runs a program or a function in a child process and collects what it did.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zp2test {

struct ChildResult {
    int exitCode = -1;  // -1 when the child ended by a signal
    int signal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    std::vector<std::string> unsetEnv;
    std::string workDir;
    std::string input;        // written to the child's standard input
    int timeoutSeconds = 60;  // only bounds a hung child; never a speed check
    // A started program gets the same address-space layout every run (the
    // kernel's heap placement otherwise lands on the low ranges now and then).
    bool fixedAddresses = false;
};

// Starts argv[0] (a path) with argv, no shell involved.
ChildResult RunProgram(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Forks and runs fn in the child; the child exits with fn's result.
ChildResult RunInChild(const std::function<int()>& fn, const ChildOptions& options = {});

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Both make the file's folder and throw when the file cannot be written.
    void Write(const std::string& name, const std::string& bytes) const;
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // The whole file; empty when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace zp2test

// Checks inside a function run by RunInChild: a failure says where on standard
// error and ends the child with 1, for the parent to see.
#define CHILD_EXPECT_EQ(a, b)                                                                           \
    do {                                                                                                \
        const long long va = static_cast<long long>(a), vb = static_cast<long long>(b);                 \
        if (va != vb) {                                                                                 \
            std::fprintf(stderr, "line %d: %s is %lld (0x%llX), expected %lld\n", __LINE__, #a, va, va, vb); \
            return 1;                                                                                   \
        }                                                                                               \
    } while (0)
#define CHILD_EXPECT(c)                                             \
    do {                                                            \
        if (!(c)) {                                                 \
            std::fprintf(stderr, "line %d: %s\n", __LINE__, #c);    \
            return 1;                                               \
        }                                                           \
    } while (0)

namespace zp2test {

// Checks over a table inside a child: every failure is said on standard error
// with the current case's name, and the child goes on to the next check.
//   ChildChecks check;
//   for (const Case& c : kCases) { check.Case(c.name); CHILD_CHECK_EQ(check, f(c.in), c.want); }
//   return check.Failures();
class ChildChecks {
public:
    void Case(std::string name) { case_ = std::move(name); }
    bool Eq(long long got, long long want, const char* what, int line) {
        if (got == want) return true;
        std::fprintf(stderr, "%s: line %d: %s is %lld (0x%llX), expected %lld (0x%llX)\n", case_.c_str(), line, what, got,
                     got, want, want);
        ++failures_;
        return false;
    }
    bool True(bool ok, const char* what, int line) {
        if (!ok) {
            std::fprintf(stderr, "%s: line %d: %s\n", case_.c_str(), line, what);
            ++failures_;
        }
        return ok;
    }
    bool Near(float got, float want, float tolerance, const char* what, int line) {
        if (std::fabs(got - want) <= tolerance) return true;
        std::fprintf(stderr, "%s: line %d: %s is %.7g, expected %.7g\n", case_.c_str(), line, what, double(got),
                     double(want));
        ++failures_;
        return false;
    }
    int Failures() const { return failures_ > 0 ? 1 : 0; }

private:
    std::string case_;
    int failures_ = 0;
};

}  // namespace zp2test

#define CHILD_CHECK_EQ(checks, a, b) \
    (checks).Eq(static_cast<long long>(a), static_cast<long long>(b), #a, __LINE__)
#define CHILD_CHECK(checks, c) (checks).True(bool(c), #c, __LINE__)
#define CHILD_CHECK_NEAR(checks, a, b, tol) (checks).Near(float(a), float(b), float(tol), #a, __LINE__)
