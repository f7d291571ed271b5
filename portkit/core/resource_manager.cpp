/*
 * Finds resource files by relative path in an ordered list of archives, each a folder or a zip
 * file behind one small interface. OnInit opens the configured paths; LoadFile and HasFile check a
 * path with IsSafePath and then ask the archives in order, so an earlier archive hides the same
 * path in a later one. mMutex is held during those calls, because a libzip handle must not be used
 * by two threads at once.
 */
#include "portkit/core/resource_manager.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <spdlog/spdlog.h>
#include <zip.h>

#include "portkit/core/thread_pool.h"

namespace Ship {

// One source of files. Callers pass paths that IsSafePath has accepted; Read returns false on
// failure and may then leave out partly filled.
class Archive {
  public:
    virtual ~Archive() = default;
    virtual bool Has(const std::string& path) = 0;
    virtual bool Read(const std::string& path, std::vector<char>* out) = 0;
};

namespace {

namespace fs = std::filesystem;

class FolderArchive : public Archive {
  public:
    explicit FolderArchive(fs::path root) : mRoot(std::move(root)) {}

    bool Has(const std::string& path) override {
        std::error_code ec;
        return fs::is_regular_file(mRoot / path, ec);
    }

    bool Read(const std::string& path, std::vector<char>* out) override {
        // Has also rules out folders, which an ifstream can open on some platforms.
        if (!Has(path)) {
            return false;
        }
        std::ifstream in(mRoot / path, std::ios::binary);
        if (!in) {
            return false;
        }
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    }

  private:
    fs::path mRoot;
};

class ZipArchive : public Archive {
  public:
    explicit ZipArchive(zip_t* zip) : mZip(zip) {}
    // The object owns the handle: zip_discard frees it without writing anything, and copying is
    // deleted because two copies would free it twice.
    ~ZipArchive() override { zip_discard(mZip); }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool Has(const std::string& path) override { return zip_name_locate(mZip, path.c_str(), 0) >= 0; }

    bool Read(const std::string& path, std::vector<char>* out) override {
        zip_int64_t index = zip_name_locate(mZip, path.c_str(), 0);
        zip_stat_t st;
        if (index < 0 || zip_stat_index(mZip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            return false;
        }
        zip_file_t* f = zip_fopen_index(mZip, index, 0);
        if (!f) {
            return false;
        }
        out->resize(st.size);
        zip_int64_t got = st.size ? zip_fread(f, out->data(), st.size) : 0;
        zip_fclose(f);
        // A short or failed read counts as failure; an empty entry skips zip_fread and succeeds
        // with 0 == 0.
        return got == static_cast<zip_int64_t>(st.size);
    }

  private:
    zip_t* mZip;
};

// Names come from outside (settings, display lists): keep them inside their archive.
bool IsSafePath(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    size_t start = 0;
    // Checks each part between slashes: "a/../b" fails at its second part, while "a..b" passes.
    // After a trailing slash start equals the size, which find and compare still accept, and the
    // last part is empty.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        if (path.compare(start, slash - start, "..") == 0 && slash - start == 2) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

bool IsZipName(const fs::path& path) {
    std::string ext = path.extension().string();
    for (char& c : ext) {
        // tolower is undefined for negative char values, hence the unsigned cast; "Data.ZIP"
        // matches.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext == ".zip";
}

std::unique_ptr<Archive> OpenArchive(const std::string& path) {
    std::error_code ec;
    // Folders are tested first, so one named "x.zip" is still read as a folder. The null returned
    // further down means skipped, and OnInit goes on with the remaining paths.
    if (fs::is_directory(path, ec)) {
        return std::make_unique<FolderArchive>(path);
    }
    if (fs::is_regular_file(path, ec) && IsZipName(path)) {
        int err = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (zip) {
            return std::make_unique<ZipArchive>(zip);
        }
        spdlog::warn("Resource archive {} cannot be opened (libzip error {})", path, err);
        return nullptr;
    }
    spdlog::warn("Resource archive {} is not a folder or a .zip file; skipped", path);
    return nullptr;
}

}  // namespace

ResourceManager::ResourceManager(std::shared_ptr<ThreadPool> pool)
    : Component("ResourceManager"), mPool(std::move(pool)) {}

// Defined here, where Archive is a complete type, since destroying the unique_ptrs in mArchives
// needs it.
ResourceManager::~ResourceManager() = default;

void ResourceManager::OnInit(const nlohmann::json& settings) {
    std::vector<std::unique_ptr<Archive>> archives;
    auto it = settings.find("archivePaths");
    if (it != settings.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (!entry.is_string()) {
                continue;
            }
            if (auto archive = OpenArchive(entry.get<std::string>())) {
                archives.push_back(std::move(archive));
            }
        }
    }
    spdlog::info("Resource manager: {} archive(s)", archives.size());
    // The archives are opened before the lock is taken, so readers wait only for the swap.
    std::lock_guard lock(mMutex);
    mArchives = std::move(archives);
}

std::shared_ptr<File> ResourceManager::LoadFile(const std::string& path) const {
    if (!IsSafePath(path)) {
        return nullptr;
    }
    std::lock_guard lock(mMutex);
    for (const auto& archive : mArchives) {
        if (!archive->Has(path)) {
            continue;
        }
        auto file = std::make_shared<File>();
        file->path = path;
        if (archive->Read(path, &file->buffer)) {
            return file;
        }
        spdlog::warn("Resource {} cannot be read", path);
        // The first archive that has the path decides: a failed read is not retried in a later
        // one.
        return nullptr;
    }
    return nullptr;
}

bool ResourceManager::HasFile(const std::string& path) const {
    if (!IsSafePath(path)) {
        return false;
    }
    std::lock_guard lock(mMutex);
    for (const auto& archive : mArchives) {
        if (archive->Has(path)) {
            return true;
        }
    }
    return false;
}

size_t ResourceManager::ArchiveCount() const {
    std::lock_guard lock(mMutex);
    return mArchives.size();
}

bool ResourceManager::OtrSignatureCheck(const char* name) const {
    // Values below 2^32, null included, are refused before anything is dereferenced; a higher
    // value must point to readable text.
    if (reinterpret_cast<uintptr_t>(name) < (uintptr_t{1} << 32)) {
        return false;
    }
    // Compared byte by byte so a foreign text is read no further than its first difference.
    for (size_t i = 0; kResourceSignature[i] != '\0'; i++) {
        // A text shorter than the signature stops here at its terminator, and whatever follows a
        // full match is not looked at.
        if (name[i] != kResourceSignature[i]) {
            return false;
        }
    }
    return true;
}

std::shared_ptr<IResource> ResourceManager::LoadResource(uint64_t) const { return nullptr; }

std::shared_ptr<IResource> ResourceManager::LoadResource(const std::string&) const { return nullptr; }

}  // namespace Ship
