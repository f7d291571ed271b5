/*
 * Keeps named settings in one map and moves them between memory and the nested "CVars" object of
 * the configuration. Load flattens the nested objects into dotted names and swaps the finished map
 * in; Save copies the map, rebuilds the nesting and hands it to the configuration. The getters and
 * setters work on the map alone, so a change reaches the configuration only through Save, and a
 * Load before that drops it. mMutex guards just the map: parsing, nesting and file writing happen
 * outside it.
 */
#include "portkit/core/console_variable.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include <spdlog/spdlog.h>

#include "portkit/core/config.h"

namespace Ship {

namespace {

using json = nlohmann::json;

constexpr const char* kSection = "CVars";

// Save nests a name one object per dotted part; a name of more parts than
// this would come back as a file too deep for the configuration to load.
constexpr size_t kMaxNameParts = 64;

// Tells a stored colour from a plain nested object: exactly these four keys, each a whole number
// from 0 to 255. With R at 300 the object is no colour, so Load walks into it and makes integers
// such as "name.R" instead.
bool IsColor(const json& v) {
    if (!v.is_object() || v.size() != 4) {
        return false;
    }
    for (const char* k : {"R", "G", "B", "A"}) {
        auto it = v.find(k);
        if (it == v.end() || !it->is_number_integer() || it->get<int64_t>() < 0 || it->get<int64_t>() > 255) {
            return false;
        }
    }
    return true;
}

json ColorJson(Color_RGBA8 c) { return json{{"R", c.r}, {"G", c.g}, {"B", c.b}, {"A", c.a}}; }

}  // namespace

ConsoleVariable::ConsoleVariable(std::shared_ptr<Config> config)
    : Component("ConsoleVariable"), mConfig(std::move(config)) {
    Load();
}

void ConsoleVariable::Load() {
    std::unordered_map<std::string, Value> vars;
    if (mConfig) {
        // Depth-first over the nested objects; a leaf's path is its name.
        std::vector<std::pair<std::string, json>> pending;
        json section = mConfig->GetJson(kSection);
        if (section.is_object()) {
            for (auto& [k, v] : section.items()) {
                pending.emplace_back(k, v);
            }
        }
        while (!pending.empty()) {
            // The entry is moved out before the pop because pushing children below may reallocate
            // pending; name and v must not refer into it.
            auto [name, v] = std::move(pending.back());
            pending.pop_back();
            // Dots are parts minus one: 63 dots make 64 parts and pass, while a child one level
            // deeper has 64 and is dropped with all below it.
            if (size_t(std::count(name.begin(), name.end(), '.')) >= kMaxNameParts) {
                continue;  // skipped like other odd values
            }
            // Tested before the general object case, which would split a colour into four integer
            // variables.
            if (IsColor(v)) {
                vars[name] = Color_RGBA8{v["R"].get<uint8_t>(), v["G"].get<uint8_t>(), v["B"].get<uint8_t>(),
                                         v["A"].get<uint8_t>()};
            } else if (v.is_object()) {
                for (auto& [k, child] : v.items()) {
                    pending.emplace_back(name + "." + k, child);
                }
            } else if (v.is_boolean()) {
                // There is no boolean kind: true becomes 1, and the next Save writes it back as a
                // number.
                vars[name] = static_cast<int32_t>(v.get<bool>());
            } else if (v.is_number_integer()) {
                // Whole numbers out of range are skipped like other odd values.
                if (std::optional<int32_t> i = JsonInt32(v)) {
                    vars[name] = *i;
                }
            } else if (v.is_number_float()) {
                vars[name] = v.get<float>();
            } else if (v.is_string()) {
                vars[name] = v.get<std::string>();
            }
        }
    }
    // Readers keep seeing the old set until the complete new one replaces it here.
    std::lock_guard lock(mMutex);
    mVars = std::move(vars);
}

template <typename T> T ConsoleVariable::Get(const std::string& name, T defaultValue) const {
    std::lock_guard lock(mMutex);
    auto it = mVars.find(name);
    if (it == mVars.end()) {
        return defaultValue;
    }
    // get_if gives null for another kind, so nothing is converted: GetString on an integer
    // variable returns the default.
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : defaultValue;
}

void ConsoleVariable::Put(const std::string& name, Value value) {
    std::lock_guard lock(mMutex);
    mVars[name] = std::move(value);
}

int32_t ConsoleVariable::GetInteger(const std::string& name, int32_t defaultValue) const {
    return Get<int32_t>(name, defaultValue);
}
float ConsoleVariable::GetFloat(const std::string& name, float defaultValue) const {
    // A whole number typed into the file ("2" for "2.0") still counts as a float.
    std::lock_guard lock(mMutex);
    auto it = mVars.find(name);
    if (it == mVars.end()) {
        return defaultValue;
    }
    if (const float* f = std::get_if<float>(&it->second)) {
        return *f;
    }
    if (const int32_t* i = std::get_if<int32_t>(&it->second)) {
        return static_cast<float>(*i);
    }
    return defaultValue;
}
std::string ConsoleVariable::GetString(const std::string& name, const std::string& defaultValue) const {
    return Get<std::string>(name, defaultValue);
}
Color_RGBA8 ConsoleVariable::GetColor(const std::string& name, Color_RGBA8 defaultValue) const {
    return Get<Color_RGBA8>(name, defaultValue);
}

void ConsoleVariable::SetInteger(const std::string& name, int32_t value) { Put(name, value); }
void ConsoleVariable::SetFloat(const std::string& name, float value) { Put(name, value); }
void ConsoleVariable::SetString(const std::string& name, const std::string& value) { Put(name, value); }
void ConsoleVariable::SetColor(const std::string& name, Color_RGBA8 value) { Put(name, value); }

bool ConsoleVariable::Has(const std::string& name) const {
    std::lock_guard lock(mMutex);
    return mVars.count(name) != 0;
}

bool ConsoleVariable::GetType(const std::string& name, ConsoleVariableType* type) const {
    std::lock_guard lock(mMutex);
    auto it = mVars.find(name);
    if (it == mVars.end()) {
        return false;
    }
    // The cast relies on Value listing its alternatives in the order of ConsoleVariableType (index
    // 2 is String), so reorder both together. A null type only asks whether the variable exists.
    if (type) {
        *type = static_cast<ConsoleVariableType>(it->second.index());
    }
    return true;
}

void ConsoleVariable::ClearVariable(const std::string& name) {
    std::lock_guard lock(mMutex);
    mVars.erase(name);
}

bool ConsoleVariable::Save() {
    if (!mConfig) {
        return false;
    }
    std::vector<std::pair<std::string, Value>> vars;
    {
        // Copied under the lock so that getters and setters need not wait for the nesting and the
        // file write.
        std::lock_guard lock(mMutex);
        vars.assign(mVars.begin(), mVars.end());
    }
    // Sorted, so "a" is placed before "a.b": a name that would need a value to
    // be an object cannot be stored in the nested form and is left out.
    std::sort(vars.begin(), vars.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    json section = json::object();
    for (const auto& [name, value] : vars) {
        json* node = &section;
        bool blocked = false;
        size_t start = 0;
        while (true) {
            size_t dot = name.find('.', start);
            // At the last part dot is npos; the count is then huge and substr stops at the end of
            // the name.
            std::string part = name.substr(start, dot - start);
            // A null node was just created by operator[] and can still become an object; a number
            // or string cannot. With "a" = 1 already placed, "a.b" stops here at its second part.
            if (!node->is_object() && !node->is_null()) {
                blocked = true;
                break;
            }
            node = &(*node)[part];
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        // A colour is itself an object, so "c.R" can walk into colour "c" and end on its red
        // number; the null test keeps that number from being overwritten.
        if (blocked || !node->is_null()) {
            spdlog::warn("Console variable {} clashes with another one's name and is not saved", name);
            continue;
        }
        std::visit(
            [node](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Color_RGBA8>) {
                    *node = ColorJson(v);
                } else {
                    *node = v;
                }
            },
            value);
    }
    mConfig->SetJson(kSection, std::move(section));
    return mConfig->Save();
}

}  // namespace Ship
