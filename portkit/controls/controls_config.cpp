/*
 * Sends each read and write of a setting to the console variables; when there are none, a read
 * gives back the caller's default and a write is dropped, so callers need no null check
 * themselves.
 */
#include "portkit/controls/controls_config.h"

#include "portkit/core/console_variable.h"

namespace Ship {

int32_t ControlsConfig::GetInteger(const std::string& key, int32_t defaultValue) const {
    return mCvars ? mCvars->GetInteger(key, defaultValue) : defaultValue;
}

void ControlsConfig::SetInteger(const std::string& key, int32_t value) {
    if (mCvars) mCvars->SetInteger(key, value);
}

std::string ControlsConfig::GetString(const std::string& key, const std::string& defaultValue) const {
    return mCvars ? mCvars->GetString(key, defaultValue) : defaultValue;
}

void ControlsConfig::SetString(const std::string& key, const std::string& value) {
    if (mCvars) mCvars->SetString(key, value);
}

}  // namespace Ship
