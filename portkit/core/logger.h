#pragma once
// The kit's own log file ("logs/libultraship.txt"), on spdlog. Init makes it
// spdlog's default logger, so kit code logs with spdlog::info(...) and
// friends (SPDLOG_* macros too). Every line is flushed as it is written,
// since the program ends by quick exit without flushing. The port's "[zp2] "
// lines are not written here: they go to standard error.

#include <memory>
#include <string>

#include <spdlog/logger.h>

#include "portkit/core/context.h"

namespace Ship {

class Logger : public Component {
  public:
    // name: the logger's name; path: the log file (its folder is created).
    Logger(std::string name, std::string path);

    const std::string& GetPath() const { return mPath; }
    std::shared_ptr<spdlog::logger> GetLogger() const { return mLogger; }

  protected:
    // Opens (truncates) the file; throws std::runtime_error when it cannot.
    void OnInit(const nlohmann::json& settings) override;

  private:
    std::string mPath;
    std::shared_ptr<spdlog::logger> mLogger;
};

}  // namespace Ship
