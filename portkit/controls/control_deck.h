#pragma once
// The four controller ports the game reads. Keyboard and mouse reach the deck
// through HandleSdlEvent, which the window's event loop calls with every SDL
// event; gamepads are read from SDL at each WriteToPad.

#include "portkit/controls/controller.h"
#include "portkit/controls/default_mappings.h"
#include "portkit/controls/device_manager.h"
#include "portkit/controls/os_cont_pad.h"
#include "portkit/core/context.h"

#include <SDL2/SDL_events.h>

#include <bitset>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ship {

class ConsoleVariable;
class Window;

class ControlDeck : public Component {
  public:
    ControlDeck(std::vector<uint16_t> additionalBitmasks, std::shared_ptr<ControllerDefaultMappings> defaultMappings,
                std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Window> window = nullptr,
                std::shared_ptr<ConsoleVariable> cvars = nullptr);

    // Not the component's Init: the deck starts when the game first asks for
    // its controllers. Loads each port's bindings from the configuration (a
    // port without any gets the defaults when it is port 0), starts SDL's
    // gamepad support when nobody has yet and sets bit 0 of controllerBits:
    // the first controller is always present. Later calls only set the bit.
    void Init(uint8_t* controllerBits);

    // Fills four OSContPad records, ports 0 to 3. While game input is
    // blocked every record reads nothing pressed.
    void WriteToPad(void* pads);

    std::shared_ptr<Controller> GetControllerByPort(uint8_t port);
    std::shared_ptr<ConnectedPhysicalDeviceManager> GetConnectedPhysicalDeviceManager() { return mDevices; }
    std::shared_ptr<ControllerDefaultMappings> GetControllerDefaultMappings() { return mShared->defaultMappings; }
    const std::unordered_map<uint16_t, std::string>& GetButtonNames() const { return mShared->buttonNames; }
    const std::vector<uint16_t>& GetBitmasks() const { return mBitmasks; }

    // Blocks are counted by id, so two windows that each block and unblock
    // do not undo each other.
    void BlockGameInput(int32_t blockId);
    void UnblockGameInput(int32_t blockId);
    bool IsBlockingGameInput();

    // Key and mouse-button presses and releases, gamepads added and removed,
    // focus lost. Answers true when a binding capture took the press.
    bool HandleSdlEvent(const SDL_Event& event);
    // Keys held now, as the deck sees them (for tests and the menu).
    bool IsKeyDown(KbScancode key);

  private:
    std::shared_ptr<DeckShared> mShared;
    std::vector<uint16_t> mBitmasks;
    std::shared_ptr<Window> mWindow;
    std::shared_ptr<ConnectedPhysicalDeviceManager> mDevices;
    std::vector<std::shared_ptr<Controller>> mPorts;
    std::bitset<0x200> mKeys;
    uint32_t mMouseButtons = 0;
    std::set<int32_t> mBlockers;
    bool mStarted = false;
};

}  // namespace Ship

namespace LUS {
using ControlDeck = Ship::ControlDeck;
}
