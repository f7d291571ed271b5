// Brackenmoor's entry: start-up in its fixed order, the frame loop, and every
// orderly end of the process.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "port/audioout/audioout.h"
#include "port/cmdline/cmdline.h"
#include "port/crash/crash.h"
#include "port/interp/blend.h"
#include "port/interp/screen.h"
#include "port/log/log.h"
#include "port/main/frame_host.h"
#include "port/main/frame_loop.h"
#include "port/main/previous_run.h"
#include "port/main/rom_step.h"
#include "port/main/start_settings.h"
#include "port/main/startup.h"
#include "port/main/startup_log.h"
#include "port/menu/settings_hooks.h"
#include "port/pcmusic/pcmusic.h"
#include "port/romdata/audit.h"
#include "port/romdata/rom_intake.h"
#include "port/rompicker/rompicker.h"
#include "port/shaderprep/shaderprep.h"
#include "port/testmode/testmode.h"
#include "port/ultra/ultra64.h"
#include "portkit/audio/audio.h"
#include "portkit/controls/control_deck.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/core/core.h"
#include "portkit/fast/fast3d_window.h"
#include "portkit/window/sdl_window_backend.h"
#include "renderer/gfx_opengl/gfx_opengl.h"
#include "renderer/interpreter/interpreter.h"
#include "renderer/zp2_hooks.h"

namespace {

using Ship::KbScancode;

// One default key and one name per N64 button, in the order of the names.
struct ButtonRow {
    // The button's bit in the N64 controller word. It is the key of both maps filled in main, so a
    // mask listed twice would put two keys on one button and keep the later name.
    uint16_t mask;
    const char* name;
    KbScancode key;
};
// Fourteen rows, one per bit of the 16-bit word except 0x0080 and 0x0040, which have no row and so
// get neither a key nor a name here.
constexpr ButtonRow kButtons[] = {
    {0x8000, "A", KbScancode::LeftControl}, {0x4000, "B", KbScancode::LeftShift},
    {0x0020, "L", KbScancode::E},           {0x0010, "R", KbScancode::R},
    {0x2000, "Z", KbScancode::Space},       {0x1000, "Start", KbScancode::Enter},
    {0x0002, "CLeft", KbScancode(0x14B)},   {0x0001, "CRight", KbScancode(0x14D)},
    {0x0008, "CUp", KbScancode(0x148)},     {0x0004, "CDown", KbScancode(0x150)},
    {0x0200, "DLeft", KbScancode::F},       {0x0100, "DRight", KbScancode::H},
    {0x0800, "DUp", KbScancode::T},         {0x0400, "DDown", KbScancode::G},
};

std::string AppPath(const std::string& rel) { return Ship::Context::GetPathRelativeToAppDirectory(rel); }

// Ends the process without running static destructors, atexit handlers or the destructors of
// main's components. quick_exit does not flush C streams either, so fflush(nullptr) writes out
// every open output stream first; without it the last log lines could be lost.
[[noreturn]] void QuickExit(int code) {
    std::fflush(nullptr);
    std::quick_exit(code);
}

// Turns the int answer into a bool so that the function fits the hook pointer set near the end of
// main.
bool IsNative16(const void* data) { return zp2_is_native16(data) != 0; }

}  // namespace

int main() {
    Zp2StartupStep("main");
    zp2_test_prestart();
    Zp2StartupStep("host threads");
    zp2_install_crash_handler();
    // Comes before the log, configuration and assets paths are used, because a relative path
    // resolves against the folder chosen here.
    Zp2ChooseWorkingFolder(Zp2LauncherDataDir());

    zp2_open_log(AppPath("logs").c_str());
    bool rotated = Zp2LogRotated();
    zp2_log_system_info();
    Zp2StartupStep("log and system line");
    // Zero is an ordinary run. Another value skips the report on the previous run and the start
    // hint, and is handed on to the frame loop.
    const int testMode = zp2_test_mode();
    // Only a log this run moved aside is the previous run's; with standard
    // error kept on a pipe or file the old one would be reported again.
    if (testMode == 0 && rotated) {
        // A previous log that cannot be opened skips the report without a message; start-up does
        // not depend on it.
        if (FILE* f = std::fopen(AppPath("logs/zp2-previous.log").c_str(), "rb")) {
            std::string note = PreviousRunNote(ReadLogTail(f));
            std::fclose(f);
            if (!note.empty())
                zp2_log("[zp2] NOTE: the last run ended unexpectedly: no crash report and not closed normally (it "
                        "froze, or was ended from outside). Its log is zp2-previous.log; it ended with:\n%s\n",
                        note.c_str());
        }
    }

    Zp2StartupStep("previous run checked");

    // Components; an exception here ends in the crash report.
    auto context = Ship::Context::CreateInstance("Brackenmoor", "Brackenmoor");
    context->SetContext(context);
    context->Init(nlohmann::json::object());
    // Components join this list as they are made. The logger and the configuration are initialised
    // at once, since settings are read from here on; resources, console, window, file drop and
    // audio wait for the try block below.
    auto& children = context->GetChildren();

    auto logger = std::make_shared<Ship::Logger>("Brackenmoor", AppPath(Ship::kKitLogFile));
    children.Add(logger);
    logger->Init(nlohmann::json::object());
    auto config = std::make_shared<Ship::Config>(AppPath(Ship::kConfigFile));
    children.Add(config);
    config->Init(nlohmann::json::object());
    auto cvars = std::make_shared<Ship::ConsoleVariable>(config);
    children.Add(cvars);
    // Done before the window is made from the same variables, so the default is already in place
    // when the window gets them.
    Zp2DefaultWindowedFullscreen(*cvars);
    auto pool = std::make_shared<Ship::ThreadPool>(Ship::ThreadPool::DefaultWorkerCount());
    children.Add(pool);
    // The ROM step's reading and unpacking run while the window opens.
    Zp2PrefetchRomData(Ship::Context::GetAppDirectoryPath(""), config->GetString("Game.ROM", ""));
    auto resources = std::make_shared<Ship::ResourceManager>(pool);
    children.Add(resources);
    // The display-list interpreter runs the window's frames.
    auto interpreter = std::make_shared<Fast::Interpreter>();
    // Only constructed here, with its SDL backend and OpenGL renderer; it is initialised later,
    // inside the try block.
    auto window = std::make_shared<Fast::Fast3dWindow>(config, cvars, std::make_shared<Fast::GfxWindowBackendSDL2>(),
                                                       std::make_shared<Fast::GfxRenderingAPIOGL>(cvars, resources),
                                                       interpreter);
    Fast::GfxSetInstance(interpreter);
    // Window and interpreter need each other. The window takes the interpreter in its constructor,
    // so the interpreter can be told of the window only afterwards.
    interpreter->SetFast3dWindow(window);
    GfxSetFast3dWindow(window);

    Ship::DefaultKeyboardToButton keys;
    std::unordered_map<uint16_t, std::string> names;
    // One pass fills both maps from the same row, so a button's key and its name cannot drift
    // apart.
    for (const ButtonRow& b : kButtons) {
        keys[b.mask].insert(b.key);
        names[b.mask] = b.name;
    }
    auto mappings = std::make_shared<LUS::ControllerDefaultMappings>(
        keys, Ship::DefaultKeyboardToAxisDirection{}, Ship::DefaultSdlButtonToButton{},
        Ship::DefaultSdlButtonToAxisDirection{}, Ship::DefaultSdlAxisDirectionToButton{},
        Ship::DefaultSdlAxisDirectionToAxisDirection{});
    auto deck = std::make_shared<LUS::ControlDeck>(std::vector<uint16_t>{}, mappings, names, window, cvars);
    children.Add(deck);
    // The lambda holds the deck by shared_ptr, so the deck lives at least as long as the tap that
    // forwards SDL events to it.
    window->SetEventTap([deck](const SDL_Event& event) { deck->HandleSdlEvent(event); });
    ControllerSetControlDeck(deck);
    CVarSetConsoleVariable(cvars);
    auto console = std::make_shared<Ship::Console>();
    children.Add(console);
    children.Add(window);
    Zp2StartupStep("components made");

    // The search for the PC version comes before its tracks are counted, because the count decides
    // whether the music setting can be followed.
    Zp2PcMusicFind(cvars->GetString("gZp2.PcVersionDir", ""));
    const int musicSetting = cvars->GetInteger("gZp2.Music", 0);
    // The environment variable arrives as a pointer and becomes a bool, so ZP2_PCSFX turns the
    // effects on whenever it is set, even to "0".
    const Zp2AudioStart sound = Zp2ChooseAudioStart(musicSetting, Zp2PcMusicCount(musicSetting),
                                                    cvars->GetInteger("gZp2.PcSfx", 0), std::getenv("ZP2_PCSFX"));
    // Takes the mode that was chosen, not the raw setting: with setting 1 and no tracks found this
    // passes 0.
    Zp2PcMusicSet(sound.musicMode, 100);
    // Holds the result of a comparison, not a rate in hertz: true for 44,100 and false for 22,050.
    gAudioRate = sound.sampleRate == 44100;
    Zp2PcSfxSet(sound.pcSfx);
    Ship::AudioSettings audioSettings;
    audioSettings.SampleRate = sound.sampleRate;
    audioSettings.SampleLength = 1024;
    audioSettings.DesiredBuffered = 2480;
    audioSettings.AudioChannelsSetting = Ship::audioStereo;
    gAudio = std::make_shared<Ship::Audio>(audioSettings, config);
    children.Add(gAudio);
    auto events = std::make_shared<Ship::Events>();
    children.Add(events);
    auto fileDrop = std::make_shared<Ship::FileDrop>(window);
    children.Add(fileDrop);
    Zp2StartupStep("PC version, audio, events and file drop");

    // Directory creation and the components' Init calls can throw. A std::exception is logged and
    // ends main with code 1 through an ordinary return, so local objects are destroyed, unlike the
    // exits through QuickExit.
    try {
        std::string assets = AppPath("assets");
        std::filesystem::create_directories(assets);
        nlohmann::json archives = nlohmann::json::array({assets});
        // SDL may answer null, and then the application's own assets folder is the only archive
        // path. Otherwise the string belongs to the caller and goes back through SDL_free once
        // copied.
        if (char* base = SDL_GetBasePath()) {
            std::string beside = std::string(base) + "assets";
            SDL_free(base);
            std::error_code ec;
            // Compares the folders themselves, not their spelling, so one folder reached by two
            // paths is listed once. A comparison that ends in an error counts as different, and
            // the second path is added.
            if (!std::filesystem::equivalent(assets, beside, ec) || ec) archives.push_back(beside);
        }
        resources->Init(nlohmann::json{{"archivePaths", archives}});
        Zp2StartupStep("resources");
        console->Init(nlohmann::json::object());
        window->Init(nlohmann::json::object());
        Zp2StartupStep("window open");
        zp2_log("[zp2] renderer: %s\n", window->GetWindowBackendName().c_str());
        fileDrop->Init(nlohmann::json::object());
        gAudio->Init(nlohmann::json::object());
        Zp2StartupStep("file drop and audio");
        Zp2InstallMenu(context, cvars, window, deck);
        Zp2StartupStep("options windows");
    } catch (const std::exception& e) {
        zp2_log("[zp2] startup failed: %s\n", e.what());
        return 1;
    }

    // Runs after the window is initialised, because the chooser is given that window when no ROM
    // loads.
    int romEnd = Zp2RomStep(*config, Ship::Context::GetAppDirectoryPath(""), Zp2CommandLineRom(),
                            [&](const std::string& reason) { return Zp2PickRom(cvars, window, reason); });
    // -1 means go on; 0 and 1 are exit codes. The step writes its own closing line to the log,
    // since this exit skips the one at the end of main.
    if (romEnd >= 0) QuickExit(romEnd);
    Zp2StartupStep("ROM loaded");

    Zp2PrepareShaders(cvars, window);
    Zp2StartupStep("shaders");
    window->HandleEvents();
    // A display list with nothing but its end command lets the window run one complete frame
    // before the game has produced anything to draw.
    static const Fast::F3DGfx kEndOnly[] = {{0xDF000000u, 0x00000000u}};
    window->DrawAndRunGraphicsCommands(kEndOnly, Fast::MtxReplacements{});
    Zp2StartupStep("first frame shown");

    // The interpreter's hooks are set after that empty frame and before the game starts, so they
    // are in place for the game's first display list.
    Fast::gZp2IsNative16 = &IsNative16;
    Fast::gZp2WidePerspective = true;
    Fast::gZp2VtxReplace = &Zp2InterpVtx;
    Fast::gZp2MemReplace = &Zp2InterpMem;

    Zp2ProfilerStart();
    zp2_start_game();
    if (testMode == 0) Zp2ShowStartHint();
    Zp2StartupStep("game started");

    Zp2RunFrameLoop(window, testMode);

    // The window's state must go into the configuration before the configuration is written, or
    // this session's changes would miss the file.
    window->SaveWindowToConfig();
    config->Save();
    // PreviousRunNote searches for this exact text at the next start; with other wording a normal
    // end would be reported as an unexpected one. It is written after saving, so a hang while
    // saving still counts as unexpected.
    zp2_log("[zp2] closed normally\n");
    QuickExit(0);
}
