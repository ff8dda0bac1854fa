/*
 * Builds small level parts in memory and turns them into the bytes of the game's map files, so
 * tests can run loaders and tree queries on known geometry. Faces, leaf boxes, lights and lightmap
 * pages collect in a LevelFixture, refer to each other only by index, and are serialised as they
 * stand when a *Bytes method or Write is called. So the leaves must be filled before BuildTree,
 * and SortPolygons must run after the last face is added. The two ready-made rooms follow that
 * order, and the image writers at the end stand apart from the fixture.
 */
#include "tests/world/level_fixture.h"

#include "game/world/light_file.h"
#include "platform/image/image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Replaces whatever the path held. Binary mode keeps 0x0A bytes from being expanded on platforms
// that translate line ends, and the stream closes on return, so a test can read the file straight
// away.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Returns a reference so that AddFace can assign through it; an axis other than 0 or 1 means z.
float& Axis(LevelVertex& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
float Axis(const Vec3f& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vec3f Cross(const Vec3f& a, const Vec3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Face rectangle minus an opening: up to four rectangles around it (ranges on the face's axes).
struct Rect {
    float lo1, hi1, lo2, hi2;
};

// The hole must lie within the face. The first two strips take the full second range and the last
// two only the hole's first range, so the pieces never overlap. A side where the hole touches the
// face's edge gives no piece: face [0, 300] x [0, 400] with hole [0, 200] x [150, 250] gives [200,
// 300] x [0, 400], [0, 200] x [0, 150] and [0, 200] x [250, 400].
std::vector<Rect> Around(const Rect& face, const Rect& hole)
{
    std::vector<Rect> out;
    if (hole.lo1 > face.lo1)
        out.push_back({face.lo1, hole.lo1, face.lo2, face.hi2});
    if (hole.hi1 < face.hi1)
        out.push_back({hole.hi1, face.hi1, face.lo2, face.hi2});
    if (hole.lo2 > face.lo2)
        out.push_back({hole.lo1, hole.hi1, face.lo2, hole.lo2});
    if (hole.hi2 < face.hi2)
        out.push_back({hole.lo1, hole.hi1, hole.hi2, face.hi2});
    return out;
}

} // namespace

LevelPolygon& LevelFixture::AddFace(const FixtureFace& f, uint16_t texture, uint16_t lightmap, uint16_t leaf)
{
    LevelPolygon p{};
    // The two axes other than f.axis, in ascending order: 1 and 2 for x, 0 and 2 for y, 0 and 1
    // for z. The lo/hi pairs of every FixtureFace are read in this order.
    const int a1 = f.axis == 0 ? 1 : 0;
    const int a2 = f.axis == 2 ? 1 : 2;
    const float c1[4] = {f.lo1, f.hi1, f.hi1, f.lo1};
    const float c2[4] = {f.lo2, f.lo2, f.hi2, f.hi2};
    for (int i = 0; i < 4; ++i) {
        LevelVertex& v = p.vertices[i];
        Axis(v, f.axis) = f.at;
        Axis(v, a1) = c1[i];
        Axis(v, a2) = c2[i];
        // Taken from the world position, not from the face's corner, so the texture runs on
        // without a seam across the pieces Around cuts from one wall.
        v.u = c1[i] / 128.0f;
        v.v = c2[i] / 128.0f;
        // The exact float comparison works because c1 and c2 hold unchanged copies of the face's
        // limits. Each face spans its whole lightmap page, however small it is.
        v.lu = (c1[i] == f.lo1) ? 0.0f : 1.0f;
        v.lv = (c2[i] == f.lo2) ? 0.0f : 1.0f;
    }
    p.normal[f.axis] = float(f.facing);
    const Vec3f normal{p.normal[0], p.normal[1], p.normal[2]};
    const Vec3f p0{p.vertices[0].x, p.vertices[0].y, p.vertices[0].z};
    const Vec3f e1{p.vertices[1].x - p0.x, p.vertices[1].y - p0.y, p.vertices[1].z - p0.z};
    const Vec3f e2{p.vertices[2].x - p0.x, p.vertices[2].y - p0.y, p.vertices[2].z - p0.z};
    const Vec3f c = Cross(e1, e2);
    // Clockwise seen from the front (left-handed): the edge cross product points to the front.
    const bool clockwise = c.x * normal.x + c.y * normal.y + c.z * normal.z > 0.0f;
    // The corners run the same way round for every face, so the side their cross product points to
    // depends on the axis: +x for axis 0, -y for axis 1, +z for axis 2. A floor (axis 1, facing
    // +1) therefore gets a negative dot product and takes the reversed order.
    const uint16_t cw[6] = {0, 1, 2, 0, 2, 3};
    const uint16_t ccw[6] = {0, 2, 1, 0, 3, 2};
    std::memcpy(p.indices, clockwise ? cw : ccw, sizeof cw);
    p.vertexCount = 4;
    p.indexCount = 6;
    p.texture = texture;
    p.lightmap = lightmap;
    p.leaf = leaf;
    polygons.push_back(p);
    // The reference holds only until the next polygon is added, which may move the vector's
    // storage; after SortPolygons it may name another polygon.
    return polygons.back();
}

LevelPolygon& LevelFixture::AddFan(const std::vector<LevelVertex>& vertices, const std::array<float, 3>& normal,
                                   uint16_t texture, uint16_t lightmap, uint16_t leaf)
{
    LevelPolygon p{};
    // Vertices beyond the polygon's fixed slots are dropped, and vertexCount records the clamped
    // number.
    const std::size_t n = std::min<std::size_t>(vertices.size(), kPolygonVertexSlots);
    std::copy(vertices.begin(), vertices.begin() + std::ptrdiff_t(n), p.vertices);
    p.vertexCount = uint16_t(n);
    int k = 0;
    // Five vertices give (0,1,2), (0,2,3), (0,3,4), so nine indices. Writing i + 1 < n rather than
    // i < n - 1 keeps an empty list from wrapping the unsigned count; fewer than three vertices
    // give no triangles. The second condition stops before a triangle that would not fit whole.
    for (std::size_t i = 1; i + 1 < n && k + 3 <= kPolygonIndexSlots; ++i) {
        p.indices[k++] = 0;
        p.indices[k++] = uint16_t(i);
        p.indices[k++] = uint16_t(i + 1);
    }
    p.indexCount = uint16_t(k);
    std::copy(normal.begin(), normal.end(), p.normal);
    p.texture = texture;
    p.lightmap = lightmap;
    p.leaf = leaf;
    polygons.push_back(p);
    return polygons.back();
}

void LevelFixture::SortPolygons()
{
    // Stable, so polygons with equal texture and lightmap keep the order in which they were added
    // and the written bytes are repeatable.
    std::stable_sort(polygons.begin(), polygons.end(), [](const LevelPolygon& a, const LevelPolygon& b) {
        return a.texture != b.texture ? a.texture < b.texture : a.lightmap < b.lightmap;
    });
}

int LevelFixture::AddLightmap(Rgb colour)
{
    LightmapPage& page = lightmaps.emplace_back();
    for (std::size_t i = 0; i < page.texels.size(); i += 3) {
        page.texels[i] = colour.r;
        page.texels[i + 1] = colour.g;
        page.texels[i + 2] = colour.b;
    }
    return int(lightmaps.size()) - 1;
}

void LevelFixture::SetLightmapTexel(int lightmap, int x, int y, Rgb colour)
{
    // The page must already exist through AddLightmap; the index is not checked.
    uint8_t* t = lightmaps[std::size_t(lightmap)].At(x, y);
    t[0] = colour.r;
    t[1] = colour.g;
    t[2] = colour.b;
}

void LevelFixture::BuildTree() { nodes = BuildBoxTree(leaves); }

std::vector<uint8_t> LevelFixture::LevelBytes() const
{
    // Polygons go out in their present order, so SortPolygons has to come before this.
    return LevelFileBytes(LevelFile{textureNames, polygons, start, goal});
}

std::vector<uint8_t> LevelFixture::TreeBytes() const { return BspFileBytes(BspFile{nodes, leaves}); }

std::vector<uint8_t> LevelFixture::LightmapBytes() const { return LightmapFileBytes(lightmaps); }

std::vector<uint8_t> LevelFixture::LightBytes() const
{
    std::vector<LightRecord> records;
    // Only the flare type and position vary between records; the other values are the same for
    // each light.
    for (const FixtureLight& l : lights)
        records.push_back(LightRecord{{1.0, 0.5, 0.25}, 0, l.flareType, l.x, l.y, l.z});
    return LightFileBytes(records);
}

void LevelFixture::Write(int32_t level, int32_t part) const
{
    std::filesystem::create_directories("maps");
    // The two numbers are joined without a separator: level 1, part 2 gives maps/12level.dat.
    const std::string stem = "maps/" + std::to_string(level) + std::to_string(part);
    WriteFile(stem + "level.dat", LevelBytes());
    WriteFile(stem + "lightmapdata.dat", LightmapBytes());
    WriteFile(stem + "bsptree.dat", TreeBytes());
    if (pvs)
        WriteFile(stem + "visibleset.dat", *pvs);
    WriteFile(stem + "lights.dat", LightBytes());
}

// Recursively cuts the set of boxes in two until one is left, then closes that box with its chain.
// An empty list gives an empty tree.
std::vector<BspNode> BuildBoxTree(const std::vector<LeafBox>& boxes)
{
    std::vector<BspNode> nodes;
    std::vector<int> all(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i)
        all[i] = int(i);
    // Returns the index of the subtree's first node; nodes are numbered in pre-order (root 0).
    std::function<int32_t(const std::vector<int>&)> build = [&](const std::vector<int>& set) -> int32_t {
        if (set.size() == 1) {
            const LeafBox& b = boxes[std::size_t(set[0])];
            // Each plane is zero on one side of the box and positive inside: x - min.x, max.x - x,
            // and so on.
            const Plane planes[6] = {{1, 0, 0, -b.min.x}, {-1, 0, 0, b.max.x}, {0, 1, 0, -b.min.y},
                                     {0, -1, 0, b.max.y}, {0, 0, 1, -b.min.z}, {0, 0, -1, b.max.z}};
            const int32_t first = int32_t(nodes.size());
            for (int k = 0; k < 6; ++k) {
                BspNode n;
                n.plane = planes[k];
                n.back = -1;
                n.frontIsLeaf = k == 5;
                // Nothing else is pushed while the chain is built, so the next link is always at
                // first + k + 1. The sixth node's front is a box index instead of a node index,
                // which frontIsLeaf marks.
                n.front = k == 5 ? set[0] : first + k + 1;
                nodes.push_back(n);
            }
            return first;
        }
        for (int axis = 0; axis < 3; ++axis) {
            for (int candidate : set) {
                // Only the upper faces of boxes are tried as cuts. Where two groups can be parted
                // on an axis, the highest upper face of the lower group does it.
                const float at = Axis(boxes[std::size_t(candidate)].max, axis);
                std::vector<int> front, back;
                for (int i : set) {
                    const LeafBox& b = boxes[std::size_t(i)];
                    if (Axis(b.min, axis) >= at)
                        front.push_back(i);
                    else if (Axis(b.max, axis) <= at)
                        back.push_back(i);
                    else
                        break;
                }
                // A box that straddles the cut ends the loop above early, so the counts fall
                // short. Both sides must also be non-empty, or the recursion would get the same
                // set again and never end.
                if (front.size() + back.size() != set.size() || front.empty() || back.empty())
                    continue;
                // The slot is taken before the children are built, which keeps the root at 0, and
                // is filled by index afterwards because their pushes may reallocate the vector.
                // For the two rooms, the cut x = 400 is node 0, x = 500 node 1, room B's chain 2
                // to 7, the corridor's 8 to 13 and room A's 14 to 19.
                const int32_t index = int32_t(nodes.size());
                nodes.push_back({});
                Plane plane{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, -at};
                const int32_t frontNode = build(front);
                const int32_t backNode = build(back);
                nodes[std::size_t(index)].plane = plane;
                nodes[std::size_t(index)].front = frontNode;
                nodes[std::size_t(index)].back = backNode;
                return index;
            }
        }
        return -1; // boxes that no axis plane separates: not supported by the fixture
    };
    if (!boxes.empty())
        build(all);
    return nodes;
}

LevelFixture BoxRoomFixture()
{
    LevelFixture f;
    f.textureNames = {"floor", "wall", "ceiling"};
    f.leaves = {{{0, 0, 0}, {512, 256, 512}}};
    // Fields are axis, position, the two ranges and facing. Faces on the low side of the box face
    // +1 and those on the high side -1, so all fronts look into the room.
    f.AddFace({1, 0, 0, 512, 0, 512, +1}, 0, 0, 0);
    f.AddFace({0, 0, 0, 256, 0, 512, +1}, 1, 1, 0);
    f.AddFace({0, 512, 0, 256, 0, 512, -1}, 1, 1, 0);
    f.AddFace({2, 0, 0, 512, 0, 256, +1}, 1, 1, 0);
    f.AddFace({2, 512, 0, 512, 0, 256, -1}, 1, 1, 0);
    f.AddFace({1, 256, 0, 512, 0, 512, -1}, 2, 1, 0);
    f.SortPolygons();
    f.BuildTree();
    // One byte for the single leaf, which sees itself.
    f.pvs = std::vector<uint8_t>{1};
    // The faces above already name pages 0 and 1, so the order and number of these calls must
    // match.
    f.AddLightmap({128, 128, 128});
    f.AddLightmap({128, 128, 128});
    f.start = {256, 0, 256};
    f.goal = {400, 0, 400};
    f.lights = {{1, 256, 200, 256}};
    return f;
}

LevelFixture TwoRoomsFixture()
{
    LevelFixture f;
    f.textureNames = {"floor", "wall", "ceiling"};
    const LeafBox a{{0, 0, 0}, {400, 300, 400}};
    const LeafBox door{{400, 0, 150}, {500, 200, 250}};
    const LeafBox b{{500, 0, 0}, {900, 300, 400}};
    f.leaves = {a, door, b};
    for (uint16_t leaf = 0; leaf < 3; ++leaf) {
        const LeafBox& box = f.leaves[leaf];
        const Rect floor{box.min.x, box.max.x, box.min.z, box.max.z};
        f.AddFace({1, box.min.y, floor.lo1, floor.hi1, floor.lo2, floor.hi2, +1}, 0, 0, leaf);
        f.AddFace({1, box.max.y, floor.lo1, floor.hi1, floor.lo2, floor.hi2, -1}, 2, 2, leaf);
        f.AddFace({2, box.min.z, box.min.x, box.max.x, box.min.y, box.max.y, +1}, 1, 1, leaf);
        f.AddFace({2, box.max.z, box.min.x, box.max.x, box.min.y, box.max.y, -1}, 1, 1, leaf);
        // The x walls: room A's +x wall and room B's -x wall have the door opening; the corridor
        // has no x walls.
        const Rect wall{box.min.y, box.max.y, box.min.z, box.max.z};
        // Uses y then z, the same order as wall and as AddFace expects for axis 0.
        const Rect opening{door.min.y, door.max.y, door.min.z, door.max.z};
        if (leaf == 1)
            continue;
        std::vector<Rect> minusX{wall}, plusX{wall};
        if (leaf == 0)
            plusX = Around(wall, opening);
        else
            minusX = Around(wall, opening);
        for (const Rect& r : minusX)
            f.AddFace({0, box.min.x, r.lo1, r.hi1, r.lo2, r.hi2, +1}, 1, 1, leaf);
        for (const Rect& r : plusX)
            f.AddFace({0, box.max.x, r.lo1, r.hi1, r.lo2, r.hi2, -1}, 1, 1, leaf);
    }
    f.SortPolygons();
    f.BuildTree();
    // Three leaves by three, each entry 1. The parentheses matter: braces would make a vector of
    // the two values 9 and 1.
    f.pvs = std::vector<uint8_t>(9, 1);
    f.AddLightmap({100, 100, 100});
    f.AddLightmap({150, 150, 150});
    f.AddLightmap({200, 200, 200});
    f.start = {200, 0, 200};
    f.goal = {700, 0, 200};
    // The third light lies in no leaf box: x = 450 is between the rooms, but y = 250 is above the
    // corridor's top at 200 and z = 50 is outside its 150 to 250.
    f.lights = {{2, 200, 250, 200}, {1, 700, 250, 200}, {1, 450, 250, 50}};
    return f;
}

void WriteBmpFile(const std::string& path, int width, int height, Rgb colour)
{
    // Three bytes a pixel without row padding, so 4 x 2 takes 24 bytes.
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
    }
    WriteFile(path, platform::image::Bmp24Bytes(uint32_t(width), uint32_t(height), pixels));
}

void WriteJpgFile(const std::string& path, int width, int height, Rgb colour)
{
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = colour.r;
        pixels[i + 1] = colour.g;
        pixels[i + 2] = colour.b;
    }
    // The library opens and writes the file itself. JPEG is lossy even at quality 95, so a test
    // reading the colour back should allow a small difference.
    stbi_write_jpg(path.c_str(), width, height, 3, pixels.data(), 95);
}
