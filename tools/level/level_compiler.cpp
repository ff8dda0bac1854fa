// The compile pipeline of one part: CSG -> BSP -> polygons -> lightmaps -> PVS.

#include "tools/level/level_compiler.h"

#include "tools/level/level_bsp.h"
#include "tools/level/level_bsp_query.h"
#include "tools/level/level_csg.h"
#include "tools/level/level_lighting.h"
#include "tools/level/level_polygons.h"
#include "tools/level/level_pvs.h"
#include "tools/level/level_textures.h"

#include "common/byte_reader.h"
#include "common/regular_file.h"
#include "tools/content/content_text.h"
#include "tools/content/dialogue_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace levelc {

namespace {

// Turns parsed level source into game files in two layers. A per-part compile runs the geometry,
// lighting and visibility stages in a fixed order, each reading what earlier ones left in local
// results or in the output part, while a stopwatch and a report collect times, counts and
// warnings. The level-wide layer checks dialogues, compiles all parts in memory, checks how
// neighbouring parts and the object lines fit them, and only then writes. Failures return false
// with a message in the caller's error string; doubtful placements become warnings and do not stop
// the build.
constexpr double kEyeHeight = 90.0;
constexpr double kPlayerRadius = 15.0;
constexpr double kGoalRadius = 223.60679774997897;     // sqrt(50000)
constexpr double kNoReturnRadius = 316.22776601683796; // sqrt(100000)

// Measures consecutive stages: the first lap counts from construction, and each later one from the
// lap before, so work between two laps is charged to the later one.
class Stopwatch {
public:
    double Lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
        return ms;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The attribute lets the compiler check the arguments against the format, which is parameter 2,
// with the variable arguments starting at 3.
void Progress(const CompileOptions& o, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Progress(const CompileOptions& o, const char* format, ...)
{
    // A null progress stream silences the output; the callers do not test for it themselves.
    if (!o.progress)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(o.progress, format, args);
    va_end(args);
    std::fputc('\n', o.progress);
    // Flushed per line so that a finished stage shows up even when the stream is buffered and the
    // next stage takes long.
    std::fflush(o.progress);
}

// Texture axes of a face: on walls u runs to the viewer's right and v down; on floors and
// ceilings u runs along +x. Slopes that face more up or down than sideways take the floor's axes
// (the texture is projected from above and continues across the joint with the floor); slanted
// walls run u along the wall.
void TextureAxes(const PlaneInfo& plane, Vec3& u, Vec3& v)
{
    u = {0, 0, 0};
    v = {0, 0, 0};
    const Vec3& n = plane.normal;
    // A normal up to 60 degrees from the vertical counts as floor or ceiling, since cos 60 = 0.5.
    // The sign of v flips between the two so that u cross v points along the normal for a level
    // face of either kind, and the texture is not mirrored when seen from below. Below 0.5 the
    // horizontal part of the normal is at least 0.86 long, so normalizing it for a wall cannot
    // divide by zero.
    if (std::fabs(n[1]) >= 0.5) {
        u[0] = 1;
        v[2] = n[1] > 0 ? -1 : 1;
        return;
    }
    // u = normal x up
    u = geom::Normalized({-n[2], 0, n[0]});
    v[1] = -1;
}

// Takes only doubles, so formats must use %f-style fields; surplus arguments are ignored. Text
// beyond 255 characters is cut off.
std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[256];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// A leaf index of zero or more means open space; a negative result means that the point is in no
// leaf. The nodes must already be filled in, so this works only after the BSP stage.
bool InEmpty(const CompiledPart& part, const Vec3& p) { return FindLeafIn(part.nodes, p) >= 0; }

// Adds warnings only and never fails the compile. It reads the goal from the compiled part, where
// eye height is already added, so it must run after start and goal have been stored there.
void CheckPlacement(const SourcePart& sp, const CompiledPart& part, std::vector<std::string>& warnings)
{
    const Vec3 s{double(sp.start[0]), double(sp.start[1]), double(sp.start[2])};
    // From the second part on the player arrives at the goal of the part before; the start only
    // marks the no-return circle and may lie outside this part.
    if (sp.number > 1)
        goto goal;
    // Tests the eight corners of the player's box: 15 units to each side, at heights 1 and 90 + 15
    // - 1 = 104 above the start. The one unit of inset keeps the samples off the floor and off a
    // ceiling exactly 105 above it, where a point on the plane would be ambiguous.
    for (double dx : {-kPlayerRadius, kPlayerRadius})
        for (double dz : {-kPlayerRadius, kPlayerRadius})
            for (double dy : {1.0, kEyeHeight + kPlayerRadius - 1})
                if (!InEmpty(part, {s[0] + dx, s[1] + dy, s[2] + dz})) {
                    warnings.push_back(
                        Format("the player does not fit at the start (%.0f %.0f %.0f)", s[0], s[1], s[2]));
                    // One misfit is enough: the other corners, the floor and the goal are then not
                    // tested, so a bad start gives a single warning.
                    return;
                }
    // The start counts as standing on a floor when the point 4 units below it is solid, which
    // tolerates a start floating less than 4 units above the floor.
    if (InEmpty(part, {s[0], s[1] - 4, s[2]}))
        warnings.push_back(Format("the start (%.0f %.0f %.0f) is not on a floor", s[0], s[1], s[2]));
goal:
    const Vec3 g{double(part.goal[0]), double(part.goal[1]), double(part.goal[2])};
    // The test is made at eye height, but the message subtracts it again to show the goal as the
    // source gives it.
    if (!InEmpty(part, g))
        warnings.push_back(Format("the goal (%.0f %.0f %.0f) is inside a wall", g[0], g[1] - kEyeHeight, g[2]));
}

} // namespace

// Clears `out` and `report` first, so nothing from an earlier call survives. On failure both may
// be partly filled and must not be used as a finished part.
bool CompileLevelPart(const LevelSource& source, int partNumber, const CompileOptions& options, CompiledPart& out,
                      PartReport& report, std::string& error)
{
    out = CompiledPart{};
    report = PartReport{};
    out.level = report.level = source.level;
    out.part = report.part = partNumber;
    // Parts are numbered from 1. A number of 0 wraps to a huge index, so it and any number past
    // the last part make at() throw instead of returning an error.
    const SourcePart& sp = source.parts.at(static_cast<std::size_t>(partNumber - 1));
    const std::string where = "level " + std::to_string(source.level) + " part " + std::to_string(partNumber);
    // The message may be `error` itself, as in fail(error): the joined string is built completely
    // before it is assigned. The prefix tells which part failed.
    auto fail = [&](const std::string& message) {
        error = where + ": " + message;
        return false;
    };
    Stopwatch clock;

    std::vector<BoxOp> ops;
    // Operations with part 0 belong to every part. Source order must be kept, because in the CSG
    // the last operation covering a point decides whether it is solid or open.
    for (const BoxOp& op : source.ops)
        if (op.part == 0 || op.part == partNumber)
            ops.push_back(op);
    CsgResult csg;
    // The largest extent follows from the luxel size, so that faces leave this stage small enough
    // for a lightmap.
    if (!BuildCsgFaces(ops, MaxFaceExtent(source.luxel), csg, error))
        return fail(error);
    report.boundaryPieces = csg.fragments;
    report.ms.csg = clock.Lap();
    Progress(options, "%s: csg: %zu shapes, %zu boundary pieces joined into %zu faces (%.0f ms)", where.c_str(),
             ops.size(), csg.fragments, csg.faces.size(), report.ms.csg);

    BspBuild bsp;
    IntBox bounds = csg.bounds;
    if (!BuildBsp(csg.faces, csg.planes, bounds, bsp, error))
        return fail(error);
    // Stored now because the light check and the final placement check look up points through
    // out.nodes.
    out.nodes = bsp.nodes;
    for (const IntBox& b : bsp.leafBoxes) {
        LeafBox lb;
        for (int a = 0; a < 3; ++a) {
            lb.min[a] = static_cast<float>(b.lo[a]);
            lb.max[a] = static_cast<float>(b.hi[a]);
        }
        out.leafBoxes.push_back(lb);
    }
    report.nodes = out.nodes.size();
    report.leaves = out.leafBoxes.size();
    report.ms.bsp = clock.Lap();
    Progress(options, "%s: bsp: %zu nodes, %zu leaves, %zu faces after cutting (%.0f ms)", where.c_str(), report.nodes,
             report.leaves, bsp.faces.size(), report.ms.bsp);

    // Texture table: the names in alphabetical order.
    std::vector<std::string> names;
    for (const FaceTexture& m : csg.materials)
        names.push_back(m.name);
    std::sort(names.begin(), names.end());
    // Several materials can share one texture name. Materials named b, a, b give the table {a, b}
    // and materialTexture {1, 0, 1}, so polygons refer to the table while scale and offset stay
    // with the material. unique() drops only adjacent duplicates, hence the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.size() > static_cast<std::size_t>(kMaxLevelTextures))
        return fail("more than 199 textures");
    out.textureNames = names;
    std::vector<int> materialTexture;
    std::map<std::string, TextureImage> images;
    for (const FaceTexture& m : csg.materials) {
        materialTexture.push_back(static_cast<int>(std::find(names.begin(), names.end(), m.name) - names.begin()));
        // Each image is made once per name; in this function only its mean colour is used, for the
        // lighting.
        if (!images.count(m.name))
            images[m.name] = MakeProceduralTexture(m.name);
    }

    std::vector<PolygonOutline> polys;
    PolygonStats polyStats;
    if (!FinishPolygons(bsp.faces, csg.planes, polys, polyStats, error))
        return fail(error);
    report.tjunctionPoints = polyStats.insertedPoints;
    // File order: by texture; inside a texture the taller lightmaps first, for tight packing.
    auto lightmapHeight = [&](const PolygonOutline& p) {
        const std::array<double, 4> e = ExtentIn(FrameOf(csg.planes[p.face.plane]), p.face.points);
        return e[3] - e[1];
    };
    // This order must be final before lighting: albedo, unlit, lit.page and lit.coords are all
    // matched to polygons by their position in `polys`. The stable sort leaves polygons of equal
    // texture and height in their incoming order, so ties do not shuffle the output.
    std::stable_sort(polys.begin(), polys.end(), [&](const PolygonOutline& a, const PolygonOutline& b) {
        const int ta = materialTexture[static_cast<std::size_t>(a.face.material)];
        const int tb = materialTexture[static_cast<std::size_t>(b.face.material)];
        if (ta != tb)
            return ta < tb;
        return lightmapHeight(a) > lightmapHeight(b);
    });
    report.ms.polygons = clock.Lap();
    Progress(options,
             "%s: polygons: %zu, %zu corners inserted against T-junctions, %zu cut for the vertex limit (%.0f ms)",
             where.c_str(), polys.size(), polyStats.insertedPoints, polyStats.vertexLimitCuts, report.ms.polygons);

    // Lights follow the same rule as operations: part 0 means every part.
    for (const SourceLight& l : source.lights) {
        if (l.part != 0 && l.part != partNumber)
            continue;
        LightRecord m;
        for (int k = 0; k < 3; ++k)
            m.colour[k] = l.colour[static_cast<std::size_t>(k)];
        // Rounded and capped before the cast, because converting a double beyond the 16-bit range
        // is undefined. A radius of 70000 becomes 65535.
        m.radius = static_cast<uint16_t>(std::min(65535.0, std::round(l.radius)));
        m.flareType = static_cast<uint8_t>(l.flare);
        m.x = l.position[0];
        m.y = l.position[1];
        m.z = l.position[2];
        // The light is kept even when it is inside a wall; only a warning is added.
        if (!InEmpty(out, {m.x, m.y, m.z}))
            report.warnings.push_back(Format("the light at (%.0f %.0f %.0f) is inside a wall", m.x, m.y, m.z));
        out.lights.push_back(m);
    }
    report.lights = out.lights.size();

    // The input holds pointers to `polys`, the nodes and the planes rather than copies, so these
    // must stay alive and unchanged until the bake returns.
    LightingInput light;
    light.polygons = &polys;
    for (const PolygonOutline& p : polys) {
        const std::string& name = csg.materials[static_cast<std::size_t>(p.face.material)].name;
        const TextureImage& img = images[name];
        // One entry per polygon in both lists, in the order of `polys`. The texture's mean colour
        // stands for the whole surface, and sky polygons are marked as unlit.
        light.albedo.push_back({img.mean[0], img.mean[1], img.mean[2]});
        light.unlit.push_back(name == kSkyTexture);
    }
    light.lights = out.lights;
    light.ambient = source.ambient;
    light.bounce = source.bounce;
    light.luxel = source.luxel;
    light.nodes = &out.nodes;
    light.planes = &csg.planes;
    light.nodePlanes = &bsp.nodePlanes;
    light.jobs = options.jobs;
    LightingResult lit;
    if (!BakeLightmaps(light, lit, error))
        return fail(error);
    // Only the page images are moved out. lit.page and lit.coords stay behind and are still needed
    // to fill in the polygons below.
    out.lightmaps = std::move(lit.pages);
    report.lightmaps = out.lightmaps.size();
    report.luxels = lit.luxels;
    report.ms.lighting = clock.Lap();
    Progress(options, "%s: lighting: %zu lights, %zu luxels on %zu pages (%.0f ms)", where.c_str(), out.lights.size(),
             lit.luxels, out.lightmaps.size(), report.ms.lighting);

    // Totals are kept in 32 bits so that they can pass the 16-bit limit and be caught after the
    // loop instead of wrapping.
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        const PolygonOutline& p = polys[i];
        const Face& f = p.face;
        const PlaneInfo& plane = csg.planes[f.plane];
        const FaceTexture& m = csg.materials[static_cast<std::size_t>(f.material)];
        LevelPolygon mp;
        for (int k = 0; k < 3; ++k)
            mp.normal[k] = static_cast<float>(plane.normal[static_cast<std::size_t>(k)]);
        mp.texture = static_cast<uint16_t>(materialTexture[static_cast<std::size_t>(f.material)]);
        mp.lightmap = static_cast<uint16_t>(lit.page[i]);
        mp.leaf = static_cast<uint16_t>(f.leaf);
        mp.vertexCount = static_cast<uint16_t>(p.points.size());
        mp.indexCount = static_cast<uint16_t>(p.indices.size());
        // Sky polygons stay in the part with their vertices and texture and are only flagged as
        // hidden, so they still count towards the totals.
        if (m.name == kSkyTexture)
            mp.flags = kPolygonHidden;
        Vec3 ua, va;
        TextureAxes(plane, ua, va);
        // World units covered by one repeat of the texture; a scale of 2 makes the pattern twice
        // as large.
        const double size = kTextureWorldSize * m.scale;
        // The corners go into the polygon's own arrays with no bound tested here; the loop relies
        // on FinishPolygons having cut outlines to the vertex limit.
        for (std::size_t k = 0; k < p.points.size(); ++k) {
            const auto& q = p.points[k];
            LevelVertex& v = mp.vertices[k];
            v.x = static_cast<float>(q[0]);
            v.y = static_cast<float>(q[1]);
            v.z = static_cast<float>(q[2]);
            // Coordinates come from the world position, not from the polygon's corner, so the
            // pattern runs on across faces that the BSP or the extent limit has cut apart. The
            // offset is in world units, as it is added before the division: with a size of 256, an
            // offset of 64 and a corner 192 along u, u is (192 + 64) / 256 = 1.
            v.u = static_cast<float>((q[0] * ua[0] + q[1] * ua[1] + q[2] * ua[2] + m.offsetU) / size);
            v.v = static_cast<float>((q[0] * va[0] + q[1] * va[1] + q[2] * va[2] + m.offsetV) / size);
            v.lu = lit.coords[i][k][0];
            v.lv = lit.coords[i][k][1];
        }
        std::copy(p.indices.begin(), p.indices.end(), mp.indices);
        vertexTotal += mp.vertexCount;
        indexTotal += mp.indexCount;
        out.polygons.push_back(mp);
    }
    // Checked before the PVS, so an oversized part fails without paying for that stage.
    if (vertexTotal > kMaxLevelVertices || indexTotal > kMaxLevelIndices)
        return fail("more than 65535 vertices or indices; split the part or use fewer boxes");
    report.polygons = out.polygons.size();
    report.vertices = vertexTotal;
    report.indices = indexTotal;
    report.textures = out.textureNames.size();

    PvsStats pvsStats;
    // Works on the BSP's own nodes and integer leaf boxes, not on the float copies stored in
    // `out`.
    out.pvs = ComputePvs(bsp.nodes, bsp.leafBoxes, options.jobs, pvsStats);
    report.portals = pvsStats.portals;
    report.pvsCutShortPortals = pvsStats.cutShortPortals;
    // Must follow both the polygon loop and the PVS assignment, since the share is computed from
    // `out` itself.
    report.pvsPolygonShare = out.PvsPolygonShare();
    // This lap also includes filling in the polygons and vertices, as the previous one ended with
    // the lighting.
    report.ms.pvs = clock.Lap();
    Progress(options, "%s: pvs: %zu portals, polygons kept per leaf %.1f%%, %zu flows cut short (%.0f ms)",
             where.c_str(), pvsStats.portals, report.pvsPolygonShare * 100, pvsStats.cutShortPortals, report.ms.pvs);

    out.start = {sp.start[0], sp.start[1], sp.start[2]};
    // The source gives the goal at floor level and the part stores it at eye height: a goal at y =
    // 0 is stored as y = 90. The start is stored unraised.
    out.goal = {sp.goal[0], sp.goal[1] + static_cast<int>(kEyeHeight), sp.goal[2]};
    CheckPlacement(sp, out, report.warnings);
    return true;
}

// Walks the block as one stream of words, so line breaks carry no meaning. Needs the compiled
// parts to test keys against walls. Error texts carry no source name; the caller puts it in front.
bool CheckObjectLines(const std::vector<std::string>& lines, const std::vector<CompiledPart>& parts,
                      std::vector<std::string>& warnings, std::string& error)
{
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    // Accepts a word only if all of it is a number within a million either way. `v` is written
    // only on success, so defaults survive a failed try. Numbers too long for strtol come back as
    // its extreme values and fail the range test or, at the least, cannot pass it.
    auto isInt = [](const std::string& w, int& v) {
        char* end = nullptr;
        const long value = std::strtol(w.c_str(), &end, 10);
        if (w.empty() || *end != '\0' || value < -1000000 || value > 1000000)
            return false;
        v = static_cast<int>(value);
        return true;
    };
    int objects = 0;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::string w = words[i++];
        // Words that start none of the three known entries are skipped without a message.
        if (w == "time") {
            int t = 0;
            if (i >= words.size() || !isInt(words[i++], t))
                return error = "objects: 'time' needs a number of seconds", false;
        } else if (w == "objekt") {
            int model = 0, part = 1;
            if (i >= words.size() || !isInt(words[i++], model) || model < 0 || model > 19)
                return error = "objects: object " + std::to_string(objects) + " needs a model number 0 ... 19", false;
            // The part number is optional and stays 1 when the next word is not a number. For
            // "objekt 3 2 alt key 10 0 20 end" the model is 3, the part is 2, `alt` is stepped
            // over and one key is read.
            if (i < words.size() && isInt(words[i], part))
                ++i;
            if (i < words.size() && words[i] == "alt")
                ++i;
            int keys = 0;
            while (i < words.size() && words[i] == "key") {
                // words[i] is still `key` here, so the numbers are at i + 1 to i + 3, and the step
                // of 4 passes the word and its numbers together.
                int p[3];
                for (int k = 0; k < 3; ++k)
                    if (i + 1 + k >= words.size() || !isInt(words[i + 1 + k], p[k]))
                        return error = "objects: a 'key' needs three whole numbers", false;
                i += 4;
                if (++keys > 10)
                    return error = "objects: object " + std::to_string(objects) + " has more than 10 keys", false;
                // Tested one unit above the key, so a key lying exactly on a floor is not taken as
                // inside it. Keys of a part that does not exist are left out here; the object gets
                // its own warning further down.
                if (part >= 1 && part <= static_cast<int>(parts.size()) &&
                    !InEmpty(parts[static_cast<std::size_t>(part - 1)], {double(p[0]), double(p[1]) + 1, double(p[2])}))
                    warnings.push_back("objects: a key of object " + std::to_string(objects) + " lies inside a wall");
            }
            if (keys == 0)
                return error = "objects: object " + std::to_string(objects) + " has no 'key'", false;
            // Any word except `objekt` is accepted as the closing word and is consumed, so it is
            // not read as the start of another entry.
            if (i >= words.size() || words[i] == "objekt")
                return error = "objects: object " + std::to_string(objects) +
                               " needs a closing word ('end') or the next object is lost",
                       false;
            ++i;
            if (part < 1 || part > static_cast<int>(parts.size()))
                warnings.push_back("objects: object " + std::to_string(objects) + " belongs to a part the level lacks");
            // The count rises only after a complete object, so messages above number objects from
            // 0 and the 151st is the first to fail.
            if (++objects > 150)
                return error = "objects: more than 150 objects", false;
        } else if (w == "efekt") {
            int v[5];
            for (int k = 0; k < 5; ++k)
                if (i + k >= words.size() || !isInt(words[i + k], v[k]))
                    return error = "objects: 'efekt' needs effect x y z part", false;
            i += 5;
        }
    }
    return true;
}

// All parsing, compiling and checking comes before the first write, so an error in the source
// leaves the data directory untouched. A failed write can leave the files written before it in
// place.
bool BuildLevelText(const std::string& text, const std::string& sourceName, const std::string& dataDir,
                    const CompileOptions& options, std::vector<PartReport>& reports, std::string& error)
{
    reports.clear();
    LevelSource source;
    if (!ParseLevelSource(text, sourceName, source, error))
        return false;
    // Dialogues are checked before the slow compile. The text without comment lines is both what
    // is checked and what is written later, and `dialogues` keeps the same order as
    // source.dialogues.
    std::vector<std::string> dialogues, dialogueWarnings;
    for (const SourceDialogue& d : source.dialogues) {
        std::string dialogue;
        if (!ReadContentText(d.path, dialogue, error))
            return false;
        dialogues.push_back(WithoutCommentLines(dialogue));
        if (!CheckDialogueText(dialogues.back(), d.path, dialogueWarnings, error))
            return false;
    }
    // All parts are held in memory together because the joins and the object keys are checked
    // across parts.
    std::vector<CompiledPart> parts(source.parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        PartReport report;
        if (!CompileLevelPart(source, static_cast<int>(p) + 1, options, parts[p], report, error))
            return false;
        // Added only after success, so when a part fails the reports cover just the parts before
        // it.
        reports.push_back(report);
    }
    // Parts join in space: the player who reaches a goal stands in the next part, and must stand
    // outside that part's no-return circle around its start.
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const auto& g = parts[p - 1].goal;
        const auto& s = parts[p].start;
        const Vec3 goal{double(g[0]), double(g[1]), double(g[2])};
        if (!InEmpty(parts[p], goal))
            reports[p].warnings.push_back("the goal of the part before lies outside this part");
        // The goal includes the eye height and the start does not, so 90 units of height enter the
        // distance. With both on the same floor and 530 apart, d is sqrt(530² + 90²), about 537.6,
        // which is below the limit of about 539.8 and gives a warning; at 535 apart it is about
        // 542.5 and passes.
        const double d = std::sqrt(double(g[0] - s[0]) * (g[0] - s[0]) + double(g[1] - s[1]) * (g[1] - s[1]) +
                                   double(g[2] - s[2]) * (g[2] - s[2]));
        if (d < kGoalRadius + kNoReturnRadius)
            reports[p].warnings.push_back(Format("the start lies %.0f units from the goal of the part before; under "
                                                 "%.0f the no-return circle can hold the player",
                                                 d, kGoalRadius + kNoReturnRadius));
    }
    std::vector<std::string> objectWarnings;
    if (!source.objectLines.empty() && !CheckObjectLines(source.objectLines, parts, objectWarnings, error)) {
        error = sourceName + ": " + error;
        return false;
    }
    if (!reports.empty()) {
        // Object and dialogue warnings concern the level as a whole and have no report of their
        // own, so they go to the first part's.
        reports.front().warnings.insert(reports.front().warnings.end(), objectWarnings.begin(), objectWarnings.end());
        reports.front().warnings.insert(reports.front().warnings.end(), dialogueWarnings.begin(),
                                        dialogueWarnings.end());
    }

    for (const CompiledPart& part : parts)
        if (!WriteCompiledPart(dataDir, part, error))
            return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dataDir) / "Textures", ec);
    // Parts share the Textures directory, so a name used by several parts is generated and written
    // only once.
    std::vector<std::string> written;
    for (const CompiledPart& part : parts)
        for (const std::string& name : part.textureNames) {
            if (std::find(written.begin(), written.end(), name) != written.end())
                continue;
            written.push_back(name);
            if (!WriteBmp24((fs::path(dataDir) / "Textures" / (name + ".bmp")).string(), MakeProceduralTexture(name),
                            error))
                return false;
        }
    // Written for every level, whatever textures its parts name.
    if (!WriteBmp24((fs::path(dataDir) / "textura.bmp").string(), MakeReplacementTexture(), error))
        return false;
    if (!source.objectLines.empty()) {
        fs::create_directories(fs::path(dataDir) / "Objects", ec);
        const std::string path =
            (fs::path(dataDir) / "Objects" / ("level" + std::to_string(source.level) + ".txt")).string();
        // Binary mode keeps each line end a single newline character on every platform.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        for (const std::string& line : source.objectLines)
            file << line << "\n";
        // A failed open is caught here too: the stream then stays in a failed state through the
        // writes.
        if (!file) {
            error = "cannot write " + path;
            return false;
        }
    }
    for (std::size_t k = 0; k < dialogues.size(); ++k) {
        fs::create_directories(fs::path(dataDir) / "Objects", ec);
        // The file is named after the object number given in the source, not after the dialogue's
        // position in the list.
        const std::string name = "dialog" + std::to_string(source.dialogues[k].object) + ".txt";
        if (!WriteGameText((fs::path(dataDir) / "Objects" / name).string(), dialogues[k], error))
            return false;
    }
    Progress(options, "level %d: %zu part(s) written to %s", source.level, parts.size(), dataDir.c_str());
    return true;
}

bool BuildLevelFile(const std::string& sourcePath, const std::string& dataDir, const CompileOptions& options,
                    std::vector<PartReport>& reports, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The size argument, 16u << 20, is 16,777,216 bytes or 16 MiB.
    if (!ReadWholeFile(sourcePath, bytes, 16u << 20)) {
        error = "cannot read " + sourcePath;
        return false;
    }
    // The path doubles as the source name, so parse and object errors point to the file.
    return BuildLevelText(std::string(bytes.begin(), bytes.end()), sourcePath, dataDir, options, reports, error);
}

} // namespace levelc
