/*
 * Runs the shared device logic without drawing and, if asked to, keeps a list of the calls with
 * their arguments, results and the state after each. RecordingDeviceImpl is what callers hold: it
 * forwards a call to RecordingCore, whose drawing hooks do nothing, and then records it. Buffers
 * and textures are real memory, and their locks reach the same list through the shared tracker,
 * which leads back to the core and its owner. RecordingSystem stands above as the single adapter
 * that creates such devices. Buffer memory comes from a store shared between the device and its
 * buffers.
 */
#include "platform/gfx/recording_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/device_state.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature. The test is nested because a compiler without that macro
// could not parse it in the same condition as the defined() check.
#define BREZAL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro instead. Should both branches apply, the repeated
// definition is identical and therefore allowed.
#define BREZAL_ASAN 1
#endif
#ifdef BREZAL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace platform::gfx {
namespace {

// The memory of released large buffers, kept for the next buffer of the same length. The level's
// and the objects' vertex buffers are as large as any level's and are made again at every level
// start (and the fuzz targets load a level per input); a fresh block of that size is mapped and
// unmapped by the allocator each time, which under AddressSanitizer costs more than the load. A
// kept block is poisoned, so that a write through a pointer of the released buffer is still caught.
class BufferStore {
public:
    // The blocks come from calloc, so they must go back through free and not delete[].
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    using Block = std::unique_ptr<uint8_t[], Free>;

    // `length` zeroed bytes.
    Block Take(std::size_t length)
    {
        // Only an exact length will do, since the block is handed out without any record of a
        // larger size. The list is short enough to search from the front.
        for (std::size_t i = 0; i < spare_.size(); ++i) {
            if (spare_[i].length != length)
                continue;
            // Both the block and its written count are taken out before erase destroys the entry.
            Block block = std::move(spare_[i].block);
            const std::size_t written = spare_[i].written;
            spare_.erase(spare_.begin() + std::ptrdiff_t(i));
            // Has to come before the memset, which would otherwise touch poisoned memory and be
            // reported.
            Unpoison(block.get(), length);
            // Clearing only the written part is what makes reuse cheap: a 1 MiB block of which
            // 4096 bytes were locked needs 4096 bytes cleared. It depends on Give being told an
            // honest upper bound.
            std::memset(block.get(), 0, written); // the rest is still zero
            return block;
        }
        // calloc may return null for a size of zero, which would look like a failure below, so an
        // empty buffer still gets one byte.
        Block block(static_cast<uint8_t*>(std::calloc(length ? length : 1, 1)));
        // Running out of memory ends the program, so callers never have to handle a null block.
        if (!block)
            std::abort();
        return block;
    }
    // A block of `length` bytes back, of which only the first `written` may be other than zero.
    void Give(Block block, std::size_t length, std::size_t written)
    {
        // Returning here destroys the block parameter, which frees the memory.
        if (length < kKeptFrom)
            return; // small blocks come back from the allocator cheaply
        // New entries go to the back, so the front one has been waiting longest and makes room.
        if (spare_.size() == kKept)
            spare_.erase(spare_.begin());
        // From here until Take hands the block out again, an access through an old pointer is
        // reported under AddressSanitizer.
        Poison(block.get(), length);
        spare_.push_back({length, written, std::move(block)});
    }
    ~BufferStore()
    {
        // The blocks are made accessible again before spare_ is destroyed and frees them.
        for (Spare& spare : spare_)
            Unpoison(spare.block.get(), spare.length);
    }

private:
    // Blocks of 65536 bytes and up are kept; shorter ones are freed at once.
    static constexpr std::size_t kKeptFrom = 64 * 1024;
    // Bounds the idle memory to four blocks, whatever their size.
    static constexpr std::size_t kKept = 4;
    // Does nothing in a build without AddressSanitizer, where the parameters go unused; hence
    // maybe_unused.
    static void Poison([[maybe_unused]] uint8_t* p, [[maybe_unused]] std::size_t n)
    {
#ifdef BREZAL_ASAN
        ASAN_POISON_MEMORY_REGION(p, n);
#endif
    }
    static void Unpoison([[maybe_unused]] uint8_t* p, [[maybe_unused]] std::size_t n)
    {
#ifdef BREZAL_ASAN
        ASAN_UNPOISON_MEMORY_REGION(p, n);
#endif
    }
    struct Spare {
        std::size_t length;
        // Bytes from the start that may differ from zero; everything behind them is still zero
        // from calloc.
        std::size_t written;
        Block block;
    };
    // Ordered by the time of return, oldest first.
    std::vector<Spare> spare_;
};
using StorePtr = std::shared_ptr<BufferStore>;

// Declared ahead because the core keeps a pointer to its owner, while the owner holds the core as
// a member and so needs its full definition.
class RecordingDeviceImpl;

// The shared device logic with hooks that draw nothing.
class RecordingCore final : public DeviceBase {
public:
    // The owner is still being constructed when it passes itself in, so the pointer may only be
    // stored here and not used.
    RecordingCore(RecordingDeviceImpl* owner, TrackerPtr tracker, const Caps& caps, const PresentParameters& params)
        : DeviceBase(std::move(tracker), caps, params), owner_(owner)
    {}
    // A reference to the live state, not a copy; Snapshot copies from it.
    const DeviceStateBlock& block() const { return state_; }
    RecordingDeviceImpl* owner() const { return owner_; }
    const TrackerPtr& tracker() const { return tracker_; }
    // Lets the owner run the base class's argument checks, since it creates the resources itself.
    Result CheckBuffer(uint32_t length, Pool pool) const { return CheckBufferArgs(length, pool); }
    Result CheckTexture(uint32_t w, uint32_t h, Format f, Pool pool) const { return CheckTextureArgs(w, h, f, pool); }

    // Not part of the interface: a recording device never sees a minimised window.
    Result CreateVertexBuffer(uint32_t, uint32_t, uint32_t, Pool, VertexBufferPtr*) override
    {
        // Creation is served by RecordingDeviceImpl, which has the buffer store; asking the core
        // directly creates nothing.
        return Result::InvalidCall;
    }
    Result CreateIndexBuffer(uint32_t, uint32_t, Format, Pool, IndexBufferPtr*) override { return Result::InvalidCall; }
    Result CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, Format, Pool, TexturePtr*) override
    {
        return Result::InvalidCall;
    }

protected:
    bool PlatformMinimized() const override { return false; }
    // There is no swap chain or window to adapt, so a reset cannot fail at this step.
    Result ApplyPresentParameters(const PresentParameters&) override { return Result::Ok; }
    void DoClear(uint32_t, Color, float) override {}
    Result DoPresent() override { return Result::Ok; }
    void DoFinish() override {}
    Result DoGetFrontBuffer(ImageSurface* dest) override
    {
        dest->width = params_.backBufferWidth;
        dest->height = params_.backBufferHeight;
        // Nothing was drawn, so the picture is one constant value at back buffer size. The cast
        // makes the multiplication run in size_t instead of 32 bits.
        dest->pixels.assign(static_cast<size_t>(dest->width) * dest->height, 0xFF000000u);
        return Result::Ok;
    }

private:
    // A plain pointer is enough: the core is a member of its owner and cannot outlive it.
    RecordingDeviceImpl* owner_;
};

// Declared here and defined after RecordingDeviceImpl, because the body needs that class to be
// complete.
RecordingDeviceImpl* OwnerOf(const TrackerPtr& tracker);

// Used by the resource classes below, which come before the device class that does the recording.
void RecordResourceCall(const TrackerPtr& tracker, CallKind kind, const void* object, Result r,
                        std::initializer_list<uint32_t> args);

// A vertex or an index buffer: real memory, locks checked like the OpenGL backend's and recorded.
template <typename Interface, CallKind kLockCall, CallKind kUnlockCall>
class RecBuffer final : public Interface {
public:
    using Desc = typename Interface::Desc;

    // data_ is taken through the member store_, as the parameter has been moved from by then. This
    // works only while store_ is declared before data_.
    RecBuffer(TrackerPtr tracker, StorePtr store, const Desc& desc)
        : desc_(desc), tracked_(std::move(tracker), desc.pool, this), store_(std::move(store)),
          data_(store_->Take(desc.length))
    {
        // Begin is given just an offset and a size, so the lock state has to know the buffer's
        // length beforehand.
        lock_.length = desc.length;
    }
    // The buffer shares ownership of the store, so the block can be handed back even after the
    // device is gone.
    ~RecBuffer() override { store_->Give(std::move(data_), desc_.length, written_); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        // A null pointer is refused before Begin, so such a call does not leave the buffer locked.
        Result r = data == nullptr ? Result::InvalidCall : lock_.Begin(offset, size, flags);
        if (r == Result::Ok) {
            *data = data_.get() + lock_.offset;
            // Writes through the pointer cannot be observed, so the whole locked range counts as
            // written. The mark only grows: locking 100 bytes at 0 and then 50 at 200 gives 250,
            // and a later lock of 10 at 0 keeps it. It uses the range held in lock_, not the raw
            // arguments.
            written_ = std::max<std::size_t>(written_, std::size_t(lock_.offset) + lock_.size);
        }
        // Failed locks are recorded too, with the arguments exactly as the caller gave them.
        RecordResourceCall(tracked_.tracker(), kLockCall, this, r, {offset, size, flags});
        return r;
    }
    Result Unlock() override
    {
        Result r = lock_.End();
        RecordResourceCall(tracked_.tracker(), kUnlockCall, this, r, {});
        return r;
    }
    const Desc& desc() const override { return desc_; }
    // Reads the memory without a lock. The span is valid only as long as the buffer lives.
    std::span<const uint8_t> contents() const { return {data_.get(), desc_.length}; }

private:
    Desc desc_;
    TrackedResource tracked_;
    BufferLockState lock_;
    // Must stay above data_, whose initialiser takes its block from here.
    StorePtr store_;
    BufferStore::Block data_;
    std::size_t written_ = 0; // the end of the locked ranges: what a caller may have written
};

using RecVertexBuffer = RecBuffer<VertexBuffer, CallKind::LockVertexBuffer, CallKind::UnlockVertexBuffer>;
using RecIndexBuffer = RecBuffer<IndexBuffer, CallKind::LockIndexBuffer, CallKind::UnlockIndexBuffer>;

class RecTexture final : public Texture {
public:
    RecTexture(TrackerPtr tracker, const Desc& desc) : Texture(desc), tracked_(std::move(tracker), desc.pool, this)
    {
        // The shadow copy is the texture's only storage, so it is allocated up front.
        shadow_.Allocate(desc);
    }
    Result LockRect(uint32_t level, LockedRect* locked, uint32_t flags) override
    {
        Result r = shadow_.BeginLock(level, locked, flags);
        RecordResourceCall(tracked_.tracker(), CallKind::LockTexture, this, r, {level, flags});
        return r;
    }
    Result UnlockRect(uint32_t level) override
    {
        // EndLock reports through this whether an upload is due. There is no GPU texture to
        // update, so the answer is dropped.
        bool upload = false;
        Result r = shadow_.EndLock(level, &upload);
        RecordResourceCall(tracked_.tracker(), CallKind::UnlockTexture, this, r, {level});
        return r;
    }
    std::span<const uint8_t> contents() const { return shadow_.texels; }

private:
    TrackedResource tracked_;
    TextureShadow shadow_;
};

// Calls that act on the device go to the core first and are recorded afterwards, failures
// included. State queries and SetForcedLoss are passed on without leaving an entry.
class RecordingDeviceImpl final : public RecordingDevice {
public:
    // The core takes a copy of tracker_, so tracker_ has to be declared, and thereby initialised,
    // before it.
    RecordingDeviceImpl(const Caps& caps, const PresentParameters& params, bool keepCalls)
        : tracker_(std::make_shared<ResourceTracker>()), store_(std::make_shared<BufferStore>()),
          core_(this, tracker_, caps, params), keepCalls_(keepCalls)
    {}

    // Refers to the live list: further calls append to it, and may move its elements, while
    // ClearCalls empties it.
    const std::vector<RecordedCall>& calls() const override { return calls_; }
    void ClearCalls() override { calls_.clear(); }
    // Works with keepCalls off as well, because it reads the core and not the list.
    StateSnapshot state() const override { return Snapshot(); }

    void Record(CallKind kind, const void* object, Result r, std::initializer_list<uint32_t> args,
                std::initializer_list<float> fargs = {})
    {
        // Leaves before the snapshot is built, so a device that keeps no calls does not pay for
        // copying the state.
        if (!keepCalls_)
            return;
        RecordedCall call;
        call.kind = kind;
        // Serves only to tell objects apart. The resource may have been released by the time the
        // list is read, so it must not be dereferenced.
        call.object = object;
        call.result = r;
        size_t i = 0;
        for (uint32_t a : args) {
            // Arguments beyond the record's fixed array are dropped, and places without an
            // argument keep their default.
            if (i < call.args.size())
                call.args[i++] = a;
        }
        i = 0;
        for (float f : fargs) {
            if (i < call.fargs.size())
                call.fargs[i++] = f;
        }
        // Taken after the core has run the call, so a setter's entry already shows its effect and
        // a draw's entry shows the state it ran with.
        call.state = Snapshot();
        calls_.push_back(call);
    }

    Result TestCooperativeLevel() override
    {
        Result r = core_.TestCooperativeLevel();
        Record(CallKind::TestCooperativeLevel, nullptr, r, {});
        return r;
    }
    Result Reset(const PresentParameters& p) override
    {
        Result r = core_.Reset(p);
        // Records the parameters as requested; what the device settled on is found through
        // presentParameters.
        Record(CallKind::Reset, nullptr, r,
               {p.backBufferWidth, p.backBufferHeight, p.windowed ? 1u : 0u, p.multiSampleType,
                static_cast<uint32_t>(p.autoDepthStencilFormat), p.presentationInterval});
        return r;
    }
    const PresentParameters& presentParameters() const override { return core_.presentParameters(); }
    void SetForcedLoss(bool lost) override { core_.SetForcedLoss(lost); }
    Result GetDeviceCaps(Caps* caps) const override { return core_.GetDeviceCaps(caps); }
    Result GetDisplayMode(DisplayMode* mode) const override { return core_.GetDisplayMode(mode); }

    // The core call is an argument of Simple and so has finished before anything is recorded. The
    // other one-line forwards work the same way.
    Result BeginScene() override { return Simple(CallKind::BeginScene, core_.BeginScene()); }
    Result EndScene() override { return Simple(CallKind::EndScene, core_.EndScene()); }
    Result Clear(uint32_t flags, Color color, float z, uint32_t stencil) override
    {
        Result r = core_.Clear(flags, color, z, stencil);
        // The depth goes into the float list, so stencil is integer argument 2, not 3.
        Record(CallKind::Clear, nullptr, r, {flags, color, stencil}, {z});
        return r;
    }
    Result Present() override { return Simple(CallKind::Present, core_.Present()); }
    Result FinishFrame() override { return Simple(CallKind::FinishFrame, core_.FinishFrame()); }
    Result GetFrontBuffer(ImageSurface* dest) override
    {
        return Simple(CallKind::GetFrontBuffer, core_.GetFrontBuffer(dest));
    }
    Result EvictManagedResources() override
    {
        return Simple(CallKind::EvictManagedResources, core_.EvictManagedResources());
    }

    Result SetRenderState(RenderState s, uint32_t v) override
    {
        Result r = core_.SetRenderState(s, v);
        Record(CallKind::SetRenderState, nullptr, r, {static_cast<uint32_t>(s), v});
        return r;
    }
    uint32_t GetRenderState(RenderState s) const override { return core_.GetRenderState(s); }
    Result SetTextureStageState(uint32_t stage, StageState s, uint32_t v) override
    {
        Result r = core_.SetTextureStageState(stage, s, v);
        Record(CallKind::SetTextureStageState, nullptr, r, {stage, static_cast<uint32_t>(s), v});
        return r;
    }
    uint32_t GetTextureStageState(uint32_t stage, StageState s) const override
    {
        return core_.GetTextureStageState(stage, s);
    }
    Result SetTexture(uint32_t stage, Texture* t) override
    {
        Result r = core_.SetTexture(stage, t);
        Record(CallKind::SetTexture, t, r, {stage});
        return r;
    }
    Texture* GetTexture(uint32_t stage) const override { return core_.GetTexture(stage); }
    Result SetTransform(TransformState s, const Matrix& m) override
    {
        Result r = core_.SetTransform(s, m);
        // Only the transform's slot is listed as an argument; the matrix itself is found in the
        // transforms of the entry's state.
        Record(CallKind::SetTransform, nullptr, r, {static_cast<uint32_t>(s)});
        return r;
    }
    Result GetTransform(TransformState s, Matrix* m) const override { return core_.GetTransform(s, m); }
    Result SetViewport(const Viewport& v) override
    {
        Result r = core_.SetViewport(v);
        Record(CallKind::SetViewport, nullptr, r, {v.x, v.y, v.width, v.height}, {v.minZ, v.maxZ});
        return r;
    }
    Result GetViewport(Viewport* v) const override { return core_.GetViewport(v); }

    Result SetStreamSource(uint32_t stream, VertexBuffer* b, uint32_t stride) override
    {
        Result r = core_.SetStreamSource(stream, b, stride);
        Record(CallKind::SetStreamSource, b, r, {stream, stride});
        return r;
    }
    Result SetIndices(IndexBuffer* b, uint32_t base) override
    {
        Result r = core_.SetIndices(b, base);
        Record(CallKind::SetIndices, b, r, {base});
        return r;
    }
    Result SetVertexFormat(uint32_t fvf) override
    {
        Result r = core_.SetVertexFormat(fvf);
        Record(CallKind::SetVertexFormat, nullptr, r, {fvf});
        return r;
    }
    Result DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count) override
    {
        Result r = core_.DrawPrimitive(type, start, count);
        Record(CallKind::DrawPrimitive, nullptr, r, {static_cast<uint32_t>(type), start, count});
        return r;
    }
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t count) override
    {
        Result r = core_.DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, count);
        Record(CallKind::DrawIndexedPrimitive, nullptr, r,
               {static_cast<uint32_t>(type), minIndex, numVertices, startIndex, count});
        return r;
    }

    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, VertexBufferPtr* out) override
    {
        // Checking out first means that an Ok result implies a usable out, which the lines below
        // rely on when they dereference it.
        Result r = out == nullptr ? Result::InvalidCall : core_.CheckBuffer(length, pool);
        if (r == Result::Ok)
            *out = std::make_unique<RecVertexBuffer>(tracker_, store_, VertexBuffer::Desc{length, usage, fvf, pool});
        // out is read only on success, as it may be null otherwise; a failed creation is recorded
        // without an object.
        Record(CallKind::CreateVertexBuffer, r == Result::Ok ? out->get() : nullptr, r,
               {length, usage, fvf, static_cast<uint32_t>(pool)});
        return r;
    }
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, IndexBufferPtr* out) override
    {
        // Index buffers hold 16-bit indices only; another format is refused before the size and
        // pool are looked at.
        Result r = out == nullptr || format != Format::Index16 ? Result::InvalidCall : core_.CheckBuffer(length, pool);
        if (r == Result::Ok)
            *out = std::make_unique<RecIndexBuffer>(tracker_, store_, IndexBuffer::Desc{length, usage, format, pool});
        Record(CallKind::CreateIndexBuffer, r == Result::Ok ? out->get() : nullptr, r,
               {length, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)});
        return r;
    }
    Result CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         TexturePtr* out) override
    {
        Result r = out == nullptr ? Result::InvalidCall : core_.CheckTexture(w, h, format, pool);
        const uint32_t full = FullMipChainLevels(w, h);
        // Asking for more levels than the full chain is an error, while 0 stands for the whole
        // chain. If full is 9, then 10 fails, 0 becomes 9 and 3 stays 3.
        if (r == Result::Ok && levels > full)
            r = Result::InvalidCall;
        if (r == Result::Ok)
            *out = std::make_unique<RecTexture>(tracker_,
                                                Texture::Desc{w, h, levels == 0 ? full : levels, usage, format, pool});
        // levels is recorded as requested, so a 0 remains visible as 0 although the texture got
        // the full chain.
        Record(CallKind::CreateTexture, r == Result::Ok ? out->get() : nullptr, r,
               {w, h, levels, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)});
        return r;
    }
    uint32_t defaultPoolResourceCount() const override { return core_.defaultPoolResourceCount(); }
    Result PrepareDraws(std::span<const DrawSetup> setups) override
    {
        Result r = core_.PrepareDraws(setups);
        // Only the number of setups is recorded, not their contents.
        Record(CallKind::PrepareDraws, nullptr, r, {static_cast<uint32_t>(setups.size())});
        return r;
    }
    PipelineStats pipelineStats() const override { return core_.pipelineStats(); }

private:
    // For calls without arguments worth listing; returns r unchanged so that the callers stay
    // one-liners.
    Result Simple(CallKind kind, Result r)
    {
        Record(kind, nullptr, r, {});
        return r;
    }

    // Builds a separate copy of the core's state, so that entries already in the list do not
    // change with later calls.
    StateSnapshot Snapshot() const
    {
        const DeviceStateBlock& b = core_.block();
        StateSnapshot s;
        s.renderStates = b.rs;
        s.stageStates = b.tss;
        for (uint32_t i = 0; i < kMaxTextureStages; ++i)
            s.textures[i] = b.textures[i];
        s.transforms = b.transforms;
        s.viewport = b.viewport;
        s.streamSource = b.stream;
        s.streamStride = b.stride;
        s.indices = b.indices;
        s.baseVertexIndex = b.baseVertex;
        s.fvf = b.fvf;
        return s;
    }

    // Shared with the resources, which reach the device through it and may outlive it.
    TrackerPtr tracker_;
    StorePtr store_;
    RecordingCore core_;
    bool keepCalls_;
    std::vector<RecordedCall> calls_;
};

RecordingDeviceImpl* OwnerOf(const TrackerPtr& tracker)
{
    // With no device on the tracker there is no list to write to, and the resource carries on
    // unrecorded.
    if (tracker->device == nullptr)
        return nullptr;
    // The cast holds because a tracker made by RecordingDeviceImpl is given to no other device
    // than its RecordingCore.
    return static_cast<RecordingCore*>(tracker->device)->owner();
}

void RecordResourceCall(const TrackerPtr& tracker, CallKind kind, const void* object, Result r,
                        std::initializer_list<uint32_t> args)
{
    if (RecordingDeviceImpl* owner = OwnerOf(tracker))
        owner->Record(kind, object, r, args);
}

Caps RecordingCaps(const RecordingOptions& options)
{
    Caps caps = StandardCaps(8192);
    caps.maxTextureBlendStages = options.maxTextureBlendStages;
    // A second texture is of no use without a second blend stage: 1 stage lowers the limit to 1,
    // while 2 or more leave the standard value.
    if (options.maxTextureBlendStages < 2)
        caps.maxSimultaneousTextures = 1;
    // Clears this one operation's bit and keeps the others, to imitate hardware that lacks it.
    if (!options.addSigned2x)
        caps.textureOpCaps &= ~caps::kOpAddSigned2x;
    return caps;
}

// Answers the adapter queries from fixed values and the options, with no window or driver behind
// it. Like the OpenGL system it knows adapter 0 only.
class RecordingSystem final : public GraphicsSystem {
public:
    explicit RecordingSystem(const RecordingOptions& options) : options_(options) {}

    Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier* id) const override
    {
        if (adapter != 0 || id == nullptr)
            return Result::InvalidCall;
        *id = AdapterIdentifier{"recording", "Recording device", 0, 0, 0};
        return Result::Ok;
    }
    Result GetDeviceCaps(uint32_t adapter, DeviceType, Caps* caps) const override
    {
        if (adapter != 0 || caps == nullptr)
            return Result::InvalidCall;
        *caps = RecordingCaps(options_);
        return Result::Ok;
    }
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const override
    {
        if (adapter != 0 || mode == nullptr)
            return Result::InvalidCall;
        *mode = DisplayMode{options_.desktopWidth, options_.desktopHeight, 60, Format::X8R8G8B8};
        return Result::Ok;
    }
    uint32_t GetAdapterModeCount(uint32_t adapter) const override
    {
        return adapter == 0 ? DesktopModeCount(options_.desktopWidth, options_.desktopHeight) : 0;
    }
    Result EnumAdapterModes(uint32_t adapter, uint32_t index, DisplayMode* mode) const override
    {
        return adapter == 0 && DesktopMode(options_.desktopWidth, options_.desktopHeight, index, mode)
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
    Result CreateDevice(uint32_t adapter, DeviceType, uint32_t, const PresentParameters& params,
                        DevicePtr* out) override
    {
        if (adapter != 0 || out == nullptr)
            return Result::InvalidCall;
        PresentParameters p = params;
        // Checked here so that bad parameters reach the caller as an error; CreateRecordingDevice
        // would quietly fall back to defaults. 640 x 480 takes the place of the drawable size, and
        // 8192 matches the figure given to StandardCaps.
        Result r = NormalizePresentParameters(&p, 640, 480, 8192);
        if (r != Result::Ok)
            return r;
        *out = CreateRecordingDevice(p, options_);
        return Result::Ok;
    }

private:
    RecordingOptions options_;
};

} // namespace

std::span<const uint8_t> RecordingDevice::Contents(const VertexBuffer* buffer)
{
    // dynamic_cast yields null for a null pointer and for a buffer of another backend; both give
    // an empty span.
    auto* b = dynamic_cast<const RecVertexBuffer*>(buffer);
    return b ? b->contents() : std::span<const uint8_t>{};
}

std::span<const uint8_t> RecordingDevice::Contents(const IndexBuffer* buffer)
{
    auto* b = dynamic_cast<const RecIndexBuffer*>(buffer);
    return b ? b->contents() : std::span<const uint8_t>{};
}

std::span<const uint8_t> RecordingDevice::Contents(const Texture* texture)
{
    // As with the buffers, a null or foreign texture gives an empty span instead of an error.
    auto* t = dynamic_cast<const RecTexture*>(texture);
    return t ? t->contents() : std::span<const uint8_t>{};
}

GraphicsSystemPtr CreateRecordingGraphicsSystem(const RecordingOptions& options)
{
    return std::make_unique<RecordingSystem>(options);
}

std::unique_ptr<RecordingDevice> CreateRecordingDevice(const PresentParameters& params, const RecordingOptions& options)
{
    PresentParameters p = params;
    // This function has no way to report an error, so it replaces parameters that are refused and
    // still returns a device.
    if (NormalizePresentParameters(&p, 640, 480, 8192) != Result::Ok) {
        // Starts over from the defaults, as the failed attempt may have left p partly changed.
        p = PresentParameters{};
        NormalizePresentParameters(&p, 640, 480, 8192);
    }
    // The capabilities come from the same function that answers RecordingSystem::GetDeviceCaps, so
    // for equal options the two agree.
    return std::make_unique<RecordingDeviceImpl>(RecordingCaps(options), p, options.keepCalls);
}

} // namespace platform::gfx
