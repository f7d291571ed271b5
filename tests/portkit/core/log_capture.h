#pragma once
// Captures what the kit logs through spdlog's default logger while alive.

#include <memory>
#include <sstream>
#include <string>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

class KitLogCapture {
  public:
    // pattern: spdlog's, "%l %v" to see each line's level.
    explicit KitLogCapture(const char* pattern = "%v") : mPrevious(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(mText);
        auto logger = std::make_shared<spdlog::logger>("capture", sink);
        logger->set_pattern(pattern);
        spdlog::set_default_logger(logger);
    }
    ~KitLogCapture() { spdlog::set_default_logger(mPrevious); }
    KitLogCapture(const KitLogCapture&) = delete;
    KitLogCapture& operator=(const KitLogCapture&) = delete;
    std::string Text() const { return mText.str(); }

  private:
    std::shared_ptr<spdlog::logger> mPrevious;
    std::ostringstream mText;
};
