#pragma once
// The kit's own resources (shader files, fonts), read from archives: each
// archive is a folder or a ".zip" file, searched in the order given; the
// first that has a path wins. Paths are relative, with "/" between names.
//
// Init takes {"archivePaths": ["assets", ...]}; an archive that is missing or
// cannot be opened is skipped with a log line.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "portkit/core/context.h"

namespace Ship {

class ThreadPool;
class Archive;

struct File {
    std::string path;
    std::vector<char> buffer;
};

// A renderer resource (texture, vertices, matrix, display list, data) that a
// display list names by 64-bit hash or by path.
class IResource {
  public:
    virtual ~IResource() = default;
};

class ResourceManager : public Component {
  public:
    explicit ResourceManager(std::shared_ptr<ThreadPool> pool);
    ~ResourceManager() override;

    // Nothing when no archive has path (or the path is absolute or has a
    // ".." step: a name never leaves its archive).
    std::shared_ptr<File> LoadFile(const std::string& path) const;
    bool HasFile(const std::string& path) const;
    size_t ArchiveCount() const;

    // Whether the text at name has the form of a kit resource name ("__OTR__"
    // and a path; loading it may still fail). The renderer asks this about
    // addresses the game passed; the game's memory (every address below 4 GB,
    // where the game's 32-bit pointers lead) never holds a kit resource, so
    // such an address is answered "no" without being read.
    bool OtrSignatureCheck(const char* name) const;

    // The renderer resource with this hash or path (a resource name's path is
    // what follows its prefix); nothing when there is none. The kit's
    // archives hold none, so nothing is ever found.
    std::shared_ptr<IResource> LoadResource(uint64_t hash) const;
    std::shared_ptr<IResource> LoadResource(const std::string& path) const;

    const std::shared_ptr<ThreadPool>& GetThreadPool() const { return mPool; }

  protected:
    void OnInit(const nlohmann::json& settings) override;

  private:
    std::shared_ptr<ThreadPool> mPool;
    mutable std::mutex mMutex;
    std::vector<std::unique_ptr<Archive>> mArchives;
};

// The prefix that marks a kit resource name.
inline constexpr const char* kResourceSignature = "__OTR__";

}  // namespace Ship
