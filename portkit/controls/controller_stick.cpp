/*
 * Combines the inputs bound to the four directions of one stick into a signed x and y, and keeps
 * those bindings with the stick's deadzone and sensitivity. Mappings are held by direction and
 * then by id, but are saved as one flat list of ids, because a rebuilt mapping knows its own
 * direction. The two percentages are read from the configuration at construction and written back
 * when set; reloading the bindings does not touch them. Methods on the live state lock the shared
 * mutex, also when they call each other.
 */
#include "portkit/controls/controller_stick.h"

#include "portkit/controls/controller_button.h"
#include "portkit/controls/mapping_factory.h"

#include <algorithm>
#include <cmath>

namespace Ship {

// Each input is 0 to 85. The deadzone is applied to the length of the vector, and what lies beyond
// it is stretched over the full range, so output grows from 0 at the edge instead of jumping. With
// a deadzone of 20 percent (17 units), sensitivity 100 and only right at 51, scale is (51 - 17) /
// (85 - 17) * 85 / 51, about 0.833, which gives x = 42.5, cut to 42.
std::pair<int8_t, int8_t> StickFromDirections(float left, float right, float up, float down,
                                              uint8_t deadzonePercentage, uint8_t sensitivityPercentage) {
    // Opposite directions cancel out, so left and right held together give 0. Up is positive,
    // unlike on SDL's axes.
    float x = right - left;
    float y = up - down;
    float magnitude = std::sqrt(x * x + y * y);
    // The cap has to stay below 100 percent: a deadzone as large as the full range would make the
    // divisor of scale zero.
    float deadzone = std::min<uint8_t>(deadzonePercentage, kMaxDeadzonePercentage) / 100.0f * MAX_AXIS_RANGE;
    // A centred stick leaves here, before the division by magnitude.
    if (magnitude <= deadzone || magnitude == 0.0f) return {0, 0};
    float scale = (magnitude - deadzone) / (MAX_AXIS_RANGE - deadzone) * MAX_AXIS_RANGE / magnitude;
    scale *= std::clamp<uint8_t>(sensitivityPercentage, kMinSensitivityPercentage, kMaxSensitivityPercentage) / 100.0f;
    // The limit applies to each axis alone, so right and up held together reach 85 on both.
    // Clamping comes before the cast because an int8_t ends at 127, and truncation rounds both
    // signs towards the centre.
    auto out = [&](float v) {
        return static_cast<int8_t>(std::trunc(std::clamp(v * scale, -MAX_AXIS_RANGE, MAX_AXIS_RANGE)));
    };
    return {out(x), out(y)};
}

ControllerStick::ControllerStick(uint8_t port, StickIndex stick, std::shared_ptr<DeckShared> shared)
    : RawPressBinder(std::move(shared)), mPort(port), mStick(stick) {
    // Clamped while still 32 bits wide: a stored 300 narrowed first would wrap to 44 and pass as a
    // valid percentage. Key needs mPort and mStick, which are set by now.
    mDeadzone = static_cast<uint8_t>(std::clamp<int32_t>(
        mShared->config.GetInteger(Key("DeadzonePercentage"), kDefaultDeadzonePercentage), 0, kMaxDeadzonePercentage));
    mSensitivity = static_cast<uint8_t>(
        std::clamp<int32_t>(mShared->config.GetInteger(Key("SensitivityPercentage"), kDefaultSensitivityPercentage),
                            kMinSensitivityPercentage, kMaxSensitivityPercentage));
}

std::string ControllerStick::Key(const std::string& rest) const {
    return DeckShared::PortKey(mPort, std::string(mStick == LEFT_STICK ? "LeftStick." : "RightStick.") + rest);
}

std::unordered_map<Direction, std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>>
ControllerStick::GetAllAxisDirectionMappings() {
    std::lock_guard lock(mShared->mutex);
    return mMappings;
}

std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>
ControllerStick::GetAllAxisDirectionMappingByDirection(Direction direction) {
    std::lock_guard lock(mShared->mutex);
    // A lookup with find leaves the map alone, where [] would add an empty entry for the
    // direction.
    auto it = mMappings.find(direction);
    if (it == mMappings.end()) return {};
    return it->second;
}

std::shared_ptr<ControllerAxisDirectionMapping> ControllerStick::GetAxisDirectionMappingById(Direction direction,
                                                                                             const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    auto d = mMappings.find(direction);
    if (d == mMappings.end()) return nullptr;
    auto it = d->second.find(id);
    return it == d->second.end() ? nullptr : it->second;
}

void ControllerStick::AddAxisDirectionMapping(Direction direction,
                                              std::shared_ptr<ControllerAxisDirectionMapping> mapping) {
    // A mapping made for another direction or stick would be saved under this
    // one and come back differently: keep only what matches.
    if (!mapping || mapping->GetDirection() != direction || mapping->GetStickIndex() != mStick) return;
    std::lock_guard lock(mShared->mutex);
    mMappings[direction][mapping->GetMappingId()] = std::move(mapping);
}

void ControllerStick::ClearAxisDirectionMappingId(Direction direction, const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    auto d = mMappings.find(direction);
    if (d != mMappings.end()) d->second.erase(id);
}

void ControllerStick::ClearAxisDirectionMapping(Direction direction, const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    auto d = mMappings.find(direction);
    // The erase runs only when the direction has an entry, and nothing is saved when no binding
    // was removed.
    if (d == mMappings.end() || d->second.erase(id) == 0) return;
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::ClearAllMappings() {
    std::lock_guard lock(mShared->mutex);
    mMappings.clear();
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::ClearAllMappingsForDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    for (auto& [dir, byId] : mMappings) {
        std::erase_if(byId, [&](const auto& kv) { return kv.second->GetPhysicalDeviceType() == type; });
    }
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::AddDefaultMappings(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    if (mShared->defaultMappings) {
        for (auto& m :
             AxisDirectionMappingFactory::CreateDefaultMappings(*mShared->defaultMappings, type, mPort, mStick)) {
            // One call brings the defaults for the whole stick, so each mapping is filed under the
            // direction it reports.
            mMappings[m->GetDirection()][m->GetMappingId()] = m;
        }
    }
    SaveAxisDirectionMappingIdsToConfig();
}

bool ControllerStick::HasMappingsForPhysicalDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    for (const auto& [dir, byId] : mMappings) {
        for (const auto& [id, m] : byId) {
            if (m->GetPhysicalDeviceType() == type) return true;
        }
    }
    return false;
}

bool ControllerStick::AddOrEditAxisDirectionMappingFromRawPress(Direction direction, std::string id) {
    std::lock_guard lock(mShared->mutex);
    auto made = TakeCapturedMapping<ControllerAxisDirectionMapping, KeyboardKeyToAxisDirectionMapping,
                                    MouseButtonToAxisDirectionMapping>(mPort, mStick, direction);
    if (!made) return false;
    // The replaced id is removed first, so binding the same input again does not delete the new
    // mapping.
    if (!id.empty()) mMappings[direction].erase(id);
    mMappings[direction][made->GetMappingId()] = made;
    SaveAxisDirectionMappingIdsToConfig();
    return true;
}

void ControllerStick::SaveAxisDirectionMappingIdsToConfig() {
    std::lock_guard lock(mShared->mutex);
    std::vector<std::string> ids;
    for (const auto& [dir, byId] : mMappings) {
        for (const auto& [id, m] : byId) ids.push_back(id);
    }
    // Ids of the directions are mixed in one list; sorting keeps the text the same for the same
    // bindings, whatever order the maps yield.
    std::sort(ids.begin(), ids.end());
    mShared->config.SetString(Key("AxisDirectionMappingIds"), JoinMappingIds(ids));
}

void ControllerStick::ReloadAllMappingsFromConfig() {
    std::lock_guard lock(mShared->mutex);
    mMappings.clear();
    for (const auto& id : SplitMappingIds(mShared->config.GetString(Key("AxisDirectionMappingIds"), ""))) {
        // An id the factory cannot turn into a mapping for this port and stick is skipped, and the
        // rest still load.
        if (auto m = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(mPort, mStick, id)) {
            mMappings[m->GetDirection()][m->GetMappingId()] = m;
        }
    }
}

void ControllerStick::SetDeadzone(uint8_t percentage) {
    std::lock_guard lock(mShared->mutex);
    // The limited value is both kept and saved, so the getter and the configuration agree even
    // when the caller passes too much.
    mDeadzone = std::min(percentage, kMaxDeadzonePercentage);
    mShared->config.SetInteger(Key("DeadzonePercentage"), mDeadzone);
}

uint8_t ControllerStick::GetDeadzonePercentage() {
    std::lock_guard lock(mShared->mutex);
    return mDeadzone;
}

void ControllerStick::SetSensitivity(uint8_t percentage) {
    std::lock_guard lock(mShared->mutex);
    mSensitivity = std::clamp(percentage, kMinSensitivityPercentage, kMaxSensitivityPercentage);
    mShared->config.SetInteger(Key("SensitivityPercentage"), mSensitivity);
}

uint8_t ControllerStick::GetSensitivityPercentage() {
    std::lock_guard lock(mShared->mutex);
    return mSensitivity;
}

void ControllerStick::UpdatePad(int8_t& x, int8_t& y, const InputSnapshot& in) {
    std::lock_guard lock(mShared->mutex);
    float value[4] = {0, 0, 0, 0};
    for (const auto& [dir, byId] : mMappings) {
        for (const auto& [id, m] : byId) {
            // Direction is used as an index, so its values must lie in 0 to 3. Several bindings of
            // one direction do not add up; the strongest counts: a gamepad at 40 and a held key at
            // 85 give 85.
            value[dir] = std::max(value[dir], m->GetNormalizedAxisDirectionValue(in));
        }
    }
    auto [sx, sy] = StickFromDirections(value[LEFT], value[RIGHT], value[UP], value[DOWN], mDeadzone, mSensitivity);
    x = sx;
    y = sy;
}

}  // namespace Ship
