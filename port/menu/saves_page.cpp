// The Saves page: the notes on the controller pak, their delete, a copy of
// the whole pak out, and a pak image (from the import folder, a chosen file or
// a backup) in. The running game keeps what it read, so a change asks for a
// restart.
#include "port/input/zp2_pak.h"
#include "port/menu/options_window.h"
#include "port/portui/portui.h"
#include "portkit/gui/imgui_ex.h"
#include "portkit/platform/dialog.h"
#include "portkit/platform/open_folder.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The dialog call passes the number of entries separately as 2, so a third filter here also needs
// that count changed.
constexpr Ship::DialogFilter kFilter[2] = {{"Controller Pak", "mpk;n64;pak"}, {"All Files", "*"}};

// The file the dialog chose, waiting for the page's next drawing.
std::mutex sBrowseMutex;
// Guarded by sBrowseMutex, since the dialog answers on another thread. Empty means no answer is
// waiting, and a second answer before the next drawing replaces the first.
std::string sBrowsed;

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Returns bare file names, so callers put the folder back in front. A folder that is missing or
// can't be opened sets ec, the loop never starts and the list is empty.
std::vector<std::string> Zp2Menu::PakFilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // A separate error code lets one unreadable entry be skipped; putting the error in ec
        // would end the whole walk.
        if (!it->is_regular_file(typeError) || typeError) continue;
        std::string ext = it->path().extension().string();
        // Only the extension is lowered, so SAVE.MPK matches and is still listed as SAVE.MPK. The
        // unsigned char parameter matters because tolower is undefined for negative char values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".mpk" || ext == ".n64" || ext == ".pak" || ext == ".mpk1")
            names.push_back(it->path().filename().string());
    }
    // Descending byte order with case counted: b.mpk, then a.mpk, then B.mpk.
    std::sort(names.begin(), names.end(), std::greater<>());
    return names;
}

void Zp2Menu::OpenFolder(const std::string& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    Ship::OpenFolderInFileManager(folder);
}

// Leaves the menu object alone and only fills the shared string, so mReplaceFile is written by the
// drawing code alone. A null or empty list keeps whatever was waiting.
void Zp2Menu::OnBrowse(void*, const char* const* files, int) {
    if (!files || !files[0]) return;
    std::lock_guard lock(sBrowseMutex);
    sBrowsed = files[0];
}

void Zp2Menu::DrawSaves() {
    const float em = PortUi::Em();
    int freePages = 0;
    const std::vector<Zp2PakEntry> notes = Zp2PakList(&freePages);
    ImGui::TextWrapped("Your saves are on a Controller Pak, kept in the file %s. It is the same kind of file "
                       "emulators use, so saves can move between this game, emulators and real paks.",
                       Zp2PakPath());

    ImGuiEx::SeparatorText("On the Pak");
    if (notes.empty()) ImGui::TextDisabled("Nothing saved yet");
    for (const Zp2PakEntry& n : notes) {
        // The slot keeps the Delete buttons' ids apart even when two notes share a name.
        ImGui::PushID(n.slot);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(n.name.c_str());
        ImGui::SameLine(13 * em);
        ImGui::Text("%d pages", n.pages);
        ImGui::SameLine(19 * em);
        if (ImGui::Button("Delete", ImVec2(4 * em, 0))) {
            // Only records the request. The popup is opened after the loop, outside this PushID,
            // because OpenPopup and BeginPopupModal must see the same id stack to agree on the
            // popup.
            mDeleteSlot = n.slot;
            mDeleteName = n.name;
        }
        ImGui::PopID();
    }
    ImGui::TextDisabled("Free: %d of 123 pages", freePages);

    // mDeleteSlot drives the question: while it is 0 or more, a closed popup is opened again on
    // the next drawing. Each button must therefore set it back to -1, as slot 0 counts as a real
    // slot.
    if (mDeleteSlot >= 0 && !ImGui::IsPopupOpen("Delete Save?")) ImGui::OpenPopup("Delete Save?");
    if (ImGui::BeginPopupModal("Delete Save?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Delete %s from the pak?", mDeleteName.c_str());
        ImGui::TextDisabled("A backup of the pak is made first (saves\\backups).");
        if (ImGui::Button("Delete", ImVec2(5 * em, 0))) {
            if (Zp2PakDelete(mDeleteSlot)) {
                mStatus = "Deleted " + mDeleteName + ".";
                // The first flag keeps the reminder at the foot of the page; the second opens the
                // restart question once.
                mSavesChanged = mOpenRestartQuestion = true;
            } else {
                mStatus = "Could not delete " + mDeleteName + ".";
            }
            mDeleteSlot = -1;
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(5 * em, 0))) {
            mDeleteSlot = -1;
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    ImGuiEx::SeparatorText("Copy Your Saves Out");
    if (ImGui::Button("Export a Copy")) {
        std::error_code ec;
        fs::create_directories("saves/export", ec);
        char stamp[32];
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        // Gives 15 characters (8 digits, a dash, 6 digits) plus the terminator, well within 32.
        // Running from year down to second, the stamp makes names sort by local time.
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        const std::string target = std::string("saves/export/zp2-") + stamp + ".mpk";
        std::string error;
        mStatus = Zp2PakExport(target, &error) ? "Saved a copy as " + target : "Export failed: " + error;
    }
    ImGui::SameLine();
    if (ImGui::Button("Open the Saves Folder")) OpenFolder("saves");

    ImGuiEx::SeparatorText("Bring Saves In");
    ImGui::TextWrapped("Put a Controller Pak file (.mpk, from an emulator or a pak reader) in the saves\\import folder, "
                       "then pick it here. It replaces what is on the pak.");
    const std::vector<std::string> imports = PakFilesIn("saves/import");
    if (imports.empty()) ImGui::TextDisabled("No files in saves\\import");
    for (const std::string& name : imports) {
        ImGui::PushID(name.c_str());
        // Nothing is replaced yet: Use, Browse and Restore all just set this path, and the
        // question below does the import.
        if (ImGui::Button("Use")) mReplaceFile = "saves/import/" + name;
        ImGui::SameLine();
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopID();
    }
    if (ImGui::Button("Open the Import Folder")) OpenFolder("saves/import");
    ImGui::SameLine();
    if (ImGui::Button("Browse...")) Ship::ShowOpenFileDialog(&Zp2Menu::OnBrowse, this, kFilter, 2, false);
    {
        // The block releases the lock before any import runs. Clearing the string uses each answer
        // once; otherwise Cancel would be undone on the next drawing.
        std::lock_guard lock(sBrowseMutex);
        if (!sBrowsed.empty()) {
            mReplaceFile = sBrowsed;
            sBrowsed.clear();
        }
    }

    // The backups folder is read only while this node is open, unlike the import folder, which is
    // read on each drawing.
    if (ImGui::TreeNode("Backups (One Made Each Time the Game Starts)")) {
        for (const std::string& name : PakFilesIn("saves/backups")) {
            ImGui::PushID(name.c_str());
            if (ImGui::Button("Restore")) mReplaceFile = "saves/backups/" + name;
            ImGui::SameLine();
            ImGui::TextUnformatted(name.c_str());
            ImGui::PopID();
        }
        ImGui::TreePop();
    }

    // Works like the delete question, with a non-empty path as the request. A dialog answer
    // arriving while it is open changes the file it asks about.
    if (!mReplaceFile.empty() && !ImGui::IsPopupOpen("Replace Saves?")) ImGui::OpenPopup("Replace Saves?");
    if (ImGui::BeginPopupModal("Replace Saves?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("Replace what is on your pak with %s?", FileName(mReplaceFile).c_str());
        ImGui::TextDisabled("Your current pak is backed up first (saves\\backups).");
        if (ImGui::Button("Replace", ImVec2(5 * em, 0))) {
            std::string error;
            if (Zp2PakImport(mReplaceFile, &error)) {
                mSavesChanged = mOpenRestartQuestion = true;
                // Drops any older message, since the restart question and the reminder already
                // tell of the success.
                mStatus.clear();
            } else {
                mStatus = "Could not use that file: " + error;
            }
            mReplaceFile.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::SameLine();
        if (ImGui::Button("Cancel", ImVec2(5 * em, 0))) {
            mReplaceFile.clear();
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }

    // Opened after both other popups have ended, so its id belongs to the page's own window. The
    // flag is cleared at once, so Later dismisses the question until another change succeeds.
    if (mOpenRestartQuestion) {
        ImGui::OpenPopup("Restart Now?");
        mOpenRestartQuestion = false;
    }
    if (ImGui::BeginPopupModal("Restart Now?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::TextUnformatted("Saves changed. The game needs a restart to use them.");
        ImGui::TextDisabled("Until then it could save the old data back.");
        ImGui::Spacing();
        if (ImGui::Button("Restart Now", ImVec2(6 * em, 0))) {
            ImGui::CloseCurrentPopup();
            Restart();
        }
        ImGui::SameLine();
        if (ImGui::Button("Later", ImVec2(6 * em, 0))) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }

    // Nothing on this page clears the flag, so the reminder and its button stay after Later is
    // chosen.
    if (mSavesChanged) {
        ImGui::Spacing();
        ImGui::TextWrapped("Restart the game to use the changed saves.");
        if (ImGui::Button("Restart Now")) Restart();
    }
    if (!mStatus.empty()) {
        ImGui::Spacing();
        // The message goes through "%s" because it can hold file names and error text, where a
        // percent sign would otherwise be read as a format.
        ImGui::TextWrapped("%s", mStatus.c_str());
    }
}
