/*
 * Keeps the live set of mappings for one button, keyed by mapping id, and mirrors the ids as one
 * text in the configuration. An id is enough to rebuild its mapping, so saving writes ids and
 * reloading hands each one back to the factory. Public edits lock the shared mutex and then call
 * the save, which locks it again. On a pad read the mappings add their bits to the word passed in.
 */
#include "portkit/controls/controller_button.h"

#include "portkit/controls/mapping_factory.h"

#include <algorithm>
#include <cstdio>

namespace Ship {

// Ids are written without escaping, so an id must not contain a comma. An empty list gives an
// empty text.
std::string JoinMappingIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) {
        if (!out.empty()) out += ",";
        out += id;
    }
    return out;
}

// Empty pieces are dropped: "a,,b" gives a at start 0, nothing at start 2 and b at start 3. The
// last piece ends at the text's size, which moves start past the end and stops the loop; an empty
// text yields no ids.
std::vector<std::string> SplitMappingIds(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

ControllerButton::ControllerButton(uint8_t port, uint16_t bitmask, std::shared_ptr<DeckShared> shared)
    : RawPressBinder(std::move(shared)), mPort(port), mBitmask(bitmask) {}

// The button's name is part of the key, so renaming a button leaves its saved bindings under the
// old key. Without a name the mask stands in: 0x0020 becomes Mask0020.
std::string ControllerButton::ConfigKey() const {
    auto it = mShared->buttonNames.find(mBitmask);
    std::string name;
    if (it != mShared->buttonNames.end() && !it->second.empty()) {
        name = it->second;
    } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", mBitmask);
        name = std::string("Mask") + hex;
    }
    return DeckShared::PortKey(mPort, "Buttons." + name + ".MappingIds");
}

// Hands out a copy of the map, so a caller can walk it while bindings change; the mapping objects
// themselves are shared.
std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> ControllerButton::GetAllButtonMappings() {
    std::lock_guard lock(mShared->mutex);
    return mMappings;
}

std::shared_ptr<ControllerButtonMapping> ControllerButton::GetButtonMappingById(const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    auto it = mMappings.find(id);
    return it == mMappings.end() ? nullptr : it->second;
}

void ControllerButton::AddButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping) {
    if (!mapping) return;
    std::lock_guard lock(mShared->mutex);
    // std::move is only a cast here; the pointer is emptied inside the assignment, after the id
    // has been read from it. A mapping with the same id is replaced.
    mMappings[mapping->GetMappingId()] = std::move(mapping);
}

void ControllerButton::ClearButtonMappingId(const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    mMappings.erase(id);
}

void ControllerButton::ClearButtonMapping(const std::string& id) {
    std::lock_guard lock(mShared->mutex);
    if (mMappings.erase(id) == 0) return;
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappings() {
    std::lock_guard lock(mShared->mutex);
    mMappings.clear();
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappingsForDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    std::erase_if(mMappings, [&](const auto& kv) { return kv.second->GetPhysicalDeviceType() == type; });
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::AddDefaultMappings(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    if (mShared->defaultMappings) {
        for (auto& m : ButtonMappingFactory::CreateDefaultMappings(*mShared->defaultMappings, type, mPort, mBitmask)) {
            mMappings[m->GetMappingId()] = m;
        }
    }
    // Saved even when there are no defaults to add, so the id list in the configuration exists
    // afterwards.
    SaveButtonMappingIdsToConfig();
}

bool ControllerButton::HasMappingsForPhysicalDeviceType(PhysicalDeviceType type) {
    std::lock_guard lock(mShared->mutex);
    return std::any_of(mMappings.begin(), mMappings.end(),
                       [&](const auto& kv) { return kv.second->GetPhysicalDeviceType() == type; });
}

bool ControllerButton::AddOrEditButtonMappingFromRawPress(uint16_t bitmask, std::string id) {
    std::lock_guard lock(mShared->mutex);
    auto made = TakeCapturedMapping<ControllerButtonMapping, KeyboardKeyToButtonMapping, MouseButtonToButtonMapping>(
        mPort, bitmask);
    if (!made) return false;
    // The old id goes before the new one comes in. If the same input was pressed again both ids
    // are equal, and erasing second would remove the fresh binding.
    if (!id.empty()) mMappings.erase(id);
    mMappings[made->GetMappingId()] = made;
    SaveButtonMappingIdsToConfig();
    return true;
}

void ControllerButton::SaveButtonMappingIdsToConfig() {
    std::lock_guard lock(mShared->mutex);
    std::vector<std::string> ids;
    for (const auto& [id, m] : mMappings) ids.push_back(id);
    // The map has no fixed order; sorting makes the same bindings give the same text.
    std::sort(ids.begin(), ids.end());
    mShared->config.SetString(ConfigKey(), JoinMappingIds(ids));
}

void ControllerButton::ReloadAllMappingsFromConfig() {
    std::lock_guard lock(mShared->mutex);
    // Live bindings that were never saved are lost here. The stored text is not rewritten, so an
    // id that fails to load stays in it until the next save.
    mMappings.clear();
    for (const auto& id : SplitMappingIds(mShared->config.GetString(ConfigKey(), ""))) {
        // An id that is damaged or belongs elsewhere is left out.
        if (auto m = ButtonMappingFactory::CreateButtonMappingFromConfig(mPort, mBitmask, id)) {
            mMappings[m->GetMappingId()] = m;
        }
    }
}

void ControllerButton::UpdatePad(uint16_t& padButtons, const InputSnapshot& in) {
    std::lock_guard lock(mShared->mutex);
    for (const auto& [id, m] : mMappings) m->UpdatePad(padButtons, in);
}

}  // namespace Ship
