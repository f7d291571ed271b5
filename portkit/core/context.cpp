/*
 * Implements the component tree: parts that know their context, ordered child lists, one-time
 * initialisation, shared lookup and the single Context instance. Adding a child passes the owner's
 * context down, and lookup later reaches the context's children through that link. Links to the
 * context, sInstance included, are weak, so start-up must hold on to the shared pointer from
 * CreateInstance. The list lock is released before the OnAdded and OnRemoved hooks run, so a hook
 * may use the same list.
 */
#include "portkit/core/context.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Ship {

void Part::SetContext(const std::shared_ptr<Context>& context) {
    std::lock_guard lock(mPartMutex);
    mContext = context;
}

std::shared_ptr<Context> Part::GetContext() const {
    std::lock_guard lock(mPartMutex);
    return mContext.lock();
}

void Part::OnAdded(const std::shared_ptr<Component>&) {}
void Part::OnRemoved(const std::shared_ptr<Component>&) {}

bool Children::Add(const std::shared_ptr<Component>& child, bool force) {
    if (!child) {
        return false;
    }
    {
        std::lock_guard lock(mMutex);
        if (!force && std::find(mList.begin(), mList.end(), child) != mList.end()) {
            return false;
        }
        mList.push_back(child);
    }
    // A child that already has a context keeps it. The context is handed over once, here: if the
    // owner has none yet, the child stays without one even when the owner gets it later.
    if (!child->GetContext()) {
        child->SetContext(mOwner->GetContext());
    }
    // The owner may not be held by a shared pointer (a bare test object).
    child->OnAdded(mOwner->weak_from_this().lock());
    return true;
}

bool Children::Remove(const std::shared_ptr<Component>& child) {
    {
        std::lock_guard lock(mMutex);
        // Only the first match goes, so a child added twice with force is still listed afterwards.
        auto it = std::find(mList.begin(), mList.end(), child);
        if (it == mList.end()) {
            return false;
        }
        mList.erase(it);
    }
    child->OnRemoved(mOwner->weak_from_this().lock());
    return true;
}

bool Children::Has(const std::shared_ptr<Component>& child) const {
    std::lock_guard lock(mMutex);
    return std::find(mList.begin(), mList.end(), child) != mList.end();
}

size_t Children::Count() const {
    std::lock_guard lock(mMutex);
    return mList.size();
}

std::vector<std::shared_ptr<Component>> Children::Get() const {
    std::lock_guard lock(mMutex);
    return mList;
}

Component::Component(std::string name) : mName(std::move(name)) {}

void Component::Init(const nlohmann::json& settings) {
    std::lock_guard lock(mInitMutex);
    if (mInitialized) {
        return;
    }
    // Runs under mInitMutex, so a second thread waits until it ends. OnInit must not call Init or
    // IsInitialized on its own component, as the lock is not recursive. The flag is set last so
    // that an exception allows another try.
    OnInit(settings);
    mInitialized = true;
}

bool Component::IsInitialized() const {
    std::lock_guard lock(mInitMutex);
    return mInitialized;
}

void Component::OnInit(const nlohmann::json&) {}

std::vector<std::shared_ptr<Component>> Component::SharedCandidates() const {
    std::vector<std::shared_ptr<Component>> all = mChildren.Get();
    std::shared_ptr<Context> context = GetContext();
    // For the context itself both lists are the same, so its children are not added twice.
    if (context && static_cast<const Component*>(context.get()) != this) {
        std::vector<std::shared_ptr<Component>> shared = context->GetChildren().Get();
        all.insert(all.end(), shared.begin(), shared.end());
    }
    return all;
}

namespace {
std::mutex sInstanceMutex;
std::weak_ptr<Context> sInstance;
}  // namespace

Context::Context(std::string name, std::string shortName)
    : Component(std::move(name)), mShortName(std::move(shortName)) {}

std::shared_ptr<Context> Context::CreateInstance(const std::string& name, const std::string& shortName) {
    std::lock_guard lock(sInstanceMutex);
    // The names passed are ignored while an instance lives; once its last shared pointer is gone,
    // a new one is made.
    if (auto existing = sInstance.lock()) {
        return existing;
    }
    auto context = std::make_shared<Context>(name, shortName);
    sInstance = context;
    return context;
}

std::shared_ptr<Context> Context::GetInstance() {
    std::lock_guard lock(sInstanceMutex);
    return sInstance.lock();
}

std::string Context::GetAppDirectoryPath(const std::string&) {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) {
        return ".";
    }
    return cwd.string();
}

std::string Context::GetPathRelativeToAppDirectory(const std::string& path, const std::string& appName) {
    // operator/ lets an absolute path win: in "/work", "logs/a.txt" gives "/work/logs/a.txt", but
    // "/tmp/a.txt" stays as it is.
    return (std::filesystem::path(GetAppDirectoryPath(appName)) / path).string();
}

}  // namespace Ship
