// Parser of the level source format (docs/level-format.md).

#include "tools/level/level_source.h"

#include "tools/level/level_textures.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace levelc {

namespace {

// Also keeps the stair arithmetic in range: a side of at most 60000 times 64 steps fits easily in
// an int.
constexpr int kCoordinateLimit = 30000;

// Textures for faces a box does not name. They are copied when the box is read, so a later
// 'default' changes only the boxes after it.
struct DefaultFaces {
    FaceTexture floor{"floor_tile"}, ceiling{"ceiling"}, walls{"plaster"};
};

// Takes the source line by line: Line splits it into tokens_, which the helpers read by index, and
// Finish checks what can be known only at the end. The first failure ends the parse, with whatever
// was read so far left in out_.
class Parser {
public:
    Parser(const std::string& fileName, LevelSource& out, std::string& error)
        : fileName_(fileName), out_(out), error_(error)
    {}

    bool Line(int number, const std::string& raw);
    bool Finish();

private:
    // Returns false so that a caller can report and leave in one statement. The line number comes
    // from line_, which must therefore be set first.
    bool Fail(const std::string& message)
    {
        error_ = fileName_ + ":" + std::to_string(line_) + ": " + message;
        return false;
    }
    bool Int(std::size_t i, int& v, int lo = -kCoordinateLimit, int hi = kCoordinateLimit);
    bool Num(std::size_t i, double& v, double lo, double hi);
    // The count includes the command word, so a plain box asks for 7: the word and six
    // coordinates.
    bool Count(std::size_t n) { return tokens_.size() >= n || Fail("'" + tokens_[0] + "' needs more values"); }
    bool Box(std::size_t first, std::array<int, 3>& lo, std::array<int, 3>& hi);
    bool Direction(std::size_t i, Rise& rise);
    bool FaceWords(std::size_t first, bool carve, std::array<FaceTexture, kBoxFaceCount>& faces);
    bool FaceWordsInto(std::size_t first, DefaultFaces& defaults);
    bool TextureWords(std::size_t& i, FaceTexture& tex);
    bool BoxCommand();
    bool StairsCommand();
    bool DialogCommand();
    // Zero stands for a line outside any part block.
    int CurrentPart() const { return part_ ? part_->number : 0; }

    std::string fileName_;
    LevelSource& out_;
    std::string& error_;
    std::vector<std::string> tokens_;
    int line_ = 0;
    bool inObjects_ = false;
    bool sawLevel_ = false;
    // Points into out_.parts and owns nothing; null while no part is open.
    SourcePart* part_ = nullptr;
    // Collects a start and goal given outside part blocks. Finish turns it into part 1, or refuses
    // it when there are blocks.
    SourcePart topLevel_;
    DefaultFaces defaults_;
};

bool Parser::Int(std::size_t i, int& v, int lo, int hi)
{
    if (i >= tokens_.size())
        return Fail("missing number");
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(tokens_[i].c_str(), &end, 10);
    // Three different failures: a value too large for long, characters left over as in "12.5", and
    // no digits at all.
    if (errno != 0 || *end != '\0' || end == tokens_[i].c_str())
        return Fail("'" + tokens_[i] + "' is not a whole number");
    // Compared as long, before the cast, so a large value cannot wrap into the range. `v` is
    // written only on success.
    if (value < lo || value > hi)
        return Fail("'" + tokens_[i] + "' is outside " + std::to_string(lo) + " ... " + std::to_string(hi));
    v = static_cast<int>(value);
    return true;
}

bool Parser::Num(std::size_t i, double& v, double lo, double hi)
{
    if (i >= tokens_.size())
        return Fail("missing number");
    char* end = nullptr;
    double value = std::strtod(tokens_[i].c_str(), &end);
    // The range test is written as a negation so that "nan", which strtod accepts, is refused too:
    // comparisons with it are false.
    if (*end != '\0' || end == tokens_[i].c_str() || !(value >= lo && value <= hi))
        return Fail("'" + tokens_[i] + "' is not a number in " + std::to_string(lo) + " ... " + std::to_string(hi));
    v = value;
    return true;
}

bool Parser::Box(std::size_t first, std::array<int, 3>& lo, std::array<int, 3>& hi)
{
    int v[6];
    for (int k = 0; k < 6; ++k)
        if (!Int(first + k, v[k]))
            return false;
    for (int a = 0; a < 3; ++a) {
        // The corners may come in any order: 10 0 0 -10 5 5 gives lo (-10, 0, 0) and hi (10, 5,
        // 5). Later code can rely on lo being below hi on each axis.
        lo[a] = std::min(v[a], v[a + 3]);
        hi[a] = std::max(v[a], v[a + 3]);
        if (lo[a] == hi[a])
            return Fail("the box is flat (both corners share a coordinate)");
    }
    return true;
}

bool Parser::Direction(std::size_t i, Rise& rise)
{
    // The position in this list is cast to Rise, so the order must stay that of the enum.
    static const char* names[] = {"+x", "-x", "+z", "-z"};
    for (int r = 0; r < 4; ++r)
        if (i < tokens_.size() && tokens_[i] == names[r]) {
            rise = static_cast<Rise>(r);
            return true;
        }
    return Fail(tokens_[0] + " rise towards +x, -x, +z or -z");
}

// Enters with `i` on the texture name, just after a face word, and leaves it on the first token
// that is not part of the texture. In "floor floor_tile scale 2 walls plaster" it moves from
// "floor_tile" to "walls".
bool Parser::TextureWords(std::size_t& i, FaceTexture& tex)
{
    if (i >= tokens_.size())
        return Fail("a texture name must follow '" + tokens_[i - 1] + "'");
    if (!IsProceduralTexture(tokens_[i]))
        return Fail("unknown texture '" + tokens_[i] + "'");
    // Replaces the whole record, so a scale or offset from before does not carry over.
    tex = FaceTexture{tokens_[i]};
    ++i;
    while (i < tokens_.size()) {
        if (tokens_[i] == "scale") {
            if (!Num(i + 1, tex.scale, 0.0625, 64))
                return false;
            i += 2;
        } else if (tokens_[i] == "offset") {
            if (!Num(i + 1, tex.offsetU, -1e5, 1e5) || !Num(i + 2, tex.offsetV, -1e5, 1e5))
                return false;
            i += 3;
        } else {
            // Not an error here: the word should be the next face, and the caller judges it.
            break;
        }
    }
    return true;
}

// Which box faces a face word names. floor/ceiling depend on the operation: the floor of a
// carved room is its bottom, the floor of a solid block (what one walks on) is its top.
bool FacesOf(const std::string& word, bool carve, std::vector<int>& faces)
{
    // The position of a name is the number of its face.
    static const char* axisNames[kBoxFaceCount] = {"-x", "+x", "-y", "+y", "-z", "+z"};
    for (int f = 0; f < kBoxFaceCount; ++f)
        if (word == axisNames[f]) {
            faces = {f};
            return true;
        }
    if (word == "all")
        faces = {0, 1, 2, 3, 4, 5};
    else if (word == "walls")
        faces = {kFaceMinX, kFaceMaxX, kFaceMinZ, kFaceMaxZ};
    else if (word == "floor")
        faces = {carve ? kFaceMinY : kFaceMaxY};
    else if (word == "ceiling")
        faces = {carve ? kFaceMaxY : kFaceMinY};
    else if (word == "top")
        faces = {kFaceMaxY};
    else if (word == "bottom")
        faces = {kFaceMinY};
    else
        return false;
    return true;
}

bool Parser::FaceWords(std::size_t first, bool carve, std::array<FaceTexture, kBoxFaceCount>& faces)
{
    // Defaults fill all six faces first, so none is left without a texture. Floor and ceiling swap
    // sides between a carved room and a solid block, as in FacesOf.
    faces[carve ? kFaceMinY : kFaceMaxY] = defaults_.floor;
    faces[carve ? kFaceMaxY : kFaceMinY] = defaults_.ceiling;
    for (int f : {kFaceMinX, kFaceMaxX, kFaceMinZ, kFaceMaxZ})
        faces[f] = defaults_.walls;
    std::size_t i = first;
    while (i < tokens_.size()) {
        std::vector<int> which;
        if (!FacesOf(tokens_[i], carve, which))
            return Fail("'" + tokens_[i] + "' is not a face (all, floor, ceiling, walls, top, bottom, -x ... +z)");
        ++i;
        FaceTexture tex;
        if (!TextureWords(i, tex))
            return false;
        // Words apply from left to right and the last one wins, so "all plaster floor floor_tile"
        // changes just the floor after the rest.
        for (int f : which)
            faces[f] = tex;
    }
    return true;
}

// Works on the three roles and not on box faces, because which side is the floor is known only
// once a box is carved or solid.
bool Parser::FaceWordsInto(std::size_t first, DefaultFaces& defaults)
{
    std::size_t i = first;
    while (i < tokens_.size()) {
        const std::string word = tokens_[i++];
        FaceTexture tex;
        if (!TextureWords(i, tex))
            return false;
        if (word == "floor" || word == "all")
            defaults.floor = tex;
        if (word == "ceiling" || word == "all")
            defaults.ceiling = tex;
        if (word == "walls" || word == "all")
            defaults.walls = tex;
        // Tested after the texture was read, but an unknown word matches none of the conditions
        // above, so nothing has been stored for it.
        if (word != "floor" && word != "ceiling" && word != "walls" && word != "all")
            return Fail("'default' takes floor, ceiling, walls or all");
    }
    return true;
}

// carve|solid [wedge DIR | prism N] X0 Y0 Z0 X1 Y1 Z1 [FACES]
bool Parser::BoxCommand()
{
    BoxOp op;
    op.carve = tokens_[0] == "carve";
    op.part = CurrentPart();
    op.line = line_;
    // Index of the first coordinate: 1 for a plain box, 3 after a shape word and its value.
    std::size_t first = 1;
    if (tokens_.size() > 1 && tokens_[1] == "wedge") {
        op.shape = Shape::kWedge;
        if (!Direction(2, op.rise))
            return false;
        first = 3;
    } else if (tokens_.size() > 1 && tokens_[1] == "prism") {
        op.shape = Shape::kPrism;
        if (!Int(2, op.sides, 5, 16))
            return false;
        first = 3;
    }
    // The count is tested first for the clearer message. The operation is stored only when the
    // whole line is valid, and ops keep the order of the source.
    if (!Count(first + 6) || !Box(first, op.lo, op.hi) || !FaceWords(first + 6, op.carve, op.faces))
        return false;
    out_.ops.push_back(op);
    return true;
}

// stairs X0 Y0 Z0 X1 Y1 Z1 DIR N: N solid steps filling the box, rising towards DIR.
bool Parser::StairsCommand()
{
    BoxOp base;
    base.carve = false;
    base.part = CurrentPart();
    base.line = line_;
    int steps = 0;
    // The direction is token 7 and the step count token 8, so nine tokens are needed and face
    // words start at 9. The faces are those of a solid block, where the floor is the top.
    if (!Count(9) || !Box(1, base.lo, base.hi) || !Int(8, steps, 1, 64) || !FaceWords(9, false, base.faces))
        return false;
    Rise rise = kRisePlusX;
    if (!Direction(7, rise))
        return false;
    // Stairs run along x or z; y is the height in both cases.
    const int axis = rise == kRisePlusX || rise == kRiseMinusX ? 0 : 2;
    const bool up = rise == kRisePlusX || rise == kRisePlusZ;
    const int length = base.hi[axis] - base.lo[axis];
    const int height = base.hi[1] - base.lo[1];
    // Each step needs at least one whole unit both ways. With 8 steps over 5 units the first would
    // run from 0 to 5 * 1 / 8 = 0 and be flat.
    if (steps > length || steps > height)
        return Fail("more steps than units of length or height");
    for (int s = 0; s < steps; ++s) {
        BoxOp step = base;
        // Both ends are computed from the full length and not by adding a rounded step, so
        // neighbours meet exactly and the last one ends at the box: 10 units in 3 steps are cut at
        // 0, 3, 6 and 10.
        const int a = base.lo[axis] + length * s / steps;
        const int b = base.lo[axis] + length * (s + 1) / steps;
        // The step s from the low end is s+1 heights high; stairs rising towards -x mirror it.
        step.lo[axis] = up ? a : base.hi[axis] - (b - base.lo[axis]);
        step.hi[axis] = up ? b : base.hi[axis] - (a - base.lo[axis]);
        step.hi[1] = base.lo[1] + height * (s + 1) / steps;
        // Each step reaches to the end of the flight, so the flight is solid underneath.
        if (up)
            step.hi[axis] = base.hi[axis];
        else
            step.lo[axis] = base.lo[axis];
        // The stored boxes overlap: with cuts at 0, 3 and 6 and a rise towards +x they span 0 to
        // 10, 3 to 10 and 6 to 10, each higher than the one before.
        out_.ops.push_back(step);
    }
    return true;
}

// dialog PATH, after the object that talks: the compiler writes the dialogue file the game reads
// for that object's index in the table.
bool Parser::DialogCommand()
{
    if (tokens_.size() != 2)
        return Fail("'dialog' takes the path of one dialogue file");
    // The index is found by counting the word "objekt" in the lines stored so far, so the talking
    // object is the last one before this line.
    int objects = 0;
    for (const std::string& line : out_.objectLines) {
        std::istringstream words(line);
        for (std::string w; words >> w;)
            objects += w == "objekt";
    }
    if (objects == 0)
        return Fail("'dialog' must follow the object that talks");
    // Refused here, since the index would otherwise name two dialogue files.
    for (const SourceDialogue& d : out_.dialogues)
        if (d.object == objects - 1)
            return Fail("object " + std::to_string(objects - 1) + " already has a dialogue");
    std::filesystem::path path = tokens_[1];
    // A relative path starts at the folder of the source file and not at the working folder. From
    // levels/a.txt, "../talk.txt" becomes "talk.txt". The path is only rewritten as text; the disk
    // is not consulted.
    if (path.is_relative())
        path = std::filesystem::path(fileName_).parent_path() / path;
    out_.dialogues.push_back({objects - 1, path.lexically_normal().string(), line_});
    return true;
}

bool Parser::Line(int number, const std::string& raw)
{
    // Set before anything can fail, because Fail prints it.
    line_ = number;
    // A '#' starts a comment wherever it stands; without one, find gives npos and substr keeps the
    // whole line.
    std::string text = raw.substr(0, raw.find('#'));
    std::istringstream in(text);
    tokens_.clear();
    for (std::string t; in >> t;)
        tokens_.push_back(t);
    // Inside the block a line is data and not a command, so words such as "light" are not
    // interpreted. Only 'endobjects' standing alone and 'dialog' are recognised.
    if (inObjects_) {
        if (!tokens_.empty() && tokens_[0] == "endobjects" && tokens_.size() == 1) {
            inObjects_ = false;
            return true;
        }
        if (!tokens_.empty() && tokens_[0] == "dialog")
            return DialogCommand();
        // Comments and indentation are the author's; the game's file gets the bare words.
        const auto first = text.find_first_not_of(" \t\r");
        // Blank lines are dropped and the ends trimmed, including a carriage return; the spacing
        // between words stays.
        if (first != std::string::npos)
            out_.objectLines.push_back(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
        return true;
    }
    if (tokens_.empty())
        return true;
    const std::string& cmd = tokens_[0];
    if (cmd == "level") {
        // Remembered apart from the number, so Finish can tell a missing command from a default
        // value.
        sawLevel_ = true;
        return Int(1, out_.level, 1, 99);
    }
    if (cmd == "luxel")
        return Int(1, out_.luxel, 4, 64);
    if (cmd == "ambient")
        return Num(1, out_.ambient[0], 0, 255) && Num(2, out_.ambient[1], 0, 255) && Num(3, out_.ambient[2], 0, 255);
    if (cmd == "bounce")
        return Num(1, out_.bounce, 0, 1);
    if (cmd == "default")
        return FaceWordsInto(1, defaults_);
    if (cmd == "carve" || cmd == "solid")
        return BoxCommand();
    if (cmd == "stairs")
        return StairsCommand();
    if (cmd == "light") {
        SourceLight l;
        l.part = CurrentPart();
        l.line = line_;
        // Tokens 1 to 3 are the position, 4 to 6 the colour and 7 the radius.
        for (int k = 0; k < 3; ++k)
            if (!Num(1 + k, l.position[k], -kCoordinateLimit, kCoordinateLimit) || !Num(4 + k, l.colour[k], 0, 1000))
                return false;
        if (!Num(7, l.radius, 1, 20000))
            return false;
        if (tokens_.size() > 8) {
            // A failing Int writes its own message first; the Fail below replaces it with the one
            // about the whole ending.
            if (tokens_[8] != "flare" || !Int(9, l.flare, 0, 10) || tokens_.size() > 10)
                return Fail("a light ends with an optional 'flare T' (T 1 ... 10)");
        }
        out_.lights.push_back(l);
        return true;
    }
    if (cmd == "start" || cmd == "goal") {
        // The same commands serve a source with part blocks and one without; Finish decides
        // whether the top level was allowed.
        SourcePart& p = part_ ? *part_ : topLevel_;
        std::array<int, 3>& v = cmd == "start" ? p.start : p.goal;
        // The flag below is set only after all three numbers were read. A repeated command
        // overwrites the earlier point.
        if (!Int(1, v[0]) || !Int(2, v[1]) || !Int(3, v[2]))
            return false;
        (cmd == "start" ? p.hasStart : p.hasGoal) = true;
        return true;
    }
    if (cmd == "part") {
        if (part_)
            return Fail("'part' inside a part (missing 'endpart')");
        int n = 0;
        if (!Int(1, n, 1, 9))
            return false;
        for (const SourcePart& p : out_.parts)
            if (p.number == n)
                return Fail("part " + std::to_string(n) + " is defined twice");
        out_.parts.push_back(SourcePart{n});
        out_.parts.back().line = line_;
        // Taken after the append, since push_back may move the elements.
        part_ = &out_.parts.back();
        return true;
    }
    if (cmd == "endpart") {
        if (!part_)
            return Fail("'endpart' without 'part'");
        part_ = nullptr;
        return true;
    }
    if (cmd == "objects") {
        inObjects_ = true;
        out_.objectsLine = line_;
        return true;
    }
    return Fail("unknown command '" + cmd + "'");
}

bool Parser::Finish()
{
    // line_ is still that of the last line, so an unclosed block is reported at the end of the
    // source.
    if (inObjects_)
        return Fail("'objects' block without 'endobjects'");
    if (part_)
        return Fail("part " + std::to_string(part_->number) + " has no 'endpart'");
    if (!sawLevel_)
        return Fail("the source names no 'level'");
    // A source without part blocks is a level with a single part, and it goes through the same
    // checks as the others below.
    if (out_.parts.empty()) {
        topLevel_.number = 1;
        out_.parts.push_back(topLevel_);
    } else if (topLevel_.hasStart || topLevel_.hasGoal) {
        return Fail("with 'part' blocks, start and goal belong inside them");
    }
    // Part blocks may stand in any order; afterwards part n is at index n - 1. No pointer into the
    // list is in use here, as part_ is null.
    std::sort(out_.parts.begin(), out_.parts.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    for (std::size_t i = 0; i < out_.parts.size(); ++i) {
        const SourcePart& p = out_.parts[i];
        // Moves the reported line to the part in question for the two messages below.
        line_ = p.line;
        // Doubles were refused while reading, so a mismatch is a gap: with parts 1 and 3, index 1
        // holds 3 where 2 is expected.
        if (p.number != static_cast<int>(i) + 1)
            return Fail("parts must be numbered 1, 2, ... without gaps");
        if (!p.hasStart || !p.hasGoal)
            return Fail("part " + std::to_string(p.number) + " needs a 'start' and a 'goal'");
    }
    // Operations outside a part block carry 0 and pass this test.
    for (const BoxOp& op : out_.ops)
        if (op.part > static_cast<int>(out_.parts.size()))
            return Fail("unknown part");
    return true;
}

} // namespace

bool ParseLevelSource(const std::string& text, const std::string& fileName, LevelSource& out, std::string& error)
{
    // Reset so that nothing from an earlier parse remains. After a failure it holds the lines read
    // until then, so the caller must go by the return value.
    out = LevelSource{};
    out.fileName = fileName;
    Parser parser(fileName, out, error);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // The part pointer stays valid: parts are only appended while no part is open.
        if (!parser.Line(++number, line))
            return false;
    }
    return parser.Finish();
}

} // namespace levelc
