/*
 * Opens an OpenGL 3.3 core context on an SDL window and presents it as a graphics system with a
 * single adapter, number 0. The factory at the end creates the context, and the constructor then
 * reads its limits and names once; later queries answer from those copies or from the window's
 * desktop size. CreateDevice gives each device its own ResourceTracker and remembers it weakly.
 * Through these references it refuses a second live device, and the destructor marks the surviving
 * trackers before the context goes.
 */
#include "platform/gfx/gl_internal.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/window.h"

namespace platform::gfx {
namespace {

// Owns the GL context but only refers to the window, which must outlive this object.
class GlSystem final : public GraphicsSystem {
public:
    GlSystem(const platform::Window& owner, SDL_GLContext context)
        : owner_(owner), window_(owner.native()), context_(context)
    {
        // The zeros matter: a limit that a query fails to fill in stays 0 and is replaced by 2048
        // below.
        GLint maxTexture = 0, maxRenderbuffer = 0, maxViewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
        caps_ = StandardCaps(maxTexture > 0 ? static_cast<uint32_t>(maxTexture) : 2048);
        // The frame is a pair of render buffers drawn through one viewport.
        const GLint frameSide = std::min({maxRenderbuffer, maxViewport[0], maxViewport[1]});
        // The smallest limit wins because the frame is bound by all three: render buffers up to
        // 16384 with a viewport of 16384 x 8192 give 8192.
        caps_.maxRenderTargetSize = frameSide > 0 ? static_cast<uint32_t>(frameSide) : 2048;
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // glGetString may return null, and building a std::string from null is undefined.
        id_.description = renderer ? renderer : "OpenGL";
        id_.driver = std::string("OpenGL ") + (version ? version : "");
        id_.whqlLevel = 0;
    }

    ~GlSystem() override
    {
        // Whatever outlives the context must not call GL any more.
        for (auto& weak : trackers_) {
            // Trackers that are already gone fail to lock and are skipped. The flags must be
            // cleared before the context is deleted below.
            if (auto t = weak.lock())
                t->contextAlive = false;
        }
        SDL_GL_DeleteContext(context_);
    }

    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier* id) const override
    {
        if (adapter != 0 || id == nullptr)
            return Result::InvalidCall;
        *id = id_;
        return Result::Ok;
    }

    Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) const override
    {
        if (adapter != 0 || caps == nullptr)
            return Result::InvalidCall;
        *caps = caps_;
        caps->deviceType = type;
        return Result::Ok;
    }

    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const override
    {
        if (adapter != 0 || mode == nullptr)
            return Result::InvalidCall;
        const DesktopSize desktop = owner_.Desktop();
        // A size that is not positive would turn into a huge number in the unsigned casts below,
        // so it is reported as unavailable.
        if (desktop.width <= 0 || desktop.height <= 0)
            return Result::NotAvailable;
        *mode = DisplayMode{static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height),
                            static_cast<uint32_t>(desktop.refreshHz > 0 ? desktop.refreshHz : 60), Format::X8R8G8B8};
        return Result::Ok;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter) const override
    {
        const DesktopSize desktop = owner_.Desktop();
        return adapter == 0
                   ? DesktopModeCount(static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height))
                   : 0;
    }

    Result EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode* mode) const override
    {
        const DesktopSize desktop = owner_.Desktop();
        return adapter == 0 && DesktopMode(static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height),
                                           index, mode)
                   ? Result::Ok
                   : Result::InvalidCall;
    }

    Result CheckDeviceFormat(uint32_t adapter, DeviceType, Format adapterFormat, uint32_t usage, ResourceType type,
                             Format checkFormat) const override
    {
        if (adapter != 0)
            return Result::InvalidCall;
        return StandardCheckDeviceFormat(adapterFormat, usage, type, checkFormat);
    }

    Result CreateDevice(uint32_t adapter, DeviceType type, uint32_t, const PresentParameters& params,
                        DevicePtr* out) override
    {
        if (adapter != 0 || out == nullptr)
            return Result::InvalidCall;
        // One device at a time: a tracker that is still held somewhere but has no device does not
        // stand in the way.
        for (auto& weak : trackers_) {
            auto t = weak.lock();
            if (t && t->device != nullptr)
                return Result::NotAvailable;
        }
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        // The caller's parameters are const, so a copy is normalised, against the drawable size in
        // pixels and the frame limit.
        PresentParameters p = params;
        Result r = NormalizePresentParameters(&p, static_cast<uint32_t>(dw), static_cast<uint32_t>(dh),
                                              caps_.maxRenderTargetSize);
        if (r != Result::Ok)
            return r;
        // GL calls act on the thread's current context, so it is bound before the device is made.
        SDL_GL_MakeCurrent(window_, context_);
        auto tracker = std::make_shared<ResourceTracker>();
        trackers_.push_back(tracker);
        Caps caps = caps_;
        caps.deviceType = type;
        *out = CreateGlDevice(window_, tracker, caps, p, maxSamples_, &r);
        return r;
    }

private:
    const platform::Window& owner_;
    SDL_Window* window_;
    SDL_GLContext context_;
    Caps caps_;
    AdapterIdentifier id_;
    GLint maxSamples_ = 0;
    // Weak, so that this list does not keep a tracker alive after its last user.
    std::vector<std::weak_ptr<ResourceTracker>> trackers_;
};

} // namespace

GraphicsSystemPtr CreateGlGraphicsSystem(platform::Window* window, std::string* error)
{
    auto fail = [error](const std::string& why) -> GraphicsSystemPtr {
        if (error)
            *error = why;
        return nullptr;
    };
    if (window == nullptr || window->native() == nullptr)
        return fail("no window");
    // SDL applies these attributes to contexts created afterwards, so they have to be set before
    // the call below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window->native());
    if (context == nullptr)
        return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    // SDL_GL_CreateContext leaves the new context current, which the constructor's glGet calls
    // rely on.
    return std::make_unique<GlSystem>(*window, context);
}

} // namespace platform::gfx
