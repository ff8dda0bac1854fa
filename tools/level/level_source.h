#pragma once
// The level source: a human-writable text file that describes one level of one or more parts as
// boxes carved out of solid space and solid boxes put back, in order, with a texture per face,
// lights, the start and goal of each part, and lines passed through to the level's object file.
// docs/level-format.md describes the format.

#include <array>
#include <string>
#include <vector>

namespace levelc {

// Faces of a box, by outward normal.
enum BoxFace { kFaceMinX, kFaceMaxX, kFaceMinY, kFaceMaxY, kFaceMinZ, kFaceMaxZ, kBoxFaceCount };

struct FaceTexture {
    std::string name;     // procedural texture name (see level_textures.h)
    double scale = 1.0;   // 2 = the texture covers twice the area
    double offsetU = 0.0; // world units
    double offsetV = 0.0;

    bool operator==(const FaceTexture&) const = default;
};

// The shape an operation fills inside its box: the box itself; a wedge, the part of the box under
// a slope that rises from the bottom of one end to the top of the other; an upright prism whose
// cross-section is a polygon of `sides` corners (5 ... 16) inscribed in the box.
enum class Shape { kBox, kWedge, kPrism };

// Directions a wedge rises towards and stairs climb to.
enum Rise { kRisePlusX, kRiseMinusX, kRisePlusZ, kRiseMinusZ };

struct BoxOp {
    bool carve = true; // true: make the shape empty; false: make it solid again
    Shape shape = Shape::kBox;
    Rise rise = kRisePlusX; // wedges
    int sides = 0;          // prisms
    std::array<int, 3> lo{}, hi{};
    std::array<FaceTexture, kBoxFaceCount> faces;
    int part = 0; // 0: every part of the level
    int line = 0;
};

struct SourceLight {
    std::array<double, 3> position{};
    std::array<double, 3> colour{}; // 0..255; higher values light more strongly
    double radius = 0;
    int flare = 0; // 1..10: corona sprite, 0: none
    int part = 0;
    int line = 0;
};

struct SourcePart {
    int number = 0;
    bool hasStart = false, hasGoal = false;
    std::array<int, 3> start{}; // feet of the player
    std::array<int, 3> goal{};  // a floor point; the goal is stored at eye height above it
    int line = 0;
};

// A talking object's dialogue: the game reads Objects/dialog<object>.txt for the object at that
// index of the level's object table.
struct SourceDialogue {
    int object = 0;
    std::string path; // the dialogue's text source; a relative path starts at the level source's folder
    int line = 0;
};

struct LevelSource {
    std::string fileName;
    int level = 0;
    int luxel = 16;                            // world units per lightmap texel
    std::array<double, 3> ambient{24, 24, 28}; // 0..255
    double bounce = 0.5;                       // share of reflected light added as one bounce
    std::vector<BoxOp> ops;                    // every part's operations, in file order
    std::vector<SourceLight> lights;
    std::vector<SourcePart> parts;        // sorted by number: 1, 2, ...
    std::vector<std::string> objectLines; // copied to Objects/level<n>.txt
    int objectsLine = 0;
    std::vector<SourceDialogue> dialogues; // from "dialog" lines of the objects block
};

// Parses `text`; false with a "file:line: message" in `error` on the first problem.
bool ParseLevelSource(const std::string& text, const std::string& fileName, LevelSource& out, std::string& error);

} // namespace levelc
