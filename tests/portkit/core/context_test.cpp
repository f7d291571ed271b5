/*
 * Checks how a context owns and finds its components, and how the logger, the thread pool and the
 * start-up services behave at their edges. Probe is a minimal component that records what the base
 * class passes to it, which shows what adding and initialising really call. Tests that need their
 * own working folder or that redirect the kit's log run their body in a child process. The child
 * reports through its exit code, its standard error and the files it leaves, and the parent checks
 * those afterwards.
 */
#include "portkit/core/context.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "portkit/core/config.h"
#include "portkit/core/console_variable.h"
#include "portkit/core/logger.h"
#include "portkit/core/services.h"
#include "portkit/core/thread_pool.h"
#include "tests/support/child_process.h"

namespace {

// Keeps a count of OnInit calls and the last settings and parent received, so a test can tell a
// call that was passed on from one that was swallowed.
class Probe : public Ship::Component {
  public:
    Probe() : Component("Probe") {}
    int inits = 0;
    nlohmann::json seen;
    // A strong reference: while the probe is among the context's children the two hold each other,
    // and taking the probe out of the context breaks that loop.
    std::shared_ptr<Ship::Component> addedTo;

    void OnAdded(const std::shared_ptr<Ship::Component>& parent) override { addedTo = parent; }

  protected:
    void OnInit(const nlohmann::json& settings) override {
        inits++;
        seen = settings;
    }
};

TEST(Context, OwnsItsComponentsAndFindsThemByType) {
    auto context = Ship::Context::CreateInstance("Brackenmoor", "Brackenmoor");
    // A second CreateInstance returns the existing context and drops the new names, which is why
    // the two name checks below still expect the first ones.
    EXPECT_EQ(Ship::Context::CreateInstance("Other", "O"), context);
    EXPECT_EQ(Ship::Context::GetInstance(), context);
    EXPECT_EQ(context->GetName(), "Brackenmoor");
    EXPECT_EQ(context->GetShortName(), "Brackenmoor");
    // The context is made its own context before any child is added, so there is one for the
    // children to take over.
    context->SetContext(context);
    context->Init(nlohmann::json::object());
    EXPECT_TRUE(context->IsInitialized());

    zp2test::TempDir dir;
    auto config = std::make_shared<Ship::Config>(dir.File("zp2.cfg.json"));
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Ship::Config> weakConfig = config;
    EXPECT_TRUE(context->GetChildren().Add(config));
    EXPECT_TRUE(context->GetChildren().Add(probe));
    EXPECT_FALSE(context->GetChildren().Add(probe));  // once, without forcing
    EXPECT_EQ(context->GetChildren().Count(), 2u);
    EXPECT_EQ(probe->addedTo, context);
    EXPECT_EQ(probe->GetContext(), context);  // a child takes its parent's context

    // A component with the context finds its siblings; a missing type is nothing.
    EXPECT_EQ(probe->TryGetSharedComponent<Ship::Config>(), config);
    EXPECT_EQ(probe->TryGetSharedComponent<Ship::ThreadPool>(), nullptr);
    // With no thread pool added, the Try form answers null and the plain form throws.
    EXPECT_THROW(probe->GetSharedComponent<Ship::ThreadPool>(), std::runtime_error);
    EXPECT_EQ(context->GetSharedComponent<Ship::Config>(), config);
    EXPECT_EQ(context->TryGetSharedComponent<Ship::ConsoleVariable>(), nullptr);

    // Init passes its settings to OnInit the first time only: the second call leaves the count at
    // 1 and the first settings in place.
    probe->Init({{"archivePaths", {"assets"}}});
    probe->Init(nlohmann::json::object());
    EXPECT_EQ(probe->inits, 1);
    EXPECT_EQ(probe->seen["archivePaths"][0], "assets");

    // Drops the test's own reference, so the weak pointer now depends on the context's child list.
    config.reset();
    EXPECT_FALSE(weakConfig.expired());  // the context keeps it
    EXPECT_TRUE(context->GetChildren().Remove(probe));
    EXPECT_FALSE(context->GetChildren().Has(probe));
}

TEST(Context, AppFolderIsTheWorkingFolderAndHoldsTheKitsFiles) {
    zp2test::TempDir dir;
    zp2test::ChildOptions options;
    options.workDir = dir.path();
    // The app folder is the process's working folder, and moving it in this process would affect
    // the other tests. The lambda's return value becomes the exit code, so each step has its own
    // number: 10 for the folder, 11 for the paths, 12 for a failed save.
    auto result = zp2test::RunInChild(
        [] {
            const std::string cwd = std::filesystem::current_path().string();
            if (Ship::Context::GetAppDirectoryPath("") != cwd || Ship::Context::GetAppDirectoryPath() != cwd) {
                return 10;
            }
            if (Ship::Context::GetPathRelativeToAppDirectory(Ship::kConfigFile) != cwd + "/zp2.cfg.json" ||
                Ship::Context::GetPathRelativeToAppDirectory(Ship::kKitLogFile) != cwd + "/logs/libultraship.txt") {
                return 11;
            }
            auto context = Ship::Context::CreateInstance("Brackenmoor", "Brackenmoor");
            auto logger = std::make_shared<Ship::Logger>(
                "Brackenmoor", Ship::Context::GetPathRelativeToAppDirectory(Ship::kKitLogFile));
            context->GetChildren().Add(logger);
            // The test makes no logs folder, so the parent finds the line only if the logger
            // creates the folder and spdlog's default logger leads to its file by the time of the
            // next call.
            logger->Init(nlohmann::json::object());
            spdlog::info("kit line");
            auto config =
                std::make_shared<Ship::Config>(Ship::Context::GetPathRelativeToAppDirectory(Ship::kConfigFile));
            context->GetChildren().Add(config);
            config->Init(nlohmann::json::object());
            config->SetString("Game.ROM", "rom/zp2.z64");
            return config->Save() ? 0 : 12;
        },
        options);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(dir.Read("logs/libultraship.txt").find("kit line"), std::string::npos);
    EXPECT_NE(dir.Read("zp2.cfg.json").find("rom/zp2.z64"), std::string::npos);
}

TEST(Logger, AFileThatCannotBeOpenedDoesNotStopTheProgram) {
    zp2test::TempDir dir;
    // A plain file in the folder's place makes opening logs/libultraship.txt fail for every user,
    // root included, which permission bits would not do.
    dir.Write("logs", "a file where the folder should be");
    // In a child: the kit's log then goes to its standard error, for the parent to read.
    const auto r = zp2test::RunInChild([&dir] {
        Ship::Logger logger("Brackenmoor", dir.File("logs/libultraship.txt"));
        try {
            logger.Init();
        } catch (...) {
            return 2;
        }
        // Failing to open the file still counts as a finished Init.
        CHILD_EXPECT(logger.IsInitialized());
        spdlog::info("kit line");
        return 0;
    });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot open the log file " + dir.File("logs/libultraship.txt")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kit line"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Read("logs"), "a file where the folder should be");
}

TEST(ThreadPool, WorkerCountIsHardwareThreadsLessTwoAndAtLeastOne) {
    // The rule is hardware less two, but at least one: 16 gives 14, 4 gives 2, 3 gives 1. A
    // hardware count of 0 is what the standard library reports when it cannot tell, and as an
    // unsigned number 0 - 2 would wrap to a huge value, so the small counts are listed one by one.
    const struct {
        unsigned hardware;
        size_t workers;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 14}};
    for (const auto& c : cases) {
        EXPECT_EQ(Ship::ThreadPool::WorkerCountFor(c.hardware), c.workers) << c.hardware;
    }
    EXPECT_GE(Ship::ThreadPool::DefaultWorkerCount(), 1u);
}

TEST(ThreadPool, RunsQueuedWorkAndPassesResultsAndExceptions) {
    Ship::ThreadPool pool(3);
    EXPECT_EQ(pool.GetThreadCount(), 3u);
    std::vector<std::future<int>> results;
    // Fifty jobs on three workers leave most of them waiting in the queue. Each future belongs to
    // its own job, so the order in which the jobs finish does not matter: results[7] gives 49.
    for (int i = 0; i < 50; i++) {
        results.push_back(pool.Submit([i] { return i * i; }));
    }
    // The exception is kept in the future and comes out at get(), in the test's thread.
    auto failing = pool.Submit([]() -> int { throw std::runtime_error("no"); });
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(results[i].get(), i * i);
    }
    EXPECT_THROW(failing.get(), std::runtime_error);
    // A pool with no workers would never run its queue, so a request for 0 is raised to 1.
    EXPECT_EQ(Ship::ThreadPool(0).GetThreadCount(), 1u);
}

TEST(Services, StartUpComponentsInitialiseWithAnEmptyObject) {
    Ship::Console console;
    Ship::Events events;
    Ship::FileDrop drop(nullptr);
    // Init is called through base pointers on components that stand alone, with no context or
    // parent set by the test.
    for (Ship::Component* c : std::initializer_list<Ship::Component*>{&console, &events, &drop}) {
        c->Init(nlohmann::json::object());
        EXPECT_TRUE(c->IsInitialized()) << c->GetName();
    }
}

}  // namespace
