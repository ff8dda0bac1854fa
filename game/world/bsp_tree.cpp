/*
 * Loads a level part's BSP tree, checks it, and answers point and frustum queries on it. Load
 * parses the file and hands the result to Assign, which takes a tree only after TreeFault has
 * walked it, so FindLeaf can index nodes_ without range checks. Assign also sizes the visibility
 * matrix, which LoadPvs then fills. The frustum tests use the planes left by the last
 * ExtractFrustumPlanes call. ImprovePvs adds visible pairs in memory, and SavePvs writes the
 * matrix to disk.
 */
#include "game/world/bsp_tree.h"

#include "common/atomic_file.h"
#include "common/byte_reader.h"
#include "common/random.h"
#include "game/base/file_rows.h"
#include "game/base/log.h"
#include "game/world/lights.h"
#include "platform/files.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int kFindLeafSteps = 100;
constexpr int kImprovePasses = 80;
constexpr int kImproveDraws = 100;

// Walks the tree from the root once: every child index in range, no node reached twice (so no
// cycle and no shared subtree), no path deeper than kMaxTreeDepth. Unreachable nodes are ignored.
const char* TreeFault(const std::vector<BspNode>& nodes, uint32_t leafCount)
{
    if (nodes.empty())
        return nullptr;
    const int32_t count = int32_t(nodes.size());
    std::vector<uint8_t> reached(nodes.size(), 0);
    // Node index and depth, the root counting as 1. An explicit stack keeps a very deep chain in a
    // bad file from exhausting the call stack.
    std::vector<std::pair<int32_t, int>> stack{{0, 1}};
    reached[0] = 1;
    while (!stack.empty()) {
        auto [index, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxTreeDepth)
            return "strom je prilis hluboky";
        const BspNode& node = nodes[std::size_t(index)];
        int32_t children[2] = {-1, node.back};
        if (node.frontIsLeaf) {
            if (node.front < 0 || uint32_t(node.front) >= leafCount)
                return "index listu mimo rozsah";
        } else {
            children[0] = node.front;
            if (node.front < 0 || node.front >= count)
                return "index uzlu mimo rozsah";
        }
        if (node.back < -1 || node.back >= count)
            return "index uzlu mimo rozsah";
        for (int32_t child : children) {
            if (child < 0)
                continue;
            // Nodes are marked when pushed, not when popped: if front and back both name node 5,
            // the second child fails here. A link back to node 0 fails too, as the root is marked
            // from the start.
            if (reached[std::size_t(child)])
                return "strom obsahuje cyklus nebo sdileny uzel";
            reached[std::size_t(child)] = 1;
            stack.push_back({child, depth + 1});
        }
    }
    return nullptr;
}

} // namespace

BspTree::BspTree(int32_t levelNumber, int32_t levelPart) { Load(levelNumber, levelPart); }

BspTree::~BspTree()
{
    LogInfo("Uvolnuju BSP strom...");
    Clear();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;BSP strom uvolnen.");
}

void BspTree::Clear()
{
    nodes_.clear();
    boxes_.clear();
    sight_.Clear();
    pvs_.clear();
    leafCount_ = 0;
}

void BspTree::Load(int32_t levelNumber, int32_t levelPart)
{
    LogInfo("Laduju BSP strom...");
    const std::string name = MapFileName(levelNumber, levelPart, "bsptree");
    std::vector<uint8_t> bytes;
    const FileRead status = platform::ReadGameFile(name, kMaxBspTreeFileBytes, bytes);
    if (status != FileRead::Ok) {
        LogUnusableFile(name, status);
        LogError("Chyba - nelze otevrit soubor %s, mapa bude bez BSP stromu.", Html(name).c_str());
        LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;BSP strom naladovan... Pocet nodes: %d leaves: %d", 0, 0);
        return;
    }
    BspFile file;
    const BspFileRead read = ReadBspFile(bytes, file);
    // The order of the cases matters: after a short header the counts may be unread, and a leaf
    // count above kMaxLeaves is reported as such even when the boxes are cut as well.
    const char* fault = nullptr;
    if (read.fault == BspFileFault::ShortHeader)
        fault = "soubor je kratsi nez hlavicka";
    else if (read.nodeCount < 0 || read.leafCount > kMaxLeaves)
        fault = "neplatny pocet uzlu nebo listu";
    else if (read.fault != BspFileFault::None)
        fault = "soubor je kratsi nez udava hlavicka";
    if (!fault) {
        LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Alokace pameti (%0.3f KB) probehla uspesne.",
                ((double(read.leafCount) + 28.0) * double(read.leafCount) + 28.0 * double(read.nodeCount)) / 1024.0);
        // Assign writes the fault either way, null on success, so the test below covers parse and
        // tree faults alike.
        Assign(std::move(file.nodes), std::move(file.leafBoxes), &fault);
    }
    if (fault) {
        LogError("Chyba - poskozeny soubor %s (%s), mapa bude bez BSP stromu.", Html(name).c_str(), fault);
        Clear();
    } else {
        LoadPvs(levelNumber, levelPart);
    }
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;BSP strom naladovan... Pocet nodes: %d leaves: %d", nodeCount(), leafCount_);
}

void BspTree::LoadPvs(int32_t levelNumber, int32_t levelPart)
{
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Nahravam PVS...");
    const std::string name = MapFileName(levelNumber, levelPart, "visibleset");
    // A valid file holds one byte for each pair of leaves; one that is no file, cannot be read or
    // is larger belongs to no tree of this size, and every leaf stays visible from every other.
    std::vector<uint8_t> bytes;
    const FileRead read = platform::ReadGameFile(name, pvs_.size(), bytes);
    if (read == FileRead::Missing) {
        LogWarning("&nbsp;&nbsp;&nbsp;&nbsp;Chybi soubor PVS.");
        SetPvsBytes({});
        return;
    }
    if (LogUnusableFile(name, read))
        bytes.clear();
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;Nacitam ze souboru PVS...");
    SetPvsBytes(bytes);
    LogInfo("&nbsp;&nbsp;&nbsp;&nbsp;PVS nactena.");
}

bool BspTree::Assign(std::vector<BspNode> nodes, std::vector<LeafBox> boxes, const char** fault)
{
    // The count is tested first: it keeps the narrowing to uint32_t exact and bounds the matrix
    // below at 8192 x 8192 bytes.
    const char* problem = boxes.size() > kMaxLeaves ? "prilis mnoho listu" : TreeFault(nodes, uint32_t(boxes.size()));
    if (fault)
        *fault = problem;
    if (problem) {
        Clear();
        return false;
    }
    nodes_ = std::move(nodes);
    boxes_ = std::move(boxes);
    leafCount_ = uint32_t(boxes_.size());
    sight_.Build(nodes_, boxes_);
    pvs_.assign(std::size_t(leafCount_) * leafCount_, 1);
    return true;
}

// Overwrites the whole matrix but does not resize it, so it must follow Assign; empty input makes
// every pair visible.
void BspTree::SetPvsBytes(std::span<const uint8_t> bytes) { ReadPvsFile(bytes, pvs_); }

void BspTree::SetLeafSees(int32_t from, int32_t to, bool visible)
{
    if (from < 0 || to < 0 || uint32_t(from) >= leafCount_ || uint32_t(to) >= leafCount_)
        return;
    // One direction only: with 4 leaves, 2 to 3 is byte 2 * 4 + 3 = 11, while 3 to 2 is byte 14.
    pvs_[std::size_t(from) * leafCount_ + std::size_t(to)] = visible ? 1 : 0;
}

int32_t BspTree::FindLeaf(float x, float y, float z) const
{
    if (nodes_.empty())
        return -1;
    int32_t n = 0;
    for (int step = 0; step < kFindLeafSteps; ++step) {
        const BspNode& node = nodes_[std::size_t(n)];
        const Plane& p = node.plane;
        if (p.a * x + p.b * y + p.c * z + p.d >= 0.0f) {
            if (node.frontIsLeaf)
                return node.front;
            n = node.front;
        } else {
            n = node.back;
            if (n == -1)
                return -1;
        }
    }
    // Reached when 100 nodes have led to neither a leaf nor solid space; the caller gets the same
    // -1 as for a solid point.
    LogWarning("Chyba - zacykleni pri zjistovani aktualniho leafu!");
    return -1;
}

void BspTree::ExtractFrustumPlanes(const float view[16], const float projection[16])
{
    float m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += view[r * 4 + k] * projection[k * 4 + c];
            m[r * 4 + c] = sum;
        }
    // With row vectors each clip coordinate is the dot product of the point with one column of the
    // combined matrix: x with column 0, w with column 3.
    auto column = [&](int j) { return Plane{m[0 * 4 + j], m[1 * 4 + j], m[2 * 4 + j], m[3 * 4 + j]}; };
    auto negSum = [](const Plane& p, const Plane& q) {
        return Plane{-(p.a + q.a), -(p.b + q.b), -(p.c + q.c), -(p.d + q.d)};
    };
    auto negDiff = [](const Plane& p, const Plane& q) {
        return Plane{-(p.a - q.a), -(p.b - q.b), -(p.c - q.c), -(p.d - q.d)};
    };
    const Plane c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    // Inside means -w <= x <= w, and the same for y and z. Each bound is negated to make the
    // planes point outward: x <= w becomes -(w - x) <= 0, so x = 3 with w = 2 gives 1, outside.
    frustumPlanes[0] = negSum(c1, c4);
    frustumPlanes[1] = negDiff(c4, c1);
    frustumPlanes[2] = negDiff(c4, c2);
    frustumPlanes[3] = negSum(c2, c4);
    frustumPlanes[4] = negSum(c3, c4);
    frustumPlanes[5] = negDiff(c4, c3);
}

bool BspTree::PointInFrustum(float x, float y, float z) const
{
    for (const Plane& p : frustumPlanes)
        if (p.a * x + p.b * y + p.c * z + p.d > 0.0f)
            return false;
    return true;
}

bool BspTree::BoxInFrustum(const LeafBox& box) const
{
    for (const Plane& p : frustumPlanes) {
        // Takes the corner with the smallest plane value; if even that one is outside, the whole
        // box is. For a = 1, d = -5 a box from x = 6 to 9 gives 1 and is culled, one from 4 to 9
        // gives -1 and stays. A box outside the volume but not wholly beyond one plane still
        // passes.
        const float x = p.a > 0.0f ? box.min.x : box.max.x;
        const float y = p.b > 0.0f ? box.min.y : box.max.y;
        const float z = p.c > 0.0f ? box.min.z : box.max.z;
        if (p.a * x + p.b * y + p.c * z + p.d > 0.0f)
            return false;
    }
    return true;
}

void BspTree::ImprovePvs(const Vec3f& eye, std::span<const Light> lights)
{
    const int32_t eyeLeaf = FindLeaf(eye);
    // A test whose answer cannot change the set (no leaf holds the eye, or the pair is marked
    // both ways already) is left out when the walk cannot run away, so that it cannot log either;
    // the planes the tests leave behind are the last test's, which runs at the end if it was left
    // out. The set, the log and the planes come out as with every test made.
    const bool mayLeaveOut = nodeCount() <= kSightRunawayNode;
    // Pairs out of range count as marked because SetLeafSees ignores them. The comparison is with
    // 1, not with non-zero: a byte of 2 from the file already means visible, but setting it to 1
    // would still change what SavePvs writes.
    auto marked = [&](int32_t from, int32_t to) {
        return from < 0 || to < 0 || uint32_t(from) >= leafCount_ || uint32_t(to) >= leafCount_ ||
               pvs_[std::size_t(from) * leafCount_ + std::size_t(to)] == 1;
    };
    Vec3f lastTarget{};
    bool lastLeftOut = false;
    auto test = [&](int32_t leaf, const Vec3f& target) {
        lastTarget = target;
        lastLeftOut = mayLeaveOut && (eyeLeaf == -1 || (marked(eyeLeaf, leaf) && marked(leaf, eyeLeaf)));
        // LineOfSight runs before eyeLeaf is looked at, for the planes it leaves behind; without
        // an eye leaf there is no pair to set.
        if (lastLeftOut || !LineOfSight(0, eye, eye, target) || eyeLeaf == -1)
            return;
        SetLeafSees(eyeLeaf, leaf, true);
        SetLeafSees(leaf, eyeLeaf, true);
    };
    for (int pass = 0; pass < kImprovePasses; ++pass) {
        for (uint32_t j = 0; j < leafCount_; ++j) {
            const LeafBox& box = boxes_[j];
            Vec3f p;
            int draw = 0;
            for (; draw < kImproveDraws; ++draw) {
                // The box around a leaf can also cover solid space or other leaves, so points are
                // drawn until one falls in leaf j itself. This happens even if the test is then
                // left out, which keeps the random sequence the same.
                p.x = box.min.x + float(GameRand()) * (box.max.x - box.min.x) / 32767.0f;
                p.y = box.min.y + float(GameRand()) * (box.max.y - box.min.y) / 32767.0f;
                p.z = box.min.z + float(GameRand()) * (box.max.z - box.min.z) / 32767.0f;
                if (FindLeaf(p) == int32_t(j))
                    break;
            }
            // The leaf is tested in this pass only if one of the first 99 draws hit it; a thin
            // leaf missed now may be hit in a later pass.
            if (draw >= kImproveDraws - 1)
                continue;
            test(int32_t(j), p);
        }
    }
    for (const Light& light : lights) {
        if (light.leaf <= 0)
            continue;
        test(light.leaf, Vec3f{light.x, light.y, light.z});
    }
    // Run for the planes alone; the answer is dropped because it could not change the set.
    if (lastLeftOut)
        LineOfSight(0, eye, eye, lastTarget);
}

bool BspTree::SavePvs(int32_t levelNumber, int32_t levelPart) const
{
    const std::string name = MapFileName(levelNumber, levelPart, "visibleset");
    // The raw matrix without a header, as LoadPvs reads it back. Nothing in it names the tree, so
    // level and part must be those of the loaded one.
    if (!WriteFileAtomically(platform::GamePath(name), pvs_.data(), pvs_.size())) {
        LogError("Chyba - nelze zapsat soubor %s", Html(name).c_str());
        return false;
    }
    return true;
}
