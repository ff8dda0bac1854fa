// The per-frame gather of the visible level polygons into the dynamic buffers. The buffers act as
// rings: each frame appends behind the previous frame's data without waiting for the device
// (no-overwrite lock) and starts again at 0 with a discarding lock when the data would not fit, or
// always with fastLock off.
//
// The frame never reads the 708-byte polygon records. At load BuildGatherData copies what the
// gather needs into contiguous arrays in file order: the back-face inputs in lanes, all vertices,
// all vertices expanded per index (non-indexed layout) and all indices already offset by their
// polygon's first vertex (the static buffer position). A frame then decides visibility as one bit
// per polygon: the PVS and the frustum once per leaf (the leaf boxes in SIMD lanes), the polygons
// of the passing leaves as bit ranges (a leaf's polygons lie together in few stretches), then the
// back-face test in SIMD lanes on what is left. It turns the bits into spans of consecutive
// accepted polygons, adding up their totals on the way, and copies each span with one block copy:
// consecutive polygons are consecutive in every array, and within a span the dynamic index offset
// (gathered vertex position minus static position) is one constant. The SIMD code runs as AVX
// when the processor has it, the same float and double operations in the same order either way;
// the fill pass is built twice, with 32-byte moves for AVX and 16-byte moves otherwise.

#include "game/base/log.h"
#include "game/base/settings.h"
#include "game/world/map.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BREZAL_GATHER_X86 1
#endif

namespace {

// Array ends are padded so that block copies may read this far past their data.
constexpr std::size_t kCopySlackBytes = 64;

bool BoxMeetsFrustum(const LeafBox& box, const std::array<Plane, 6>& planes)
{
    for (const Plane& p : planes) {
        const float x = p.a > 0.0f ? box.min.x : box.max.x;
        const float y = p.b > 0.0f ? box.min.y : box.max.y;
        const float z = p.c > 0.0f ? box.min.z : box.max.z;
        if (p.a * x + p.b * y + p.c * z + p.d > 0.0f)
            return false;
    }
    return true;
}

// Leaf boxes in lanes of `stride` floats: min x, y, z, max x, y, z.
struct LeafBoxLanes {
    const float* lane[6];
    LeafBoxLanes(const float* lanes, uint32_t stride)
    {
        for (std::size_t c = 0; c < 6; ++c)
            lane[c] = lanes + c * stride;
    }
};

#if BREZAL_GATHER_X86
// BoxMeetsFrustum for eight leaves at a time: per plane the corner test picks the same side for
// every box, so it picks a lane; the sum is formed in the same float operations and order.
// inside[leaf] = 1 when the box meets the frustum, else 0, for whole groups of eight (`inside`
// and the lanes hold the padding).
__attribute__((target("avx"))) void LeavesInFrustumAvx(uint8_t* inside, const LeafBoxLanes& l, uint32_t leaves,
                                                       const std::array<Plane, 6>& planes)
{
    // Per plane, hoisted: its factors and the lanes of the corner it tests.
    __m256 a[6], b[6], c[6], d[6];
    const float *x[6], *y[6], *z[6];
    for (std::size_t k = 0; k < 6; ++k) {
        const Plane& p = planes[k];
        a[k] = _mm256_set1_ps(p.a), b[k] = _mm256_set1_ps(p.b), c[k] = _mm256_set1_ps(p.c), d[k] = _mm256_set1_ps(p.d);
        x[k] = p.a > 0.0f ? l.lane[0] : l.lane[3];
        y[k] = p.b > 0.0f ? l.lane[1] : l.lane[4];
        z[k] = p.c > 0.0f ? l.lane[2] : l.lane[5];
    }
    const __m128i one = _mm_set1_epi8(1);
    for (uint32_t base = 0; base < leaves; base += 8) {
        __m256 outside = _mm256_setzero_ps();
        for (std::size_t k = 0; k < 6; ++k) {
            __m256 v = _mm256_add_ps(_mm256_mul_ps(a[k], _mm256_loadu_ps(x[k] + base)),
                                     _mm256_mul_ps(b[k], _mm256_loadu_ps(y[k] + base)));
            v = _mm256_add_ps(_mm256_add_ps(v, _mm256_mul_ps(c[k], _mm256_loadu_ps(z[k] + base))), d[k]);
            outside = _mm256_or_ps(outside, _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ));
        }
        // All-ones lanes to bytes: pack the two halves down to eight bytes, then 0 / 1.
        const __m256i o = _mm256_castps_si256(outside);
        const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(o), _mm256_extractf128_si256(o, 1));
        const __m128i bytes = _mm_packs_epi16(words, words);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(inside + base), _mm_andnot_si128(bytes, one));
    }
}
#endif

// The frustum test of every leaf box into inside[] (1: meets the frustum; room for the leaves
// rounded up to eight).
void LeavesInFrustum(uint8_t* inside, const float* lanes, uint32_t stride, uint32_t leaves,
                     const std::array<Plane, 6>& planes)
{
    const LeafBoxLanes l(lanes, stride);
#if BREZAL_GATHER_X86
    if (__builtin_cpu_supports("avx")) {
        LeavesInFrustumAvx(inside, l, leaves, planes);
        return;
    }
#endif
    for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
        const LeafBox box{{l.lane[0][leaf], l.lane[1][leaf], l.lane[2][leaf]},
                          {l.lane[3][leaf], l.lane[4][leaf], l.lane[5][leaf]}};
        inside[leaf] = BoxMeetsFrustum(box, planes) ? 1 : 0;
    }
}

// (camera - first vertex) . normal, in double, in the order the test has always used.
inline double FacingSide(double cx, double cy, double cz, const float* normal, const float* point)
{
    return (cx - double(point[0])) * double(normal[0]) + (cy - double(point[1])) * double(normal[1]) +
           (cz - double(point[2])) * double(normal[2]);
}

// The back-face inputs: `stride` floats each of normal x, y, z and first vertex x, y, z.
struct BackFaceLanes {
    const float *nx, *ny, *nz, *px, *py, *pz;
    BackFaceLanes(const float* lanes, uint32_t stride)
        : nx(lanes), ny(lanes + stride), nz(lanes + 2 * std::size_t(stride)), px(lanes + 3 * std::size_t(stride)),
          py(lanes + 4 * std::size_t(stride)), pz(lanes + 5 * std::size_t(stride))
    {}
};

#if BREZAL_GATHER_X86
__attribute__((target("avx"))) void ClearBackFacesAvx(uint64_t* bits, const BackFaceLanes& l, uint32_t words, double cx,
                                                      double cy, double cz)
{
    const __m256d camX = _mm256_set1_pd(cx), camY = _mm256_set1_pd(cy), camZ = _mm256_set1_pd(cz);
    const __m256d zero = _mm256_setzero_pd();
    for (uint32_t w = 0; w < words; ++w) {
        if (bits[w] == 0)
            continue;
        uint64_t front = 0;
        for (uint32_t j = 0; j < 64; j += 4) {
            if (j % 16 == 0 && ((bits[w] >> j) & 0xFFFF) == 0) {
                j += 12; // sixteen polygons culled already (by their leaves)
                continue;
            }
            const std::size_t i = std::size_t(w) * 64 + j;
            const __m256d a = _mm256_mul_pd(_mm256_sub_pd(camX, _mm256_cvtps_pd(_mm_loadu_ps(l.px + i))),
                                            _mm256_cvtps_pd(_mm_loadu_ps(l.nx + i)));
            const __m256d b = _mm256_mul_pd(_mm256_sub_pd(camY, _mm256_cvtps_pd(_mm_loadu_ps(l.py + i))),
                                            _mm256_cvtps_pd(_mm_loadu_ps(l.ny + i)));
            const __m256d c = _mm256_mul_pd(_mm256_sub_pd(camZ, _mm256_cvtps_pd(_mm_loadu_ps(l.pz + i))),
                                            _mm256_cvtps_pd(_mm_loadu_ps(l.nz + i)));
            // not (side < 0): NaN counts as seen, as the scalar test does
            const __m256d seen = _mm256_cmp_pd(_mm256_add_pd(_mm256_add_pd(a, b), c), zero, _CMP_NLT_UQ);
            front |= uint64_t(_mm256_movemask_pd(seen)) << j;
        }
        bits[w] &= front;
    }
}
#endif

void ClearBackFacesBaseline(uint64_t* bits, const BackFaceLanes& l, uint32_t words, double cx, double cy, double cz)
{
#if BREZAL_GATHER_X86
    const __m128d camX = _mm_set1_pd(cx), camY = _mm_set1_pd(cy), camZ = _mm_set1_pd(cz);
    const __m128d zero = _mm_setzero_pd();
#endif
    for (uint32_t w = 0; w < words; ++w) {
        if (bits[w] == 0)
            continue;
        uint64_t front = 0;
#if BREZAL_GATHER_X86
        for (uint32_t j = 0; j < 64; j += 2) {
            const std::size_t i = std::size_t(w) * 64 + j;
            auto pair = [i](const float* lane) {
                return _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(lane + i))));
            };
            const __m128d a = _mm_mul_pd(_mm_sub_pd(camX, pair(l.px)), pair(l.nx));
            const __m128d b = _mm_mul_pd(_mm_sub_pd(camY, pair(l.py)), pair(l.ny));
            const __m128d c = _mm_mul_pd(_mm_sub_pd(camZ, pair(l.pz)), pair(l.nz));
            front |= uint64_t(_mm_movemask_pd(_mm_cmpnlt_pd(_mm_add_pd(_mm_add_pd(a, b), c), zero))) << j;
        }
#else
        for (uint32_t j = 0; j < 64; ++j) {
            const std::size_t i = std::size_t(w) * 64 + j;
            const float normal[3] = {l.nx[i], l.ny[i], l.nz[i]};
            const float point[3] = {l.px[i], l.py[i], l.pz[i]};
            front |= uint64_t(!(FacingSide(cx, cy, cz, normal, point) < 0.0)) << j;
        }
#endif
        bits[w] &= front;
    }
}

// Clears the bit of every polygon whose front the camera is behind (side below 0; a camera in the
// plane sees it). Every variant does the same double operations in the same order, so they agree
// bit for bit.
void ClearBackFaces(uint64_t* bits, const float* lanes, uint32_t stride, double cx, double cy, double cz)
{
    const BackFaceLanes l(lanes, stride);
#if BREZAL_GATHER_X86
    if (__builtin_cpu_supports("avx")) {
        ClearBackFacesAvx(bits, l, stride / 64, cx, cy, cz);
        return;
    }
#endif
    ClearBackFacesBaseline(bits, l, stride / 64, cx, cy, cz);
}

// Writes the start of a run (visible) or the empty marker (negated start of the next run) for the
// indices from `from` up to `to` - 1, and the start of `to` itself.
inline void MarkRun(std::array<int32_t, kRunTableEntries>& runStart, std::array<int32_t, kRunTableEntries>& vertexStart,
                    int from, int to, int32_t indexPos, int32_t vertexPos)
{
    for (int i = from; i < to; ++i) {
        runStart[std::size_t(i)] = -indexPos;
        vertexStart[std::size_t(i)] = -vertexPos;
    }
    runStart[std::size_t(to)] = indexPos;
    vertexStart[std::size_t(to)] = vertexPos;
}

inline void CloseRuns(std::array<int32_t, kRunTableEntries>& runStart,
                      std::array<int32_t, kRunTableEntries>& vertexStart, int from, int last, int32_t indexPos,
                      int32_t vertexPos)
{
    for (int i = from; i <= last; ++i) {
        runStart[std::size_t(i)] = -indexPos;
        vertexStart[std::size_t(i)] = -vertexPos;
    }
}

// Copies `bytes` from `source` (readable kCopySlackBytes past the end) to `target`. Whole blocks
// of `block` bytes are copied when `room` (the bytes writable from `target`) allows the overshoot;
// what lands past `bytes` is overwritten by the next span, which follows in the same locked range.
// A block moves in pieces of `piece` bytes through a vector type: a fixed-size memcpy keeps 16-byte
// moves even where 32-byte ones exist, a 32-byte vector becomes one move in code built for AVX.
using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Bytes32 = uint8_t __attribute__((vector_size(32)));

template <std::size_t block, std::size_t piece>
[[gnu::always_inline]] inline void CopyBlocks(uint8_t* target, const uint8_t* source, std::size_t bytes,
                                              std::size_t room)
{
    static_assert(block <= kCopySlackBytes && block % piece == 0);
    static_assert(piece == 16 || piece == 32);
    using Piece = std::conditional_t<piece == 16, Bytes16, Bytes32>;
    if (bytes + (block - 1) < room) {
        for (std::size_t at = 0; at < bytes; at += block) {
            for (std::size_t k = 0; k < block; k += piece) {
                Piece v;
                std::memcpy(&v, source + at + k, piece);
                std::memcpy(target + at + k, &v, piece);
            }
        }
    } else {
        std::memcpy(target, source, bytes);
    }
}

// target[k] = source[k] + delta (16-bit), eight at a time under the same overshoot rule.
[[gnu::always_inline]] inline void CopyIndicesOffset(uint16_t* target, const uint16_t* source, std::size_t count,
                                                     std::size_t room, uint16_t delta)
{
    std::size_t k = 0;
    if (count + 7 < room) {
        using Lanes = uint16_t __attribute__((vector_size(16)));
        const Lanes add = {delta, delta, delta, delta, delta, delta, delta, delta};
        for (; k < count; k += 8) {
            Lanes v;
            std::memcpy(&v, source + k, 16);
            v += add;
            std::memcpy(target + k, &v, 16);
        }
        return;
    }
    for (; k < count; ++k)
        target[k] = uint16_t(source[k] + delta);
}

// Sets bits [from, to) (from < to).
void SetBitRange(uint64_t* bits, uint32_t from, uint32_t to)
{
    const uint32_t firstWord = from / 64, lastWord = (to - 1) / 64;
    const uint64_t head = ~uint64_t(0) << (from % 64);          // bits from `from` on
    const uint64_t tail = ~uint64_t(0) >> (63 - (to - 1) % 64); // bits up to `to` - 1
    if (firstWord == lastWord) {
        bits[firstWord] |= head & tail;
        return;
    }
    bits[firstWord] |= head;
    for (uint32_t w = firstWord + 1; w < lastWord; ++w)
        bits[w] = ~uint64_t(0);
    bits[lastWord] |= tail;
}

using RunTable = std::array<int32_t, kRunTableEntries>;

// What the fill pass reads and writes.
struct FillPass {
    const uint32_t* edges;
    uint32_t edgeCount;
    const uint32_t* firstIndex;
    const uint32_t* firstVertex;
    const uint32_t* runKey;
    const uint32_t* runKeyEnd;
    // Byte offsets of each polygon's first expanded vertex and first vertex (one past the last
    // too): firstIndex and firstVertex times the vertex size, so that a span needs no products.
    const uint32_t* expandedByte;
    const uint32_t* vertexByte;
    const uint8_t* expanded;
    const uint8_t* vertices;
    const uint16_t* indices;
    uint8_t* vertexOut;
    uint16_t* indexOut;
    uint32_t indexTotal, vertexTotal;
    RunTable& textureRunStart;
    RunTable& textureVertexStart;
    RunTable& lightmapRunStart;
    RunTable& lightmapVertexStart;
    // The texture and lightmap of the last accepted polygon (-1: none yet) and its key.
    int lastTexture = -1, lastLightmap = -1;
    uint32_t lastKey = UINT32_MAX;
    // Positions after the last span.
    uint32_t indexPos = 0, vertexPos = 0;
};

// The run-table entries of a span that starts with another texture or lightmap than the previous
// accepted polygon, or crosses a change: each polygon whose key differs from the previous accepted
// one starts runs. Only the first polygon of each stretch of equal keys needs looking at. Rare
// (the polygons are sorted), so kept out of the span loop.
template <bool staticVertices>
[[gnu::noinline]] void MarkSpanRuns(FillPass& f, uint32_t first, uint32_t end, uint32_t indexPos, uint32_t vertexPos)
{
    const uint32_t spanIndex = f.firstIndex[first], spanVertex = f.firstVertex[first];
    for (uint32_t p = first; p < end; p = f.runKeyEnd[p]) {
        const uint32_t key = f.runKey[p];
        if (key == f.lastKey)
            continue;
        f.lastKey = key;
        const int32_t at = int32_t(indexPos + (f.firstIndex[p] - spanIndex));
        const int32_t runVertex =
            int32_t(staticVertices ? f.firstVertex[p] : vertexPos + (f.firstVertex[p] - spanVertex));
        const int lightmap = int(key & 0xFFFF), texture = int(key >> 16);
        if (lightmap != f.lastLightmap) {
            MarkRun(f.lightmapRunStart, f.lightmapVertexStart, f.lastLightmap + 1, lightmap, at, runVertex);
            f.lastLightmap = lightmap;
        }
        if (texture != f.lastTexture) {
            MarkRun(f.textureRunStart, f.textureVertexStart, f.lastTexture + 1, texture, at, runVertex);
            f.lastTexture = texture;
        }
    }
}

// The fill pass of one layout; `piece`: the widest move the code may use (see CopyBlocks). Always
// inlined into the variant built for the processor (FillSpansFor).
template <MapLayout layout, std::size_t piece>
[[gnu::always_inline]] inline void FillSpans(FillPass& f)
{
    constexpr bool staticVertices = layout == MapLayout::StaticIndexed || layout == MapLayout::StaticWithOwnIndex;
    // Locals: the block copies store through byte pointers, which may alias anything in memory.
    const uint32_t* const edges = f.edges;
    const uint32_t edgeCount = f.edgeCount;
    const uint32_t* const firstIndex = f.firstIndex;
    const uint32_t* const firstVertex = f.firstVertex;
    const uint32_t* const runKeyEnd = f.runKeyEnd;
    const uint32_t* const expandedByte = f.expandedByte;
    const uint32_t* const vertexByte = f.vertexByte;
    const uint8_t* const expanded = f.expanded;
    const uint8_t* const vertices = f.vertices;
    const uint16_t* const indices = f.indices;
    uint8_t* const vertexOut = f.vertexOut;
    uint16_t* const indexOut = f.indexOut;
    // Write positions (the next span's), with the end of the locked range behind each.
    uint8_t* vertexAt = vertexOut;
    uint8_t* const vertexEnd =
        vertexOut ? vertexOut + std::size_t(layout == MapLayout::GatheredVertices ? f.indexTotal : f.vertexTotal) *
                                    kLevelVertexBytes
                  : nullptr;
    uint16_t* indexAt = indexOut;
    uint16_t* const indexEnd = indexOut ? indexOut + f.indexTotal : nullptr;
    uint32_t vertexPos = 0; // vertices gathered before the span (not kept when static)
    auto indexPosNow = [&] {
        return layout == MapLayout::GatheredVertices ? uint32_t(std::size_t(vertexAt - vertexOut) / kLevelVertexBytes)
                                                     : uint32_t(indexAt - indexOut);
    };
    // The stretch of equal keys that holds the last accepted polygon ends here: a span ending
    // no later lies wholly in it and starts no run.
    uint32_t keyEnd = 0;
    for (uint32_t e = 0; e < edgeCount; e += 2) {
        const uint32_t first = edges[e], end = edges[e + 1];
        if (end > keyEnd) [[unlikely]] {
            MarkSpanRuns<staticVertices>(f, first, end, indexPosNow(), vertexPos);
            keyEnd = runKeyEnd[end - 1];
        }
        if constexpr (layout == MapLayout::GatheredVertices) {
            const uint32_t from = expandedByte[first], bytes = expandedByte[end] - from;
            CopyBlocks<64, piece>(vertexAt, expanded + from, bytes, std::size_t(vertexEnd - vertexAt));
            vertexAt += bytes;
            vertexPos += firstVertex[end] - firstVertex[first]; // the run tables count vertices too
        } else if constexpr (layout == MapLayout::GatheredIndexed) {
            const uint32_t spanIndex = firstIndex[first], spanIndices = firstIndex[end] - spanIndex;
            const uint32_t spanVertex = firstVertex[first];
            CopyIndicesOffset(indexAt, indices + spanIndex, spanIndices, std::size_t(indexEnd - indexAt),
                              uint16_t(vertexPos - spanVertex));
            indexAt += spanIndices;
            const uint32_t from = vertexByte[first], bytes = vertexByte[end] - from;
            CopyBlocks<64, piece>(vertexAt, vertices + from, bytes, std::size_t(vertexEnd - vertexAt));
            vertexAt += bytes;
            vertexPos += firstVertex[end] - spanVertex;
        } else {
            const uint32_t spanIndex = firstIndex[first], spanIndices = firstIndex[end] - spanIndex;
            CopyBlocks<16, 16>(reinterpret_cast<uint8_t*>(indexAt),
                               reinterpret_cast<const uint8_t*>(indices + spanIndex), std::size_t(spanIndices) * 2,
                               std::size_t(indexEnd - indexAt) * 2);
            indexAt += spanIndices;
        }
    }
    f.indexPos = indexPosNow();
    f.vertexPos = vertexPos;
}

#if BREZAL_GATHER_X86
template <MapLayout layout>
__attribute__((target("avx"))) void FillSpansAvx(FillPass& f)
{
    FillSpans<layout, 32>(f);
}
#endif

template <MapLayout layout>
void FillSpansBaseline(FillPass& f)
{
    FillSpans<layout, 16>(f);
}

template <MapLayout layout>
void FillSpansFor(FillPass& f)
{
#if BREZAL_GATHER_X86
    if (__builtin_cpu_supports("avx")) {
        FillSpansAvx<layout>(f);
        return;
    }
#endif
    FillSpansBaseline<layout>(f);
}

} // namespace

void Map::BuildGatherData()
{
    const std::size_t n = polygons.size();
    cullStride_ = uint32_t((n + 63) / 64 * 64);
    cullLanes_.assign(6 * std::size_t(cullStride_), 0.0f);
    cullLeaf_.assign(cullStride_, 0);
    drawable_.assign(cullStride_ / 64, 0);
    visibleBits_.assign(cullStride_ / 64, 0);
    spanEdges_.assign(n + 2, 0);
    firstIndex_.assign(n + 1, 0);
    firstVertex_.assign(n + 1, 0);
    runKey_.assign(n, 0);
    runKeyEnd_.assign(n, 0);
    uint32_t maxLeaf = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const LevelPolygon& p = polygons[i];
        firstIndex_[i + 1] = firstIndex_[i] + p.indexCount;
        firstVertex_[i + 1] = firstVertex_[i] + p.vertexCount;
        const float lane[6] = {p.normal[0],     p.normal[1],     p.normal[2],
                               p.vertices[0].x, p.vertices[0].y, p.vertices[0].z};
        for (std::size_t c = 0; c < 6; ++c)
            cullLanes_[c * cullStride_ + i] = lane[c];
        // A hidden polygon's leaf is never looked at (it may be one the tree lacks).
        if (!(p.flags & kPolygonHidden)) {
            drawable_[i / 64] |= uint64_t(1) << (i % 64);
            cullLeaf_[i] = p.leaf;
            maxLeaf = std::max<uint32_t>(maxLeaf, p.leaf);
        }
        runKey_[i] = uint32_t(p.texture) << 16 | p.lightmap;
    }
    expandedByte_.resize(n + 1);
    vertexByte_.resize(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        expandedByte_[i] = uint32_t(firstIndex_[i] * kLevelVertexBytes);
        vertexByte_[i] = uint32_t(firstVertex_[i] * kLevelVertexBytes);
    }
    for (std::size_t i = n; i-- > 0;)
        runKeyEnd_[i] = (i + 1 < n && runKey_[i + 1] == runKey_[i]) ? runKeyEnd_[i + 1] : uint32_t(i + 1);
    // Leaves the polygons name beyond the tree's (none after the load checks) always pass.
    const uint32_t leaves = bspTree ? bspTree->leafCount() : 0;
    leafPasses_.assign(std::max(leaves, maxLeaf + 1), 1);
    BuildLeafStretches();
    leafBoxStride_ = (leaves + 7) / 8 * 8;
    leafBoxLanes_.assign(6 * std::size_t(leafBoxStride_), 0.0f);
    leafInFrustum_.assign(leafBoxStride_, 0);
    for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
        const LeafBox& box = bspTree->leafBox(int32_t(leaf));
        const float lane[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
        for (std::size_t c = 0; c < 6; ++c)
            leafBoxLanes_[c * leafBoxStride_ + leaf] = lane[c];
    }

    const std::size_t slackVertices = (kCopySlackBytes + kLevelVertexBytes - 1) / kLevelVertexBytes;
    gatherVertices_.clear();
    gatherVertices_.reserve(firstVertex_[n] + slackVertices);
    expandedVertices_.clear();
    expandedVertices_.reserve(firstIndex_[n] + slackVertices);
    gatherIndices_.clear();
    gatherIndices_.reserve(firstIndex_[n] + kCopySlackBytes / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const LevelPolygon& p = polygons[i];
        gatherVertices_.insert(gatherVertices_.end(), p.vertices, p.vertices + p.vertexCount);
        for (int k = 0; k < p.indexCount; ++k) {
            expandedVertices_.push_back(p.vertices[p.indices[k]]);
            gatherIndices_.push_back(uint16_t(p.indices[k] + firstVertex_[i]));
        }
    }
    gatherVertices_.resize(gatherVertices_.size() + slackVertices, LevelVertex{});
    expandedVertices_.resize(expandedVertices_.size() + slackVertices, LevelVertex{});
    gatherIndices_.resize(gatherIndices_.size() + kCopySlackBytes / 2, 0);
}

void Map::BuildLeafStretches()
{
    // Stretches in file order; a hidden polygon (bit clear anyway, leaf never looked at) joins
    // the stretch before it, which keeps the stretches few.
    std::vector<uint32_t> first, end;
    std::vector<uint16_t> leafOf;
    for (uint32_t i = 0; i < uint32_t(polygons.size()); ++i) {
        const bool hidden = (polygons[i].flags & kPolygonHidden) != 0;
        if (!first.empty() && (hidden || leafOf.back() == cullLeaf_[i])) {
            end.back() = i + 1;
            continue;
        }
        first.push_back(i);
        end.push_back(i + 1);
        leafOf.push_back(hidden ? 0 : cullLeaf_[i]);
    }
    // Grouped by leaf (counting sort): leafStretchStart_[leaf] ... [leaf + 1] index the pairs.
    const std::size_t leaves = leafPasses_.size();
    leafStretchStart_.assign(leaves + 1, 0);
    for (uint16_t leaf : leafOf)
        ++leafStretchStart_[leaf + 1u];
    for (std::size_t l = 0; l < leaves; ++l)
        leafStretchStart_[l + 1] += leafStretchStart_[l];
    leafStretches_.assign(2 * first.size(), 0);
    std::vector<uint32_t> next(leafStretchStart_.begin(), leafStretchStart_.end() - 1);
    for (std::size_t s = 0; s < first.size(); ++s) {
        const uint32_t at = next[leafOf[s]]++;
        leafStretches_[2 * std::size_t(at)] = first[s];
        leafStretches_[2 * std::size_t(at) + 1] = end[s];
    }
}

bool Map::PolygonVisible(const LevelPolygon& polygon, double cameraX, double cameraY, double cameraZ) const
{
    const SetupRecord& setup = Setup();
    if (polygon.flags & kPolygonHidden)
        return false;
    const bool inTree = bspTree && currentLeaf >= 0 && uint32_t(currentLeaf) < bspTree->leafCount();
    if (!inTree)
        return true;
    const bool knownLeaf = polygon.leaf < bspTree->leafCount();
    if (setup.pvsCulling && knownLeaf && bspTree->PvsRow(currentLeaf)[polygon.leaf] == 0)
        return false;
    const float point[3] = {polygon.vertices[0].x, polygon.vertices[0].y, polygon.vertices[0].z};
    if (setup.backfaceCulling && FacingSide(cameraX, cameraY, cameraZ, polygon.normal, point) < 0.0)
        return false;
    if (setup.frustumCulling && knownLeaf)
        return BoxMeetsFrustum(bspTree->leafBox(polygon.leaf), bspTree->frustumPlanes);
    return true;
}

// Sets the bits of the polygons of the leaves that passed this frame (all leaves past the tree's
// pass). Polygons of a leaf lie together in level files, so a leaf holds few stretches and the
// cost follows the passing leaves, not the polygons.
void Map::SetPassingLeaves(uint64_t* bits) const
{
    const uint8_t* pass = leafPasses_.data();
    const uint32_t* stretch = leafStretches_.data();
    for (std::size_t leaf = 0; leaf < leafPasses_.size(); ++leaf) {
        if (!pass[leaf])
            continue;
        for (uint32_t s = leafStretchStart_[leaf]; s < leafStretchStart_[leaf + 1]; ++s)
            SetBitRange(bits, stretch[2 * s], stretch[2 * s + 1]);
    }
}

// The same for levels whose leaves are scattered over the polygons: one lookup per polygon.
void Map::ClearFailingLeaves(uint64_t* bits) const
{
    const uint8_t* pass = leafPasses_.data();
    const uint32_t words = cullStride_ / 64;
    for (uint32_t w = 0; w < words; ++w) {
        if (bits[w] == 0)
            continue;
        const uint16_t* leaf = cullLeaf_.data() + std::size_t(w) * 64;
        uint64_t m = 0;
        for (uint32_t j = 0; j < 64; ++j)
            m |= uint64_t(pass[leaf[j]]) << j;
        bits[w] &= m;
    }
}

// Decides this frame's visibility into visibleBits_ and lists the spans of consecutive accepted
// polygons in spanEdges_ with what they add up to; returns the number of edges (twice the spans).
uint32_t Map::VisibleSpans(double cx, double cy, double cz, const std::array<Plane, 6>& frustum, uint32_t& indexTotal,
                           uint32_t& vertexTotal)
{
    const SetupRecord& setup = Setup();
    const uint32_t words = cullStride_ / 64;
    uint64_t* bits = visibleBits_.data();
    std::copy(drawable_.begin(), drawable_.end(), bits);
    const bool inTree = bspTree && currentLeaf >= 0 && uint32_t(currentLeaf) < bspTree->leafCount();
    if (inTree) {
        // PVS and frustum once per leaf; then the polygons of failing leaves go.
        const uint8_t* pvsRow = setup.pvsCulling ? bspTree->PvsRow(currentLeaf) : nullptr;
        const uint32_t leaves = std::min<uint32_t>(bspTree->leafCount(), uint32_t(leafPasses_.size()));
        bool leafCulled = false;
        if (pvsRow || setup.frustumCulling) {
            // The boxes' lanes are the tree's of the load (always, as the tree is not replaced).
            const bool frustumLanes = setup.frustumCulling && leaves * 6 <= leafBoxLanes_.size();
            if (frustumLanes)
                LeavesInFrustum(leafInFrustum_.data(), leafBoxLanes_.data(), leafBoxStride_, leaves, frustum);
            for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
                const bool inFrustum = frustumLanes ? leafInFrustum_[leaf] != 0
                                                    : BoxMeetsFrustum(bspTree->leafBox(int32_t(leaf)), frustum);
                const bool pass = (!pvsRow || pvsRow[leaf] != 0) && (!setup.frustumCulling || inFrustum);
                leafPasses_[leaf] = pass ? 1 : 0;
                leafCulled |= !pass;
            }
        }
        // Leaves first: the back-face test then skips the words they emptied.
        if (leafCulled) {
            if (leafStretches_.size() / 2 * 8 <= cullStride_) {
                std::fill(bits, bits + words, 0);
                SetPassingLeaves(bits);
                for (uint32_t w = 0; w < words; ++w)
                    bits[w] &= drawable_[w];
            } else {
                ClearFailingLeaves(bits);
            }
            std::fill(leafPasses_.begin(), leafPasses_.begin() + leaves, uint8_t(1));
        }
        if (setup.backfaceCulling)
            ClearBackFaces(bits, cullLanes_.data(), cullStride_, cx, cy, cz);
    }
    // Every change between a bit and the one before it is an edge: starts and ends alternate.
    // The totals come with them: after edges x1 ... xk, sum = f(xk) - f(xk-1) + ... +- f(x1),
    // which for an even count is the sum over the spans of f(end) - f(start).
    uint32_t edges = 0, indexSum = 0, vertexSum = 0;
    uint64_t carry = 0;
    uint32_t* out = spanEdges_.data();
    const uint32_t* firstIndex = firstIndex_.data();
    const uint32_t* firstVertex = firstVertex_.data();
    for (uint32_t w = 0; w < words; ++w) {
        const uint64_t m = bits[w];
        uint64_t change = m ^ (m << 1 | carry);
        carry = m >> 63;
        while (change) {
            const uint32_t at = w * 64 + uint32_t(std::countr_zero(change));
            out[edges++] = at;
            indexSum = firstIndex[at] - indexSum;
            vertexSum = firstVertex[at] - vertexSum;
            change &= change - 1;
        }
    }
    if (carry) { // the last polygon is accepted: then cullStride_ is the polygon count
        out[edges++] = cullStride_;
        indexSum = firstIndex[cullStride_] - indexSum;
        vertexSum = firstVertex[cullStride_] - vertexSum;
    }
    indexTotal = indexSum;
    vertexTotal = vertexSum;
    return edges;
}

bool Map::LockForAppend(bool vertexBufferLock, uint32_t count, void** data)
{
    uint32_t& base = vertexBufferLock ? vertexAppendBase : indexAppendBase;
    const uint64_t element = vertexBufferLock ? kLevelVertexBytes : 2;
    const uint64_t capacity = vertexBufferLock ? kLevelVertexBufferBytes : kLevelIndexBufferBytes;
    uint32_t flags = gfx::LockNoOverwrite;
    if (!(Setup().fastLock && (uint64_t(base) + count) * element < capacity)) {
        base = 0;
        flags = gfx::LockDiscard;
    }
    const uint32_t offset = uint32_t(uint64_t(base) * element);
    const uint32_t size = uint32_t(uint64_t(count) * element);
    gfx::Result r =
        vertexBufferLock ? vertexBuffer->Lock(offset, size, data, flags) : indexBuffer->Lock(offset, size, data, flags);
    if (r != gfx::Result::Ok || !*data) {
        LogError(vertexBufferLock ? "Vertexbuffer nicht locked" : "Map Indexbuffer nicht locked");
        return false;
    }
    return true;
}

bool Map::GatherVisiblePolygons(double cx, double cy, double cz, const std::array<Plane, 6>& frustum)
{
    const bool dynamicVertices = layout_ == MapLayout::GatheredVertices || layout_ == MapLayout::GatheredIndexed;
    const bool indexed = layout_ != MapLayout::GatheredVertices;
    const bool staticVertices = !dynamicVertices;

    // 1. Behind the previous frame's data.
    if (layout_ == MapLayout::GatheredVertices) {
        vertexAppendBase += gatheredIndexCount;
    } else if (layout_ == MapLayout::GatheredIndexed) {
        vertexAppendBase += gatheredVertexCount;
        indexAppendBase += gatheredIndexCount;
    } else {
        indexAppendBase += gatheredIndexCount;
    }
    gatheredIndexCount = gatheredVertexCount = 0;
    if (!vertexBuffer || (indexed && !indexBuffer))
        return false; // the buffers' creation failed (logged there)

    // 2. Counting pass: the accepted polygons as spans, and what they add up to.
    uint32_t indexTotal = 0, vertexTotal = 0;
    const uint32_t edges = VisibleSpans(cx, cy, cz, frustum, indexTotal, vertexTotal);
    const uint32_t* span = spanEdges_.data();

    // 3. Locks.
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (dynamicVertices &&
        !LockForAppend(true, layout_ == MapLayout::GatheredVertices ? indexTotal : vertexTotal, &vertexData))
        return false;
    if (indexed && !LockForAppend(false, indexTotal, &indexData)) {
        if (vertexData)
            vertexBuffer->Unlock();
        return false;
    }
    gatheredIndexCount = indexTotal;
    gatheredVertexCount = vertexTotal;

    // 4. Fill pass, span by span, with the run tables.
    FillPass f{span,
               edges,
               firstIndex_.data(),
               firstVertex_.data(),
               runKey_.data(),
               runKeyEnd_.data(),
               expandedByte_.data(),
               vertexByte_.data(),
               reinterpret_cast<const uint8_t*>(expandedVertices_.data()),
               reinterpret_cast<const uint8_t*>(gatherVertices_.data()),
               gatherIndices_.data(),
               static_cast<uint8_t*>(vertexData),
               static_cast<uint16_t*>(indexData),
               indexTotal,
               vertexTotal,
               textureRunStart,
               textureVertexStart,
               lightmapRunStart,
               lightmapVertexStart};
    switch (layout_) {
    case MapLayout::GatheredVertices: FillSpansFor<MapLayout::GatheredVertices>(f); break;
    case MapLayout::GatheredIndexed: FillSpansFor<MapLayout::GatheredIndexed>(f); break;
    case MapLayout::StaticIndexed:
    case MapLayout::StaticWithOwnIndex: FillSpansFor<MapLayout::StaticIndexed>(f); break;
    }
    const uint32_t vertexEnd = staticVertices ? (edges ? firstVertex_[span[edges - 1]] : 0) : f.vertexPos;

    // 5. Close the tables behind the last run.
    CloseRuns(textureRunStart, textureVertexStart, f.lastTexture + 1, int(textureCount), int32_t(f.indexPos),
              int32_t(vertexEnd));
    CloseRuns(lightmapRunStart, lightmapVertexStart, f.lastLightmap + 1, int(lightmapRuns_), int32_t(f.indexPos),
              int32_t(vertexEnd));

    // 6.
    if (vertexData)
        vertexBuffer->Unlock();
    if (indexData)
        indexBuffer->Unlock();
    return true;
}
