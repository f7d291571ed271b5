// Kit log lines that a bad list could repeat for every command: each is kept
// once per call site a frame, counted, and written when the frame ends.
#pragma once

#include <string>
#include <utility>

#include <spdlog/spdlog.h>

namespace Fast {

// True, counting it, when the line of this call site was kept this frame already.
bool FrameLineRepeated(const void* site);
void FrameLineKeep(const void* site, spdlog::level::level_enum level, std::string text);

template <typename... Args>
void FrameLog(spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args) {
    const void* site = static_cast<fmt::string_view>(format).data();
    if (FrameLineRepeated(site)) return;
    FrameLineKeep(site, level, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace Fast
