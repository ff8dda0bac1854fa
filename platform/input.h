#pragma once
// Polled keyboard and mouse in the shape the game reads them: a 256-byte key snapshot indexed by
// DirectInput key code (bit 7 = down) and a mouse state of relative motion, wheel and four
// button bytes. A device read can fail the way a foreground device does when the window loses
// focus; the caller re-acquires and reads again.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class Window;

enum class DeviceRead { Ok, InputLost, NotAcquired, Failed };

struct MouseSnapshot {
    int32_t dx = 0, dy = 0, dz = 0;
    uint8_t buttons[4] = {0, 0, 0, 0};
};

class InputSource {
public:
    virtual ~InputSource() = default;
    virtual bool HasKeyboard() const = 0;
    virtual bool HasMouse() const = 0;
    virtual bool AcquireKeyboard() = 0;
    virtual bool AcquireMouse() = 0;
    virtual void UnacquireKeyboard() {}
    virtual void UnacquireMouse() {}
    virtual DeviceRead ReadKeyboard(uint8_t keys[256]) = 0;
    // Motion and wheel accumulated since the previous successful read.
    virtual DeviceRead ReadMouse(MouseSnapshot& mouse) = 0;
};

// Keyboard and mouse of an SDL window. The keyboard reads while the window has input focus; the
// mouse is exclusive (relative mode) while the window has focus and is lost when it goes.
class SdlInputSource final : public InputSource {
public:
    explicit SdlInputSource(Window& window) : window_(window) {}
    ~SdlInputSource() override;
    bool HasKeyboard() const override { return true; }
    bool HasMouse() const override { return true; }
    bool AcquireKeyboard() override;
    bool AcquireMouse() override;
    void UnacquireKeyboard() override { keyboard_.acquired = false; }
    void UnacquireMouse() override;
    DeviceRead ReadKeyboard(uint8_t keys[256]) override;
    DeviceRead ReadMouse(MouseSnapshot& mouse) override;

private:
    struct DeviceState {
        bool acquired = false;
        bool lostPending = false;
    };
    DeviceRead LostOrNotAcquired(DeviceState& device);
    void TrackFocus(DeviceState& device);

    Window& window_;
    DeviceState keyboard_;
    DeviceState mouse_;
};

// One poll of scripted input: keys and buttons held, motion, and optional read failures.
struct ScriptedFrame {
    uint8_t keys[256] = {};
    MouseSnapshot mouse{};
    DeviceRead keyboardResult = DeviceRead::Ok;
    DeviceRead mouseResult = DeviceRead::Ok;
    // Reads that fail with InputLost before the frame is delivered (a focus loss).
    int lostReads = 0;

    ScriptedFrame& Key(uint8_t code)
    {
        keys[code] = 0x80;
        return *this;
    }
    ScriptedFrame& Button(int b)
    {
        mouse.buttons[b & 3] = 0x80;
        return *this;
    }
    ScriptedFrame& Move(int32_t dx, int32_t dy, int32_t dz = 0)
    {
        mouse.dx = dx;
        mouse.dy = dy;
        mouse.dz = dz;
        return *this;
    }
};

// Input from a queue of frames, one frame per keyboard read; an empty queue reads as nothing held.
class ScriptedInputSource final : public InputSource {
public:
    void Push(const ScriptedFrame& frame);
    std::size_t Pending() const { return frames_.size() - next_; }
    bool hasKeyboard = true;
    bool hasMouse = true;
    int keyboardReads = 0;

    bool HasKeyboard() const override { return hasKeyboard; }
    bool HasMouse() const override { return hasMouse; }
    bool AcquireKeyboard() override { return true; }
    bool AcquireMouse() override { return true; }
    DeviceRead ReadKeyboard(uint8_t keys[256]) override;
    DeviceRead ReadMouse(MouseSnapshot& mouse) override;

private:
    // The queue is frames_[next_ ...]; the storage of the frames read is reused (a driver pushing
    // a frame per poll allocates nothing once it has grown to the most frames ever waiting).
    std::vector<ScriptedFrame> frames_;
    std::size_t next_ = 0;
    ScriptedFrame current_{};
};

} // namespace platform
