#include "portkit/core/logger.h"

#include <filesystem>
#include <system_error>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace Ship {

Logger::Logger(std::string name, std::string path) : Component("Logger"), mPath(std::move(path)) {
    mLogger = std::make_shared<spdlog::logger>(std::move(name));
}

void Logger::OnInit(const nlohmann::json&) {
    std::filesystem::path folder = std::filesystem::path(mPath).parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
    }
    std::string failure;
    try {
        mLogger->sinks().push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(mPath, true));
    } catch (const spdlog::spdlog_ex& e) {
        // The kit's log is a diagnostic: without it the program still runs.
        failure = e.what();
        mLogger->sinks().push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    }
    mLogger->set_level(spdlog::level::info);
    mLogger->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    // Every ordinary end is a quick exit that flushes nothing of ours.
    mLogger->flush_on(spdlog::level::trace);
    spdlog::set_default_logger(mLogger);
    if (!failure.empty()) {
        spdlog::warn("Cannot open the log file {}: {}", mPath, failure);
    }
}

}  // namespace Ship
