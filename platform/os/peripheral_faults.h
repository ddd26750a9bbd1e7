// Injected failures of the peripherals' calls: input, sound and CD audio. A backend that offers
// them (the headless one) implements FaultSource; every such call asks it first and, when it hands
// back a code, fails with that code and changes nothing.
#pragma once
#include <cstdint>

namespace plat {

enum class PeripheralCall : uint16_t {
    // Input system and devices.
    InputCreate,
    InputEnumDevices,
    InputCreateDevice,
    InputQueryInterface,
    InputEnumObjects,
    InputSetDataFormat,
    InputSetCooperativeLevel,
    InputAcquire,
    InputPoll,
    InputGetDeviceState,
    // Sound device and buffers.
    SoundCreate,
    SoundSetCooperativeLevel,
    SoundCreateBuffer,
    SoundLock,
    SoundPlay,
    SoundStop,
    SoundSetPosition,
    SoundGetPosition,
    SoundSetFrequency,
    SoundSetVolume,
    SoundSetPan,
    SoundRestore,
    // CD audio.
    MediaOpen,
    MediaSetTimeFormat,
    MediaPlay,
    MediaStop,
    MediaClose,
    // Network session objects and the address builder.
    NetSessionCreate,
    NetAddressBuilderCreate,
    NetAddressCreate,
};

// Units a fault can be aimed at: the keyboard, a joystick by its place in the enumeration (0, 1 ...),
// a sound buffer by the order it was created on its device (0, 1 ...), or any unit at all.
constexpr int ANY_UNIT = -1;
constexpr int KEYBOARD_UNIT = 0x100;

class FaultSource {
  public:
    virtual ~FaultSource() = default;
    // The code the call must fail with (and one use of the fault spent), or 0 to let it run.
    virtual int32_t TakeFault(PeripheralCall call, int unit) = 0;
};

// A small table of armed faults: each fails its call (on one unit or on any) a number of times.
class FaultPlan : public FaultSource {
  public:
    static constexpr int CAPACITY = 32;
    // times < 0 fails for good. Arming a call and unit again replaces the earlier fault.
    void Fail(PeripheralCall call, int32_t code, int times = 1, int unit = ANY_UNIT);
    void Clear();
    int32_t TakeFault(PeripheralCall call, int unit) override;

  private:
    struct Entry {
        PeripheralCall call{};
        int unit = ANY_UNIT;
        int32_t code = 0;
        int remaining = 0; // < 0: for good
    };
    Entry entries_[CAPACITY];
    int count_ = 0;
};

// The fault the installed backend holds for this call, or 0 (also when it offers none).
int32_t InjectedFault(PeripheralCall call, int unit);

} // namespace plat
