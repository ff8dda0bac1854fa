/*
 * Backs vertex buffers, index buffers and textures with GL objects and turns interface pointers
 * back into GL names. A buffer lock maps the GL storage directly, while a texture lock works on a
 * shadow copy that is sent to GL when the lock ends. Destructors ask the tracked resource whether
 * the context is still alive before they delete GL names. Creation goes through one template that
 * empties GL's error queue first, so an out-of-memory error found afterwards belongs to the new
 * resource.
 */
#include "platform/gfx/gl_internal.h"

namespace platform::gfx {
namespace {

// Shared by the constructor and the discard path of Lock, so orphaned storage is replaced by
// storage with the same hint.
GLenum UsageHint(uint32_t usage) { return (usage & UsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW; }

// A GL buffer object with the lock semantics of the device. Shared by vertex and index buffers.
class GlBufferStore {
public:
    GlBufferStore(uint32_t length, uint32_t usage) : usage_(usage)
    {
        lock_.length = length;
        glGenBuffers(1, &name_);
        glBindBuffer(kLockBufferTarget, name_);
        // A null source reserves length bytes with undefined contents; they must be written before
        // a draw reads them.
        glBufferData(kLockBufferTarget, length, nullptr, UsageHint(usage));
    }
    void Destroy(bool contextAlive)
    {
        // With the context gone its objects are gone too, so the name is only forgotten.
        if (contextAlive && name_)
            glDeleteBuffers(1, &name_);
        name_ = 0;
    }
    bool valid() const { return name_ != 0; }
    GLuint name() const { return name_; }

    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
    {
        if (data == nullptr)
            return Result::InvalidCall;
        // A refused request returns before any GL call, leaving binding and storage as they were.
        Result r = lock_.Begin(offset, size, flags);
        if (r != Result::Ok)
            return r;
        glBindBuffer(kLockBufferTarget, name_);
        GLbitfield access = 0;
        // Tested first, so read-only combined with discard keeps the contents.
        if (flags & LockReadOnly) {
            access = GL_MAP_READ_BIT;
        } else if (flags & LockDiscard) {
            // Orphan: the draws already issued keep the old storage, the new one needs no wait.
            glBufferData(kLockBufferTarget, lock_.length, nullptr, UsageHint(usage_));
            access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        } else if (flags & LockNoOverwrite) {
            // Unsynchronized mapping does not wait: the caller must leave alone the bytes that
            // issued draws still read.
            access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        } else {
            // A plain lock may wait for the GPU. A write-only buffer is mapped without read
            // access, so reading through its pointer is undefined.
            access = GL_MAP_WRITE_BIT | ((usage_ & UsageWriteOnly) ? 0 : GL_MAP_READ_BIT);
        }
        void* p = glMapBufferRange(kLockBufferTarget, lock_.offset, lock_.size, access);
        if (p == nullptr) {
            // Closes the lock record again, since nothing is mapped for an Unlock to release.
            lock_.End();
            return Result::DriverError;
        }
        *data = p;
        return Result::Ok;
    }

    Result Unlock()
    {
        if (lock_.End() != Result::Ok)
            return Result::InvalidCall;
        glBindBuffer(kLockBufferTarget, name_);
        // GL_FALSE means the storage was corrupted while mapped, so the data must be written
        // again.
        return glUnmapBuffer(kLockBufferTarget) == GL_TRUE ? Result::Ok : Result::DriverError;
    }

private:
    GLuint name_ = 0;
    uint32_t usage_;
    BufferLockState lock_;
};

} // namespace

// A vertex or an index buffer: the interface's description over one GL buffer store.
template <typename Interface>
class GlBuffer final : public Interface {
public:
    using Desc = typename Interface::Desc;
    GlBuffer(const TrackerPtr& tracker, const Desc& desc)
        : desc_(desc), tracked_(tracker, desc.pool, this), store_(desc.length, desc.usage)
    {}
    // The body runs before the members are destroyed, so tracked_ can still be asked.
    ~GlBuffer() override { store_.Destroy(tracked_.contextAlive()); }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        return store_.Lock(offset, size, data, flags);
    }
    Result Unlock() override { return store_.Unlock(); }
    const Desc& desc() const override { return desc_; }
    GLuint name() const { return store_.name(); }

private:
    Desc desc_;
    TrackedResource tracked_;
    GlBufferStore store_;
};

class GlTexture final : public Texture {
public:
    GlTexture(const TrackerPtr& tracker, const Desc& desc) : Texture(desc), tracked_(tracker, desc.pool, this)
    {
        // Must come before Upload, which reads both the description and the texels from the
        // shadow.
        shadow_.Allocate(desc);
        glGenTextures(1, &name_);
        Upload(true);
    }
    ~GlTexture() override
    {
        if (tracked_.contextAlive() && name_)
            glDeleteTextures(1, &name_);
    }
    Result LockRect(uint32_t level, LockedRect* locked, uint32_t flags) override
    {
        return shadow_.BeginLock(level, locked, flags);
    }
    Result UnlockRect(uint32_t level) override
    {
        bool upload = false;
        // EndLock decides whether GL needs the new texels; if so, the whole top level is sent, not
        // just the locked part.
        Result r = shadow_.EndLock(level, &upload);
        if (r == Result::Ok && upload)
            Upload(false);
        return r;
    }
    GLuint name() const { return name_; }

private:
    void Upload(bool allocate)
    {
        const Desc& d = shadow_.desc;
        // Reads each texel as a 32-bit word with alpha on top: 0xFF102030 gives alpha FF, red 10,
        // green 20, blue 30.
        GLenum format = GL_BGRA, type = GL_UNSIGNED_INT_8_8_8_8_REV;
        if (d.format == Format::R5G6B5) {
            format = GL_RGB;
            type = GL_UNSIGNED_SHORT_5_6_5;
        }
        // The device keeps track of the active unit: it is given back as it was.
        GLint activeUnit = GL_TEXTURE0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        glActiveTexture(kUploadTextureUnit);
        glBindTexture(GL_TEXTURE_2D, name_);
        if (allocate) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            // Four levels give a maximum of 3. Without this limit GL expects a full chain down to
            // 1x1 and treats a shorter one as incomplete under mipmapped filtering.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(d.levels) - 1);
            // X8R8G8B8 keeps whatever is in its unused byte; it must read as opaque.
            if (d.format == Format::X8R8G8B8)
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, d.width, d.height, 0, format, type, shadow_.texels.data());
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, d.width, d.height, format, type, shadow_.texels.data());
        }
        // Lower levels are rebuilt from level 0 after each upload, up to the maximum level set at
        // allocation.
        if (d.levels > 1)
            glGenerateMipmap(GL_TEXTURE_2D);
        glActiveTexture(static_cast<GLenum>(activeUnit));
    }

    TrackedResource tracked_;
    TextureShadow shadow_;
    GLuint name_ = 0;
};

// The cast is unchecked, so the pointer must be a buffer made by this backend. Null gives 0, GL's
// name for no object.
GLuint GlName(const VertexBuffer* b) { return b ? static_cast<const GlBuffer<VertexBuffer>*>(b)->name() : 0; }
GLuint GlName(const IndexBuffer* b) { return b ? static_cast<const GlBuffer<IndexBuffer>*>(b)->name() : 0; }
GLuint GlName(const Texture* t) { return t ? static_cast<const GlTexture*>(t)->name() : 0; }

namespace {

// Makes a resource, telling the driver's running out of memory from the other errors before it.
template <typename Resource, typename Interface>
Result CreateGlResource(const TrackerPtr& tracker, const typename Interface::Desc& desc,
                        std::unique_ptr<Interface>* out)
{
    // One glGetError call clears one flag, and several may be set, hence the loop.
    while (glGetError() != GL_NO_ERROR) {
    }
    auto resource = std::make_unique<Resource>(tracker, desc);
    // The resource is destroyed on this return and *out keeps its old value.
    if (glGetError() == GL_OUT_OF_MEMORY)
        return Result::OutOfMemory;
    *out = std::move(resource);
    return Result::Ok;
}

} // namespace

Result CreateGlVertexBuffer(const TrackerPtr& tracker, const VertexBuffer::Desc& desc, VertexBufferPtr* out)
{
    return CreateGlResource<GlBuffer<VertexBuffer>>(tracker, desc, out);
}

Result CreateGlIndexBuffer(const TrackerPtr& tracker, const IndexBuffer::Desc& desc, IndexBufferPtr* out)
{
    return CreateGlResource<GlBuffer<IndexBuffer>>(tracker, desc, out);
}

Result CreateGlTexture(const TrackerPtr& tracker, const Texture::Desc& desc, TexturePtr* out)
{
    return CreateGlResource<GlTexture>(tracker, desc, out);
}

} // namespace platform::gfx
