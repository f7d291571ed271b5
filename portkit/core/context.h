#pragma once
// The application context and the component tree every kit service hangs on.
//
// A Part knows its context; a Component is a Part with a name, an Init step
// and a list of children. The context is itself a component: start-up adds
// every service to its children, and any component that has the context can
// find a shared service by type with TryGetSharedComponent<T>() (nothing when
// missing) or GetSharedComponent<T>() (throws std::runtime_error).
//
// Nothing is ever torn down in a run (every ordinary end is a quick exit), so
// links back to the context and to parents are weak: tests can drop the tree.

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Ship {

class Context;
class Component;

class Part {
  public:
    virtual ~Part() = default;

    void SetContext(const std::shared_ptr<Context>& context);
    std::shared_ptr<Context> GetContext() const;

    // Called by a children list right after this part joined it / left it.
    virtual void OnAdded(const std::shared_ptr<Component>& parent);
    virtual void OnRemoved(const std::shared_ptr<Component>& parent);

  private:
    mutable std::mutex mPartMutex;
    std::weak_ptr<Context> mContext;
};

// A component's children, in the order they were added. Safe to use from
// several threads.
class Children {
  public:
    // Adds child at the end. Without force a child that is already in the
    // list is not added a second time (returns false). A child without a
    // context takes its new parent's context.
    bool Add(const std::shared_ptr<Component>& child, bool force = false);
    bool Remove(const std::shared_ptr<Component>& child);
    bool Has(const std::shared_ptr<Component>& child) const;
    size_t Count() const;
    std::vector<std::shared_ptr<Component>> Get() const;  // a copy, in order

  private:
    friend class Component;
    explicit Children(Component* owner) : mOwner(owner) {}

    Component* mOwner;
    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Component>> mList;
};

class Component : public Part, public std::enable_shared_from_this<Component> {
  public:
    explicit Component(std::string name);
    ~Component() override = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::string& GetName() const { return mName; }

    // Runs OnInit once with the given settings object; a second call does
    // nothing. Exceptions from OnInit pass through and leave it uninitialised.
    void Init(const nlohmann::json& settings = nlohmann::json::object());
    bool IsInitialized() const;

    Children& GetChildren() { return mChildren; }
    const Children& GetChildren() const { return mChildren; }

    // A shared service by type: first among this component's own children,
    // then among its context's children.
    template <typename T> std::shared_ptr<T> TryGetSharedComponent() const {
        for (const auto& c : SharedCandidates()) {
            if (auto t = std::dynamic_pointer_cast<T>(c)) {
                return t;
            }
        }
        return nullptr;
    }
    template <typename T> std::shared_ptr<T> GetSharedComponent() const {
        auto found = TryGetSharedComponent<T>();
        if (!found) {
            throw std::runtime_error("component " + mName + " found no shared component of the asked type");
        }
        return found;
    }

  protected:
    virtual void OnInit(const nlohmann::json& settings);

  private:
    // Own children, then the context's children (a copy, in lookup order).
    std::vector<std::shared_ptr<Component>> SharedCandidates() const;

    std::string mName;
    Children mChildren{this};
    mutable std::mutex mInitMutex;
    bool mInitialized = false;
};

class Context : public Component {
  public:
    // Creates the one context of the program (a second call gives the first
    // one back unchanged). Start-up then calls SetContext(context) and Init.
    static std::shared_ptr<Context> CreateInstance(const std::string& name, const std::string& shortName);
    static std::shared_ptr<Context> GetInstance();  // nothing before CreateInstance

    const std::string& GetShortName() const { return mShortName; }

    // The application folder is the working folder (start-up chooses it before
    // the context exists); appName is accepted for the kit's callers and does
    // not change the answer. Both give absolute paths without a trailing "/".
    static std::string GetAppDirectoryPath(const std::string& appName = "");
    static std::string GetPathRelativeToAppDirectory(const std::string& path, const std::string& appName = "");

    Context(std::string name, std::string shortName);

  private:
    std::string mShortName;
};

// The kit's own files, relative to the application folder.
inline constexpr const char* kKitLogFile = "logs/libultraship.txt";
inline constexpr const char* kConfigFile = "zp2.cfg.json";

}  // namespace Ship
